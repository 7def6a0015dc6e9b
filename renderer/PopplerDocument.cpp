#include "renderer/PopplerDocument.h"

#include <QPainter>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace Renderer {

PopplerDocument::PopplerDocument(std::unique_ptr<Poppler::Document> document)
    : document_(std::move(document))
{
    document_->setRenderHint(Poppler::Document::Antialiasing);
    document_->setRenderHint(Poppler::Document::TextAntialiasing);
    document_->setPaperColor(Qt::white);
}

PopplerDocument::~PopplerDocument() = default;

std::unique_ptr<PopplerDocument> PopplerDocument::open(const QString &path)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return nullptr;
    return std::unique_ptr<PopplerDocument>(new PopplerDocument(std::move(document)));
}

std::unique_ptr<PopplerDocument> PopplerDocument::open(int fd)
{
    // Poppler opens the file again through this name, which leads to the very file open at `fd`.
    return open(QStringLiteral("/proc/self/fd/%1").arg(fd));
}

void PopplerDocument::warmUp(const QByteArray &data)
{
    if (std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data))
        PopplerDocument(std::move(document)).render(1, QSize(8, 8));
}

namespace {
// A page's size when it is one: finite and positive.
QSizeF sizeOf(const Poppler::Page &page)
{
    const QSizeF points = page.pageSizeF();
    const bool real = std::isfinite(points.width()) && std::isfinite(points.height()) && points.width() > 0
        && points.height() > 0;
    return real ? points : QSizeF();
}
} // namespace

QList<QSizeF> PopplerDocument::pageSizes(int most) const
{
    // The claimed count only ends the walk: a count that the page tree does not hold (a table
    // that claims millions of pages) is never reserved.
    const int claimed = std::min(document_->numPages(), most);
    QList<QSizeF> sizes;
    for (int page = 0; page < claimed; ++page) {
        const std::unique_ptr<Poppler::Page> p = document_->page(page);
        if (!p)
            break;
        sizes.append(sizeOf(*p));
    }
    return sizes;
}

QImage PopplerDocument::render(int page, QSize pixels) const
{
    if (page < 1 || page > document_->numPages() || pixels.isEmpty())
        return {};
    const std::unique_ptr<Poppler::Page> p = document_->page(page - 1);
    if (!p)
        return {};
    const QSizeF points = sizeOf(*p);
    if (!points.isValid())
        return {};
    QImage rendered = p->renderToImage(72.0 * pixels.width() / points.width(), 72.0 * pixels.height() / points.height(),
                                       0, 0, pixels.width(), pixels.height());
    if (rendered.isNull())
        return {};
    if (rendered.size() == pixels && !rendered.hasAlphaChannel())
        return rendered.format() == QImage::Format_RGB32 ? rendered : rendered.convertToFormat(QImage::Format_RGB32);
    // Exact size on white, whatever Poppler gave.
    QImage page32(pixels, QImage::Format_RGB32);
    if (page32.isNull())
        return {};
    page32.fill(Qt::white);
    QPainter painter(&page32);
    painter.drawImage(0, 0, rendered);
    return page32;
}

} // namespace Renderer
