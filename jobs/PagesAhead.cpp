#include "jobs/PagesAhead.h"

#include "engine/PdfDocument.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

using Engine::PictureRequest;

namespace Lookahead {

PagesAhead::PagesAhead(QString path, std::shared_ptr<Engine::PdfDocument> first, int workers, qint64 budget)
    : path_(std::move(path))
    , budget_(budget)
    , slots_(size_t(std::max(workers, 1)))
{
    for (Slot &slot : slots_)
        slot.document = std::make_shared<std::shared_ptr<Engine::PdfDocument>>();
    *slots_.front().document = std::move(first);
    pool_->setMaxThreadCount(int(slots_.size()));
}

PagesAhead::~PagesAhead()
{
    QThreadPool::globalInstance()->start([pool = pool_.release()] { delete pool; });
}

PagesAhead::Slot *PagesAhead::freeSlot()
{
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [](const Slot &slot) { return !slot.used || slot.work.isFinished(); });
    return found == slots_.end() ? nullptr : &*found;
}

qint64 PagesAhead::held() const
{
    return std::accumulate(entries_.begin(), entries_.end(), qint64(0), [](qint64 sum, const Entry &entry) {
        return sum + (entry.work.isFinished() ? entry.work.result().encoded.bytesHeld() : entry.cost);
    });
}

bool PagesAhead::fits(qint64 cost) const
{
    const bool slotFree = std::any_of(slots_.begin(), slots_.end(),
                                      [](const Slot &slot) { return !slot.used || slot.work.isFinished(); });
    return slotFree && (entries_.empty() || held() + cost <= budget_);
}

void PagesAhead::start(PictureRequest request, qint64 cost)
{
    Slot *slot = freeSlot();
    if (!slot)
        return;
    slot->work = QtConcurrent::run(pool_.get(), [request, document = slot->document, path = path_]() mutable {
        if (!*document)
            *document = Engine::PdfDocument::open(path);
        request.pdf = *document;
        return request.pdf ? prepare(request) : Prepared{};
    });
    slot->used = true;
    entries_.push_back({std::move(request), cost, slot->work});
}

std::optional<QFuture<Prepared>> PagesAhead::take(const PictureRequest &now)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry &entry) { return entry.request.pdfPage == now.pdfPage; });
    if (found == entries_.end())
        return std::nullopt;
    const Entry entry = std::move(*found);
    entries_.erase(found);
    // Which copy of the document renders the page does not change the page.
    PictureRequest compared = now;
    compared.pdf = entry.request.pdf;
    if (!sameWork(entry.request, compared))
        return std::nullopt;
    return entry.work;
}

} // namespace Lookahead
