#pragma once
// The pages of one PDF row made ahead of their turn, on several worker threads. Poppler's
// document is not shared between threads for rendering: each worker slot renders on a document of
// its own, opened from the file by the slot's first page. As with pictures made ahead, a page's
// options are read again at its turn, and the work is used only when it makes the very same page.
#include "jobs/Lookahead.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <vector>

namespace Engine {
class PdfDocument;
}

namespace Lookahead {

class PagesAhead {
public:
    // `first` is the document the job opened; the first slot renders on it.
    PagesAhead(QString path, std::shared_ptr<Engine::PdfDocument> first, int workers, qint64 budget);
    // Returns at once; the slots' threads are ended and freed on a worker of the application's pool.
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Whether a page of this estimated memory may start now: a slot is free, and it fits the budget
    // beside the pages still held (one page always fits).
    bool fits(qint64 cost) const;
    // Starts the request's page on a free slot; the slot's document takes the place of request.pdf.
    void start(Engine::PictureRequest request, qint64 cost);
    // The work for the page of `now`, when it was started with the same options; it leaves either way.
    std::optional<QFuture<Prepared>> take(const Engine::PictureRequest &now);
    // The estimated memory of the pages started and not yet taken.
    qint64 held() const;

private:
    // A slot's document, opened by the first page the slot renders. The slot runs one page at a
    // time, so only that page's thread touches it.
    using Document = std::shared_ptr<std::shared_ptr<Engine::PdfDocument>>;
    struct Slot {
        Document document;
        QFuture<Prepared> work;     // the slot's latest page
        bool used = false;
    };
    struct Entry {
        Engine::PictureRequest request;
        qint64 cost = 0;
        QFuture<Prepared> work;
    };
    Slot *freeSlot();

    QString path_;
    qint64 budget_ = 0;
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::unique_ptr<QThreadPool> pool_ = std::make_unique<QThreadPool>();
};

} // namespace Lookahead
