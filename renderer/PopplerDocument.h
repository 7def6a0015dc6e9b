#pragma once
// A PDF document opened by Poppler in this process: its page count, its page sizes and the
// rendering of a page to an exact pixel size on white. One thread at a time uses it.
//
// The program reads page counts and sizes here and renders pages in renderer processes of its
// own (PageRenders.h), which render here under a bound on their memory.
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}

namespace Renderer {

class PopplerDocument {
public:
    // The opened document; none when the file cannot be opened as a PDF or is locked.
    static std::unique_ptr<PopplerDocument> open(const QString &path);
    // Sets Poppler up as a first page does, its fonts found, with a small document of `data`.
    static void warmUp(const QByteArray &data);
    ~PopplerDocument();
    PopplerDocument(const PopplerDocument &) = delete;
    PopplerDocument &operator=(const PopplerDocument &) = delete;

    int pageCount() const;
    // The page's size in points (as shown, rotation applied); invalid for a page it does not have.
    QSizeF pageSize(int page) const;
    // The page, counted from 1, scaled into exactly `pixels` on white (RGB32); null for a page it
    // does not have or a failed rendering. The caller bounds the size.
    QImage render(int page, QSize pixels) const;

private:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Document> document_;
};

} // namespace Renderer
