#pragma once
// The cooperative jobs of the program run as coroutines on the GUI thread. Where a job gives the
// others a turn it awaits one pass of the event loop; nothing is locked, because nothing runs
// beside it on another thread.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace Jobs {

// Suspends the calling coroutine for one pass of the event loop.
QCoro::Task<> turn();

// The turn of a job that stops once `context` (its program's, Tracker::context) has gone: one pass
// of the event loop while the context lives. Once it has gone no loop may run any more, so the job
// goes on at once, also when it was already waiting, and reaches its end.
QCoro::Task<> turn(QPointer<QObject> context);

// The jobs of one program (batches, previews, folder scans) and the context they watch. App owns
// the one instance and ends it last, after the workers have ended: every job has then ended too.
class Tracker {
public:
    // Held by a job's coroutine from its start to its end.
    class Ticket {
    public:
        explicit Ticket(std::shared_ptr<std::atomic_int> running);
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        std::shared_ptr<std::atomic_int> running_;
    };

    Tracker();
    // Ends every job without the event loop: the context goes, so each job stops at its next
    // step, and one waiting for its turn takes it at once. What a job may still wait on is the
    // end of its workers' work, which the owner has waited for first: their notices are delivered
    // until no job runs. A job that ends lets go of itself and is destroyed unless someone else
    // holds it.
    ~Tracker();
    Tracker(const Tracker &) = delete;
    Tracker &operator=(const Tracker &) = delete;

    QObject &context() { return *context_; }
    Ticket enter() { return Ticket(running_); }
    // Jobs started and not yet ended.
    int running() const { return *running_; }

private:
    std::unique_ptr<QObject> context_;
    std::shared_ptr<std::atomic_int> running_;
};

// Hands an error that escaped a job to the handler the application installed; when none takes
// it, the program ends as with any uncaught exception.
void unhandled(std::exception_ptr error);

// The application's unhandled-error handling: returns whether it took the error. App installs
// it while it lives (an empty function removes it).
void setUnhandledHandler(std::function<bool(std::exception_ptr)> handler);

} // namespace Jobs
