#include "jobs/Jobs.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEvent>
#include <QTimer>

#include <QtGlobal>
#include <chrono>
#include <coroutine>
#include <utility>

namespace Jobs {
namespace {
std::function<bool(std::exception_ptr)> &handler()
{
    static std::function<bool(std::exception_ptr)> installed;
    return installed;
}

// More than the steps a job can take between its context's end and its own: each step that waits
// on a worker's notice takes one round.
constexpr int kEndRounds = 64;

// A job's turn: a zero-time timer, as turn() takes, or the end of the context, whichever comes
// first. None at all once the context has gone.
class JobTurn {
public:
    explicit JobTurn(QPointer<QObject> context)
        : context_(std::move(context))
    {
    }
    // The compiler may copy an awaiter before it suspends: a copy waits for nothing yet.
    JobTurn(const JobTurn &other)
        : context_(other.context_)
    {
    }
    JobTurn &operator=(const JobTurn &) = delete;
    ~JobTurn() { QObject::disconnect(gone_); }

    bool await_ready() const noexcept { return context_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        waiting_ = waiting;
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { resume(); });
        gone_ = QObject::connect(context_.data(), &QObject::destroyed, [this] { resume(); });
        timer_.start(0);
    }
    void await_resume() const noexcept {}

private:
    // The coroutine goes on, and this object with its timer goes with the step it ends.
    void resume()
    {
        timer_.stop();
        QObject::disconnect(gone_);
        std::exchange(waiting_, nullptr).resume();
    }

    QPointer<QObject> context_;
    QTimer timer_;
    QMetaObject::Connection gone_;
    std::coroutine_handle<> waiting_;
};
} // namespace

QCoro::Task<> turn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QCoro::Task<> turn(QPointer<QObject> context)
{
    co_await JobTurn(std::move(context));
}

Tracker::Ticket::Ticket(std::shared_ptr<std::atomic_int> running)
    : running_(std::move(running))
{
    ++*running_;
}

Tracker::Ticket::~Ticket() { --*running_; }

Tracker::Tracker()
    : context_(std::make_unique<QObject>())
    , running_(std::make_shared<std::atomic_int>(0))
{
}

Tracker::~Tracker()
{
    context_.reset(); // the jobs waiting for their turn go on now, and stop
    for (int round = 0; running() > 0 && round < kEndRounds; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
    // The watchers that carried those notices were left for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void unhandled(std::exception_ptr error)
{
    if (handler() && handler()(error))
        return;
    // Any other error takes the default way of an uncaught exception: the program ends.
    qCritical("LumenCrafter 2: an unexpected error ended a background job");
    std::terminate();
}

void setUnhandledHandler(std::function<bool(std::exception_ptr)> installed) { handler() = std::move(installed); }

} // namespace Jobs
