#pragma once
// The pages of one PDF row made ahead of their turn, on several worker threads, within the
// program's budget. Pages render in renderer processes, each page in one of its own, so the pages
// made ahead and the page at its turn never wait for each other. A page made ahead renders under
// what the budget admitted for it (and a margin, pageBytes); a page that needs more ends there
// with nothing made and is made again at its turn under its full bound. As with pictures made
// ahead, a page's options are read again at its turn, and the work is used only when it makes the
// very same page.
#include "jobs/Lookahead.h"

#include <functional>
#include <vector>

namespace Lookahead {

class PagesAhead {
public:
    // The most pages one call of startFrom looks at.
    static constexpr int kPagesLooked = 64;

    // At most `workers` pages are made at once, and at most `pages` made ahead wait for their turn.
    PagesAhead(Budget &budget, int workers, int pages);
    // Calls off the pages not taken; never reaches the budget, which may be gone by then.
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Starts the pages from `next` to `last` in order, the request of each made by `pageRequest`,
    // while a slot is free, fewer than the most pages wait and the budget has room for the next.
    // A page without a size, or over the pixel limit, is no work and is passed over. Looks at no
    // more than kPagesLooked pages, so that a call costs the same however many pages a document
    // has. Returns the first page not looked at.
    int startFrom(int next, int last, const std::function<Engine::PictureRequest(int)> &pageRequest);
    // The work for the page of `now`, claimed for its turn, when it was started with the same
    // options; none otherwise. It leaves either way.
    Handle take(const Engine::PictureRequest &now);

private:
    struct Entry {
        Engine::PictureRequest request;
        Handle piece;
    };
    Handle *freeSlot();
    bool canStart(qint64 cost) const;

    Budget &budget_;
    const int pages_;
    std::vector<Handle> slots_; // each slot's latest page
    std::vector<Entry> entries_;
};

} // namespace Lookahead
