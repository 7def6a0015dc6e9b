#include "engine/PdfDocument.h"

#include "engine/OptionWords.h"
#include "engine/PixelLimits.h"
#include "engine/Words.h"
#include "renderer/PageRenders.h"
#include "renderer/PopplerMessages.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Engine {

PdfDocument::PdfDocument(QString path, const FileIdentity &file, QList<QSizeF> sizes, int messagesLeft,
                         std::shared_ptr<Renderer::PageRenders> renders, std::shared_ptr<RenderSlots> renderSlots)
    : path_(std::move(path))
    , file_(file)
    , sizes_(std::move(sizes))
    , messagesLeft_(messagesLeft)
    , renders_(std::move(renders))
    , renderSlots_(pageCount() <= kPagesInSlots ? std::move(renderSlots) : nullptr)
{
}

namespace {

// The page count and page sizes of the file at `path` as it is now, read by a renderer.
Renderer::PageRenders::Result readPages(const QString &path, Renderer::PageRenders &renders, int messages,
                                        const std::atomic_bool *stop)
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (!file)
        return {Renderer::PageRenders::Outcome::NoPage, {}, {}, {}, 0};
    Renderer::PageRequest request;
    request.kind = Renderer::PageRequest::Kind::Document;
    request.path = path;
    request.file = *file;
    request.allowance = kMaxDecodeBytes;
    request.time = Renderer::kWorkTime;
    request.messages = messages;
    request.pagesFollow = true; // a page of it is asked for next
    return renders.render(request, stop);
}

bool isStopped(const std::atomic_bool *stop) { return stop && *stop; }

// Why work that a renderer answered so gave nothing: read for a document (its pages) or a page.
QByteArray whyNot(const Renderer::PageRenders::Result &result, bool document)
{
    using Outcome = Renderer::PageRenders::Outcome;
    if (result.shortOf != 0)
        return QByteArray("no PDF renderer could be had: ") + std::strerror(result.shortOf);
    static constexpr struct {
        Outcome outcome;
        const char *document;
        const char *page;
    } kWhy[] = {
        {Outcome::NoPage, "it could not be opened as a PDF", "the PDF renderer could not render it"},
        {Outcome::OverBound, "reading its pages needed more memory than its bound", "it needs more memory than its bound"},
        {Outcome::OverTime, "reading its pages took longer than its time bound", "it took longer than its time bound"},
        {Outcome::Died, "the PDF renderer could not start or ended while reading it", "its PDF renderer could not start or ended"},
    };
    for (const auto &why : kWhy)
        if (why.outcome == result.outcome)
            return document ? why.document : why.page;
    return {};
}

} // namespace

std::shared_ptr<PdfDocument> PdfDocument::open(const QString &path, std::shared_ptr<Renderer::PageRenders> renders,
                                               const std::atomic_bool *stop, std::shared_ptr<RenderSlots> renderSlots)
{
    if (!renders)
        return nullptr;
    const int messages = Renderer::PopplerMessages::kLinesPerDocument;
    Renderer::PageRenders::Result read = readPages(path, *renders, messages, stop);
    if (read.outcome != Renderer::PageRenders::Outcome::Document) {
        // A document that gives no pages is never passed over in silence, unless nobody wants
        // it; one that got no renderer was named as such by the renderers.
        if (const QByteArray why = whyNot(read, true); !why.isEmpty() && read.shortOf == 0 && !isStopped(stop))
            std::fprintf(stderr, "lumencrafter2: %s: %s; none of its pages is converted\n",
                         QFile::encodeName(path).constData(), why.constData());
        return nullptr;
    }
    return std::shared_ptr<PdfDocument>(new PdfDocument(path, read.opened, std::move(read.sizes), messages - read.messages,
                                                        std::move(renders), std::move(renderSlots)));
}

QSizeF PdfDocument::pageSize(int page) const { return page < 1 || page > pageCount() ? QSizeF() : sizes_[page - 1]; }

qint64 PdfDocument::pageBound(QSize pixels) { return kMaxDecodeBytes + 2 * 4 * qint64(pixels.width()) * pixels.height(); }

