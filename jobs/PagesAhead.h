#pragma once
// The pages of one PDF row made ahead of their turn, on several worker threads, within the
// program's budget. Pages render in renderer processes, each page in one of its own, so the pages
// made ahead and the page at its turn never wait for each other. A page made ahead renders under
// what the budget admitted for it (and a margin, pageBytes); a page that needs more ends there
// with nothing made and is made again at its turn under its full bound. As with pictures made
// ahead, a page's options are read again at its turn, and the work is used only when it makes the
// very same page.
#include "jobs/Lookahead.h"

#include <vector>

namespace Lookahead {

class PagesAhead {
public:
    // At most `workers` pages are made at once.
    PagesAhead(Budget &budget, int workers);
    // Calls off the pages not taken; never reaches the budget, which may be gone by then.
    ~PagesAhead();
    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

    // Whether a page of this estimated memory may start now: a slot is free, and the budget has
    // room for it.
    bool canStart(qint64 cost) const;
    // Starts the request's page on a free slot.
    void start(Engine::PictureRequest request, qint64 cost);
    // The work for the page of `now`, claimed for its turn, when it was started with the same
    // options; none otherwise. It leaves either way.
    Handle take(const Engine::PictureRequest &now);

private:
    struct Entry {
        Engine::PictureRequest request;
        Handle piece;
    };
    Handle *freeSlot();

    Budget &budget_;
    std::vector<Handle> slots_; // each slot's latest page
    std::vector<Entry> entries_;
};

} // namespace Lookahead
