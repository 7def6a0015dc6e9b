#include "jobs/PagesAhead.h"

#include "jobs/Budget.h"
#include "engine/PdfDocument.h"

#include <algorithm>

using Engine::PictureRequest;

namespace Lookahead {

namespace {
bool isFree(const Handle &piece) { return !piece || piece->isFinished(); }
} // namespace

PagesAhead::PagesAhead(Budget &budget, QString path, std::shared_ptr<Engine::PdfDocument> first, int workers)
    : budget_(budget)
    , path_(std::move(path))
    , slots_(size_t(std::max(workers, 1)))
{
    for (Slot &slot : slots_)
        slot.document = std::make_shared<std::shared_ptr<Engine::PdfDocument>>();
    *slots_.front().document = std::move(first);
}

PagesAhead::~PagesAhead()
{
    for (const Entry &entry : entries_)
        entry.piece->callOff();
}

PagesAhead::Slot *PagesAhead::freeSlot()
{
    const auto found = std::find_if(slots_.begin(), slots_.end(), [](const Slot &slot) { return isFree(slot.piece); });
    return found == slots_.end() ? nullptr : &*found;
}

bool PagesAhead::hasFreeSlot() const
{
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot &slot) { return isFree(slot.piece); });
}

bool PagesAhead::canStart(qint64 cost) const { return hasFreeSlot() && budget_.fits(cost); }

void PagesAhead::start(PictureRequest request, qint64 cost)
{
    Slot *slot = freeSlot();
    if (!slot)
        return;
    slot->piece = budget_.startAhead(
        [request, document = slot->document, path = path_](const std::atomic_bool &stop) mutable {
            if (!*document)
                *document = Engine::PdfDocument::open(path);
            request.pdf = *document;
            return request.pdf ? prepareUnlessStopped(request, stop) : Prepared{};
        },
        cost);
    entries_.push_back({std::move(request), slot->piece});
}

Handle PagesAhead::take(const PictureRequest &now)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&now](const Entry &entry) { return entry.request.pdfPage == now.pdfPage; });
    if (found == entries_.end())
        return nullptr;
    Entry entry = std::move(*found);
    entries_.erase(found);
    // Which copy of the document renders the page does not change the page.
    PictureRequest compared = now;
    compared.pdf = entry.request.pdf;
    if (!sameWork(entry.request, compared)) {
        entry.piece->callOff();
        return nullptr;
    }
    budget_.claim(entry.piece);
    return entry.piece;
}

} // namespace Lookahead
