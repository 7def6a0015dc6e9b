#include "engine/PdfDocument.h"

#include "engine/OptionWords.h"
#include "engine/PixelLimits.h"
#include "engine/Words.h"
#include "renderer/PageRenders.h"
#include "renderer/PopplerMessages.h"

#include <algorithm>

namespace Engine {

PdfDocument::PdfDocument(QString path, const FileIdentity &file, QList<QSizeF> sizes, int messagesLeft,
                         std::shared_ptr<Renderer::PageRenders> renders)
    : path_(std::move(path))
    , file_(file)
    , sizes_(std::move(sizes))
    , messagesLeft_(messagesLeft)
    , renders_(std::move(renders))
{
}

std::shared_ptr<PdfDocument> PdfDocument::open(const QString &path, std::shared_ptr<Renderer::PageRenders> renders,
                                               const std::atomic_bool *stop)
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (!file || !renders)
        return nullptr;
    Renderer::PageRequest request;
    request.kind = Renderer::PageRequest::Kind::Document;
    request.path = path;
    request.file = *file;
    request.allowance = kMaxDecodeBytes;
    request.time = Renderer::kWorkTime;
    request.messages = Renderer::PopplerMessages::kLinesPerDocument;
    Renderer::PageRenders::Result read = renders->render(request, stop);
    if (read.outcome != Renderer::PageRenders::Outcome::Document)
        return nullptr;
    return std::shared_ptr<PdfDocument>(new PdfDocument(path, read.opened, std::move(read.sizes),
                                                        request.messages - read.messages, std::move(renders)));
}

QSizeF PdfDocument::pageSize(int page) const { return page < 1 || page > pageCount() ? QSizeF() : sizes_[page - 1]; }

qint64 PdfDocument::pageBound(QSize pixels) { return kMaxDecodeBytes + 2 * 4 * qint64(pixels.width()) * pixels.height(); }

PdfPage PdfDocument::render(int page, QSize pixels, PageLimits limits) const
{
    if (!withinPixelLimit(pixels) || page < 1 || page > pageCount())
        return {};
    Renderer::PageRequest request;
    request.path = path_;
    request.file = file_;
    request.page = page;
    request.pixels = pixels;
    request.allowance = limits.bytes > 0 ? limits.bytes : pageBound(pixels);
    request.time = Renderer::kWorkTime;
    request.messages = messagesLeft_.exchange(0); // no other page passes any meanwhile
    Renderer::PageRenders::Result made = renders_->render(request, limits.stop);
    // What this page did not pass goes back; a render that ended early passed all it was given.
    const bool answered = made.outcome == Renderer::PageRenders::Outcome::Made
        || made.outcome == Renderer::PageRenders::Outcome::NoPage;
    if (answered)
        messagesLeft_ += std::max(request.messages - made.messages, 0);
    // A page of another version of the file than the one whose pages were counted and sized is
    // not this document's page.
    if (made.outcome == Renderer::PageRenders::Outcome::Made && made.opened != file_)
        return {};
    return {std::move(made.page), made.outcome == Renderer::PageRenders::Outcome::OverBound};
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
