/*
 * Keeps a fixed set of worker slots and a list of pages started ahead of their turn. startFrom
 * walks pages in order, passes over those of no cost, and stops at the first one refused by the
 * wait cap, a free slot or the budget. take later removes a page's entry and hands its work over
 * only when the request matches. The destructor calls off whatever is left.
 */
#include "jobs/PagesAhead.h"

#include "jobs/Budget.h"

#include <algorithm>

using Engine::PictureRequest;

namespace Lookahead {

namespace {
// A slot is free when it never held work or its work has finished.
bool isFree(const Handle &piece) { return !piece || piece->isFinished(); }
} // namespace

PagesAhead::PagesAhead(Budget &budget, int workers, int pages)
    : budget_(budget)
    , pages_(std::max(pages, 1))
    , slots_(size_t(std::max(workers, 1)))
{
}

PagesAhead::~PagesAhead()
{
    for (const Entry &entry : entries_)
        entry.piece->callOff();
}

Handle *PagesAhead::freeSlot()
{
    const auto found = std::find_if(slots_.begin(), slots_.end(), isFree);
    return found == slots_.end() ? nullptr : &*found;
}

bool PagesAhead::canStart(qint64 cost) const
{
    return int(entries_.size()) < pages_ && std::any_of(slots_.begin(), slots_.end(), isFree)
        && budget_.fits(cost, Budget::Kind::Page);
}

int PagesAhead::startFrom(int next, int last, const std::function<PictureRequest(int)> &pageRequest)
{
    // Pages passed over still count as looked, so from next=10 and last=200 at most page 74 is
    // returned.
    for (int looked = 0; next <= last && looked < kPagesLooked; ++next, ++looked) {
        PictureRequest request = pageRequest(next);
        const qint64 cost = workingSet(request);
        if (cost <= 0)
            continue; // no work: it gives nothing at its turn too
        if (!canStart(cost))
            break;
        // canStart has just found a free slot, so this is never null.
        Handle *slot = freeSlot();
        *slot = budget_.startAhead(budget_.preparing(request, pageBytes(cost)), cost);
        entries_.push_back({std::move(request), *slot});
    }
    // On a refusal, next is the refused page, so the following call tries it again.
    return next;
}

Handle PagesAhead::take(const PictureRequest &now)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&now](const Entry &entry) { return entry.request.pdfPage == now.pdfPage; });
    if (found == entries_.end())
        return nullptr;
    // The entry leaves before the comparison, so work for changed options is called off and never
    // reused.
    const Entry entry = std::move(*found);
    entries_.erase(found);
    if (!sameWork(entry.request, now)) {
        entry.piece->callOff();
        return nullptr;
    }
    // Claimed before it is returned.
    budget_.claim(entry.piece);
    return entry.piece;
}

} // namespace Lookahead
