#pragma once
// A PDF document opened by Poppler in this process: its page count, its page sizes and the
// rendering of a page to an exact pixel size on white. One thread at a time uses it.
//
// Only the renderer processes (PageRenders.h) open documents, under bounds on their memory and
// time: the program itself never parses a PDF.
#include <QImage>
#include <QList>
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
    // The same for the file open at `fd`, which the caller keeps open while it opens.
    static std::unique_ptr<PopplerDocument> open(int fd);
    // Sets Poppler up as a first page does, its fonts found, with a small document of `data`.
    static void warmUp(const QByteArray &data);
    ~PopplerDocument();
    PopplerDocument(const PopplerDocument &) = delete;
    PopplerDocument &operator=(const PopplerDocument &) = delete;

    // The size in points (as shown, rotation applied) of each page Poppler can open, in page
    // order, at most `most` of them: the document's pages end at the first page it cannot open,
    // whatever count the document claims. A page whose size is not a finite positive number has
    // none (an invalid size).
    QList<QSizeF> pageSizes(int most) const;
    // The page, counted from 1, scaled into exactly `pixels` on white (RGB32); null for a page it
    // does not have or a failed rendering. The caller bounds the size.
    QImage render(int page, QSize pixels) const;

private:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Document> document_;
};

} // namespace Renderer
