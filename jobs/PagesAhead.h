#pragma once
// The pages of one PDF row made ahead of their turn, on several worker threads, within the
// program's budget. Poppler's document is not shared between threads for rendering: each worker
// slot renders on a document of its own, opened from the file by the slot's first page. As with
// pictures made ahead, a page's options are read again at its turn, and the work is used only when
// it makes the very same page.
#include "jobs/Lookahead.h"

#include <QString>

#include <memory>
#include <vector>

namespace Engine {
class PdfDocument;
}

namespace Lookahead {

class PagesAhead {
public:
    // `first` is the document the job opened; the first slot renders on it.
    PagesAhead(Budget &budget, QString path, std::shared_ptr<Engine::PdfDocument> first, int workers);
    // Calls off the pages not taken; never reaches the budget, which may be gone by then.
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Whether a page of this estimated memory may start now: a slot is free, and the budget has
    // room for it.
    bool canStart(qint64 cost) const;
    // Starts the request's page on a free slot; the slot's document takes the place of request.pdf.
    void start(Engine::PictureRequest request, qint64 cost);
    // The work for the page of `now`, claimed for its turn, when it was started with the same
    // options; none otherwise. It leaves either way.
    Handle take(const Engine::PictureRequest &now);

private:
    // A slot's document, opened by the first page the slot renders. The slot runs one page at a
    // time, so only that page's thread touches it.
    using Document = std::shared_ptr<std::shared_ptr<Engine::PdfDocument>>;
    struct Slot {
        Document document;
        Handle piece;     // the slot's latest page
    };
    struct Entry {
        Engine::PictureRequest request;
        Handle piece;
    };
    Slot *freeSlot();
    bool hasFreeSlot() const;

    Budget &budget_;
    QString path_;
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
};

} // namespace Lookahead
