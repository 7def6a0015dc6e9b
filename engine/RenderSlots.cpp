#include "engine/RenderSlots.h"

#include <chrono>

namespace Engine {

namespace {
// How often a page waiting for a slot looks at its stop flag, which nobody signals.
constexpr std::chrono::milliseconds kStopPoll(50);
} // namespace

RenderSlots::Slot &RenderSlots::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        if (owner_)
            owner_->give();
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

RenderSlots::Slot::~Slot()
{
    if (owner_)
        owner_->give();
}

RenderSlots::RenderSlots(int count)
    : count_(std::max(count, 1))
{
}

RenderSlots::Slot RenderSlots::take(const std::atomic_bool *stop)
{
    const auto stopped = [stop] { return stop && *stop; };
    std::unique_lock lock(mutex_);
    if (stopped())
        return {};
    if (taken_ < count_ && waiters_.empty()) {
        ++taken_;
        return Slot(this);
    }
    // In line behind the pages that came first, so that pages reach the renderers in the order
    // they asked.
    Waiter me;
    waiters_.push_back(&me);
    while (!me.given && !stopped()) {
        if (stop)
            given_.wait_for(lock, kStopPoll);
        else
            given_.wait(lock);
    }
    if (me.given && !stopped())
        return Slot(this);
    if (me.given) {
        passOn(); // given as it stopped: the next in line has it
        given_.notify_all();
    } else {
        std::erase(waiters_, &me);
    }
    return {};
}

int RenderSlots::taken() const
{
    const std::lock_guard lock(mutex_);
    return taken_;
}

int RenderSlots::waiting() const
{
    const std::lock_guard lock(mutex_);
    return int(waiters_.size());
}

void RenderSlots::give()
{
    {
        const std::lock_guard lock(mutex_);
        passOn();
    }
    given_.notify_all();
}

// Called with the lock held: a slot that comes free goes to the first page in line.
void RenderSlots::passOn()
{
    if (waiters_.empty()) {
        --taken_;
        return;
    }
    waiters_.front()->given = true;
    waiters_.pop_front();
}

} // namespace Engine
