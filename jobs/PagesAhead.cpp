#include "jobs/PagesAhead.h"

#include "jobs/Budget.h"

#include <algorithm>

using Engine::PictureRequest;

namespace Lookahead {

namespace {
bool isFree(const Handle &piece) { return !piece || piece->isFinished(); }
} // namespace

PagesAhead::PagesAhead(Budget &budget, int workers)
    : budget_(budget)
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
    return std::any_of(slots_.begin(), slots_.end(), isFree) && budget_.fits(cost);
}

void PagesAhead::start(PictureRequest request, qint64 cost)
{
    Handle *slot = freeSlot();
    if (!slot)
        return;
    *slot = budget_.startAhead(budget_.preparing(request, pageBytes(cost)), cost);
    entries_.push_back({std::move(request), *slot});
}

Handle PagesAhead::take(const PictureRequest &now)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&now](const Entry &entry) { return entry.request.pdfPage == now.pdfPage; });
    if (found == entries_.end())
        return nullptr;
    const Entry entry = std::move(*found);
    entries_.erase(found);
    if (!sameWork(entry.request, now)) {
        entry.piece->callOff();
        return nullptr;
    }
    budget_.claim(entry.piece);
    return entry.piece;
}

} // namespace Lookahead
