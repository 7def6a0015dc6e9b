#include "engine/PdfDocument.h"

#include "engine/OptionWords.h"
#include "engine/PixelLimits.h"
#include "engine/Words.h"
#include "renderer/PageRenders.h"
#include "renderer/PopplerDocument.h"
#include "renderer/PopplerMessages.h"

namespace Engine {

PdfDocument::PdfDocument(QString path, const FileIdentity &file, std::unique_ptr<Renderer::PopplerDocument> pages,
                         std::shared_ptr<Renderer::PageRenders> renders)
    : path_(std::move(path))
    , file_(file)
    , pages_(std::move(pages))
    , renders_(std::move(renders))
{
}

PdfDocument::~PdfDocument() = default;

std::shared_ptr<PdfDocument> PdfDocument::open(const QString &path, std::shared_ptr<Renderer::PageRenders> renders)
{
    Renderer::dropPopplerMessages();
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (!file || !renders)
        return nullptr;
    std::unique_ptr<Renderer::PopplerDocument> pages = Renderer::PopplerDocument::open(path);
    if (!pages)
        return nullptr;
    return std::shared_ptr<PdfDocument>(new PdfDocument(path, *file, std::move(pages), std::move(renders)));
}

int PdfDocument::pageCount() const
{
    const std::lock_guard lock(mutex_);
    return pages_->pageCount();
}

QSizeF PdfDocument::pageSize(int page) const
{
    const std::lock_guard lock(mutex_);
    return pages_->pageSize(page);
}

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
    Renderer::PageRenders::Result made = renders_->render(request, limits.stop);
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
