#pragma once
// PDF documents through Poppler: page count, page size, rendering to an exact pixel size on white,
// and the choice of pages to convert.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>
#include <mutex>

namespace Poppler {
class Document;
}

namespace Engine {

class PdfDocument {
public:
    // The opened document; none when the file cannot be opened as a PDF or is locked.
    static std::shared_ptr<PdfDocument> open(const QString &path);
    ~PdfDocument();

    int pageCount() const;
    // The page's size in points (as shown, rotation applied); invalid for a page it does not have.
    QSizeF pageSize(int page) const;
    // The page scaled into exactly `pixels`, on white; null for a page it does not have, a size
    // beyond the pixel limit or a failed rendering. Several threads may render one document: the
    // calls take turns.
    QImage render(int page, QSize pixels) const;

private:
    explicit PdfDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Document> document_;
    mutable std::mutex mutex_;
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
