#pragma once
// PDF documents: page count and page sizes read by one of the program's renderer processes
// (renderer/PageRenders.h) when the document is opened, pages rendered to an exact pixel size on
// white by them, and the choice of pages to convert. The program itself never parses a PDF.
#include "engine/RenderSlots.h"
#include "renderer/PageTransfer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Renderer {
class PageRenders;
}

namespace Engine {

// How a page's render may go.
struct PageLimits {
    // Once set, the render stops, unless another request still wants the same page.
    const std::atomic_bool *stop = nullptr;
    // What the page may take beyond its renderer's own memory; 0: PdfDocument::pageBound.
    qint64 bytes = 0;
};

struct PdfPage {
    QImage picture;          // null: no page
    bool overBound = false;  // the page needed more memory than the bound it was rendered under
};

class PdfDocument {
public:
    // The opened document, whose pages `renders` renders; none when the file cannot be opened as
    // a PDF, is locked, passes a renderer's bounds on its memory or time while it is read, or no
    // renderer can be had: said on standard error, naming the file and why, unless `stop` is set.
    // Waits for a renderer: for a worker thread. Once `stop` is set it gives none at once. Its
    // pages take one of `renderSlots` each while they render, when given and it renders in slots.
    static std::shared_ptr<PdfDocument> open(const QString &path, std::shared_ptr<Renderer::PageRenders> renders,
                                             const std::atomic_bool *stop = nullptr,
                                             std::shared_ptr<RenderSlots> renderSlots = nullptr);

    int pageCount() const { return int(sizes_.size()); }
    // Whether its pages render within the slots it was opened with: a document of at most
    // kPagesInSlots pages. A longer document's pages far into it go to the renderer that walked its
    // page tree and to copies it makes of itself (Renderer::PageRenders), which are made only while
    // as many pages as the renderers can take ask for them at once.
    static constexpr int kPagesInSlots = 1000;
    bool rendersInSlots() const { return renderSlots_ != nullptr; }
    // The page's size in points (as shown, rotation applied); invalid for a page it does not have.
    QSizeF pageSize(int page) const;
    // The document's file as the renderer opened it when it counted the pages.
    const FileIdentity &file() const { return file_; }

    // The most a page of this size may take in its renderer beyond the renderer's own memory: what
    // one decode may hold (kMaxDecodeBytes) and twice the page's pixels.
    static qint64 pageBound(QSize pixels);

    // The page scaled into exactly `pixels`, on white; no picture for a page it does not have, a
    // size beyond the pixel limit, a page past its bound on memory or time, a renderer that ended
    // or a failed rendering. Any thread may render; pages render side by side, as many as the
    // document's slots allow, and a page that waits for a slot gives none once stopped.
    //
    // A page is rendered from the file as it is then. When the file has changed since its pages
    // were counted (a chmod or touch changes its change time alone; a copy moved over it replaces
    // it), the pages' count and sizes are read again: a version with the very pages counted gives
    // its pages, and one with others (or none) gives no page, said once on standard error.
    PdfPage render(int page, QSize pixels, PageLimits limits = {}) const;

    // The pages up to `last` are to be converted: a renderer given an earlier page keeps the
    // document open for the pages after it (what Poppler has learnt of its page tree), so that a
    // page costs the same wherever it stands in the document, and how many pages follow decides
    // whether another renderer may walk to them too. 0 (at first): no page follows.
    void convertThrough(int last) { last_ = last; }
    // Says once on standard error, naming the file and the page, that a page to be converted gave
    // no picture and nothing is written for it: a page without a size (its crop box and media box
    // do not meet, which Poppler's public interface cannot render otherwise), or one that could
    // not be made, with why when its render told it. Pages of a file that changed are named by its
    // one line about the change.
    void sayNoPicture(int page) const;

private:
    PdfDocument(QString path, const FileIdentity &file, QList<QSizeF> sizes, int messagesLeft,
                std::shared_ptr<Renderer::PageRenders> renders, std::shared_ptr<RenderSlots> renderSlots);
    // Whether a page made from `version` of the file belongs to the pages counted; reads that
    // version's pages again when it is not known yet. Nothing is known once `stop` is set.
    std::optional<bool> hasCountedPages(const FileIdentity &version, const std::atomic_bool *stop) const;
    void sayChanged() const;
    // Why the last render of a page gave no picture, for sayNoPicture; empty: not known.
    void noteWhy(int page, const QByteArray &why) const;
    QByteArray whyFor(int page) const;

    const QString path_;
    const FileIdentity file_;
    const QList<QSizeF> sizes_;
    // The lines of Poppler's messages this document may still pass to standard error, across every
    // renderer: taken whole by each page as it renders, and what it left given back.
    mutable std::atomic_int messagesLeft_;
    const std::shared_ptr<Renderer::PageRenders> renders_;
    const std::shared_ptr<RenderSlots> renderSlots_; // none: pages render side by side without bound
    // Other versions of the file met while pages rendered, and whether their pages are the ones
    // counted; one check at a time.
    mutable std::mutex versionsMutex_;
    mutable std::vector<std::pair<FileIdentity, bool>> versions_;
    mutable std::mutex whyMutex_;
    mutable std::map<int, QByteArray> whyNot_;
    mutable std::atomic_bool saidChanged_ = false;
    std::atomic_int last_ = 0;
};

// The pages of a batch, inclusive, counted from 1 (GetPDFpages).
struct PdfRange {
    int start = 0;
    int finish = 0;
};

// "All Pages": 1 to the page count. "Custom": the last page capped at the page count, the first
// page no later than the last; bounds below 1 count as 1. Any other word keeps `current`.
PdfRange getPdfPages(int pageCount, const QString &pages, int from, int to, PdfRange current = {});

} // namespace Engine