PdfPage PdfDocument::render(int page, QSize pixels, PageLimits limits) const
{
    if (!withinPixelLimit(pixels) || page < 1 || page > pageCount())
        return {};
    const RenderSlots::Slot slot = renderSlots_ ? renderSlots_->take(limits.stop) : RenderSlots::Slot();
    if (renderSlots_ && !slot)
        return {}; // stopped while it waited: nobody wants the page
    Renderer::PageRequest request;
    request.path = path_;
    request.file = file_;
    request.page = page;
    request.pixels = pixels;
    request.allowance = limits.bytes > 0 ? limits.bytes : pageBound(pixels);
    request.time = Renderer::kWorkTime;
    request.messages = messagesLeft_.exchange(0); // no other page passes any meanwhile
    const int last = last_;
    request.pagesFollow = page < last;
    Renderer::PageRenders::Result made = renders_->render(request, limits.stop, std::max(last - page, 0));
    // What this page did not pass goes back; a render that ended early passed all it was given.
    const bool answered = made.outcome == Renderer::PageRenders::Outcome::Made
        || made.outcome == Renderer::PageRenders::Outcome::NoPage;
    if (answered)
        messagesLeft_ += std::max(request.messages - made.messages, 0);
    if (made.page.isNull())
        noteWhy(page, whyNot(made, false));
    // A page of another version of the file than the one whose pages were counted and sized is
    // this document's page only when that version has the same pages.
    if (answered && made.opened != file_ && hasCountedPages(made.opened, limits.stop) != true)
        return {};
    return {std::move(made.page), made.outcome == Renderer::PageRenders::Outcome::OverBound};
}

std::optional<bool> PdfDocument::hasCountedPages(const FileIdentity &version, const std::atomic_bool *stop) const
{
    using Outcome = Renderer::PageRenders::Outcome;
    const std::lock_guard lock(versionsMutex_);
    const auto known = std::find_if(versions_.begin(), versions_.end(), [&](const auto &met) { return met.first == version; });
    if (known != versions_.end())
        return known->second;
    // Poppler's messages about this document were passed when it was counted.
    const Renderer::PageRenders::Result read = readPages(path_, *renders_, 0, stop);
    if (isStopped(stop))
        return std::nullopt;
    // What the file holds now: the pages counted, or others (none: it is no document now).
    const bool answered = read.outcome == Outcome::Document || read.outcome == Outcome::NoPage;
    const bool counted = read.outcome == Outcome::Document && read.sizes == sizes_;
    if (answered)
        versions_.emplace_back(read.opened, counted);
    // A version that changed again meanwhile cannot be told to have the pages counted.
    const bool same = counted && read.opened == version;
    if (!same)
        sayChanged();
    return same;
}

void PdfDocument::sayChanged() const
{
    if (saidChanged_.exchange(true))
        return;
    std::fprintf(stderr, "lumencrafter2: %s: the file changed while its pages were converted, and its pages are no "
                         "longer the ones counted; its later pages are not converted\n",
                 QFile::encodeName(path_).constData());
}

void PdfDocument::sayNoPicture(int page) const
{
    if (saidChanged_)
        return;
    const QByteArray path = QFile::encodeName(path_);
    if (!pageSize(page).isValid())
        std::fprintf(stderr, "lumencrafter2: %s: page %d has no size (its crop box and media box do not meet, or it "
                             "states none); nothing is written for it\n",
                     path.constData(), page);
    else if (const QByteArray why = whyFor(page); !why.isEmpty())
        std::fprintf(stderr, "lumencrafter2: %s: page %d could not be made (%s); nothing is written for it\n",
                     path.constData(), page, why.constData());
    else
        std::fprintf(stderr, "lumencrafter2: %s: page %d could not be made; nothing is written for it\n", path.constData(), page);
}

void PdfDocument::noteWhy(int page, const QByteArray &why) const
{
    const std::lock_guard lock(whyMutex_);
    if (why.isEmpty())
        whyNot_.erase(page);
    else
        whyNot_[page] = why;
}

QByteArray PdfDocument::whyFor(int page) const
{
    const std::lock_guard lock(whyMutex_);
    const auto known = whyNot_.find(page);
    return known == whyNot_.end() ? QByteArray() : known->second;
}

PdfRange getPdfPages(int pageCount, const QString &pages, int from, int to, PdfRange current)
{
    switch (pdfPagesOf(pages)) {
    case PdfPages::AllPages:
        return {1, pageCount};
    case PdfPages::Other:
        return current;
    case PdfPages::Custom:
        break;
    }
    from = std::max(from, 1);
    to = std::max(to, 1);
    PdfRange range;
    range.finish = pageCount < to ? pageCount : to;
    range.start = range.finish < from ? range.finish : from;
    return range;
}

} // namespace Engine
