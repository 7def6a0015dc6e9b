#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace Engine {

// How many pages draw in the renderers at once, across every document that shares them. The
// threads that wait for pages may then outnumber the processors: one encodes its page while the
// renderers draw the next ones, and no more pages than slots draw at once.
class RenderSlots {
public:
    // A slot held until it goes; an empty one was not had.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot &&other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Slot &operator=(Slot &&other) noexcept;
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;
        ~Slot();
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class RenderSlots;
        explicit Slot(RenderSlots *owner) : owner_(owner) {}
        RenderSlots *owner_ = nullptr;
    };

    explicit RenderSlots(int count);
    RenderSlots(const RenderSlots &) = delete;
    RenderSlots &operator=(const RenderSlots &) = delete;

    // Waits for a free slot, in line behind those that asked first; an empty one once `stop` is
    // set (within about 50 ms), or at once when it is set already.
    Slot take(const std::atomic_bool *stop = nullptr);
    // The slots held now, and the takers waiting for one.
    int taken() const;
    int waiting() const;

private:
    struct Waiter {
        bool given = false;
    };
    void give();
    void passOn();

    const int count_;
    mutable std::mutex mutex_;
    std::condition_variable given_;
    int taken_ = 0;
    std::deque<Waiter *> waiters_;
};

} // namespace Engine
