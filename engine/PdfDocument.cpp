#include "engine/PdfDocument.h"

#include "engine/OptionWords.h"
#include "engine/PixelLimits.h"
#include "engine/Words.h"

#include <QPainter>
#include <poppler-qt6.h>

namespace Engine {

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> document)
    : document_(std::move(document))
{
    document_->setRenderHint(Poppler::Document::Antialiasing);
    document_->setRenderHint(Poppler::Document::TextAntialiasing);
    document_->setPaperColor(Qt::white);
}

PdfDocument::~PdfDocument() = default;

std::shared_ptr<PdfDocument> PdfDocument::open(const QString &path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return nullptr;
    return std::shared_ptr<PdfDocument>(new PdfDocument(std::move(document)));
}

int PdfDocument::pageCount() const
{
    const std::lock_guard lock(mutex_);
    return document_->numPages();
}

QSizeF PdfDocument::pageSize(int page) const
{
    const std::lock_guard lock(mutex_);
    if (page < 1 || page > document_->numPages())
        return {};
    const std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
    return p ? p->pageSizeF() : QSizeF();
}

QImage PdfDocument::render(int page, QSize pixels) const
{
    if (!withinPixelLimit(pixels))
        return {};
    QImage rendered;
    {
        const std::lock_guard lock(mutex_);
        if (page < 1 || page > document_->numPages())
            return {};
        const std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
        if (!p)
            return {};
        const QSizeF points = p->pageSizeF();
        if (points.width() <= 0 || points.height() <= 0)
            return {};
        rendered = p->renderToImage(72.0 * pixels.width() / points.width(), 72.0 * pixels.height() / points.height(),
                                    0, 0, pixels.width(), pixels.height());
    }
    if (rendered.isNull())
        return {};
    if (rendered.size() == pixels && !rendered.hasAlphaChannel())
        return rendered.format() == QImage::Format_RGB32 ? rendered : rendered.convertToFormat(QImage::Format_RGB32);
    // Exact size on white, whatever the renderer gave.
    QImage page32(pixels, QImage::Format_RGB32);
    if (page32.isNull())
        return {};
    page32.fill(Qt::white);
    QPainter painter(&page32);
    painter.drawImage(0, 0, rendered);
    return page32;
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
