#pragma once
// Waiting in the tests of the program's windows and jobs: the event loop runs until a condition
// holds, with one deadline for every wait. Never a sleep or a count of event-loop passes: on a
// loaded machine a job may need more passes than an idle one gives it, and a timer of the program
// may fire between any two of them. Header-only: the suites that use it link the GUI library.
#include "app/App.h"
#include "jobs/ExportFile.h"
#include "jobs/ScanFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace Waiting {

// How long a test waits for anything before it fails.
inline constexpr int Deadline = 30'000;

// Runs the event loop until `done` holds; false when it did not within `milliseconds`.
inline bool until(const std::function<bool()> &done, int milliseconds = Deadline)
{
    QTimer wake; // keeps the loop from blocking when nothing else is due
    wake.start(20);
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A mark behind every job step that waits for its turn when the mark is made: a turn is a
// zero-time timer, and timers that are due fire in the order they were started. Once the mark
// is reached, each of those steps has run (a job that went on asked for a turn behind the mark).
class TurnMark {
public:
    TurnMark()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { reached_ = true; });
        timer_.start(0);
    }
    bool reached() const { return reached_; }

private:
    QTimer timer_;
    bool reached_ = false;
};

// A job (a batch, a preview or a folder scan) that is gone or has finished.
template <typename Job>
bool ended(const std::shared_ptr<Job> &job)
{
    return !job || job->finished();
}

// A window that is to react later: a single-shot timer of its own is running (the main
// window's Resized, which follows a resize once it has settled).
inline bool reactionPending(const QWidget *window)
{
    const QList<QTimer *> timers = window->findChildren<QTimer *>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer *timer) { return timer->isSingleShot() && timer->isActive(); });
}

// Whether the program is at rest: the latest job (batch or preview), latest preview and latest
// folder scan of the application, when there is one, have ended, no work runs on any worker
// thread of the program (the application's pool and the budget's own, where work called off
// ends its step), and no window is to react later. Posted events are not seen here: untilIdle
// delivers them.
inline bool idle(App *app)
{
    if (app) {
        const RunState &state = app->state();
        if (!ended(state.latestJob()) || !ended(state.latestPreview()) || !ended(state.latestScan()))
            return false;
        if (app->budget().workers() > 0 || app->pools().busy())
            return false;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), reactionPending);
}

// Runs the event loop until every job step waiting for its turn now has taken it and the
// program is at rest, delivering every posted event (a repaint asked for, the deletion of a
// window closed meanwhile). False when it did not come to rest within the deadline. A test that
// shows that something does not happen waits for this first: what could make it happen has
// then had its turn.
inline bool untilIdle(App *app)
{
    const TurnMark mark;
    return until([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mark.reached() && idle(app);
    });
}

// Ends the application (its jobs end with it), then runs the event loop until no job it made
// runs, no work runs on a worker and its windows are deleted; also when the test has ended the
// application itself. False when they did not end within the deadline.
inline bool end(std::unique_ptr<App> &app)
{
    std::weak_ptr<ExportFile> job, preview;
    std::weak_ptr<ScanFolder> scan;
    if (app) {
        job = app->state().latestJob();
        preview = app->state().latestPreview();
        scan = app->state().latestScan();
    }
    app.reset();
    const TurnMark mark;
    return until([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return mark.reached() && ended(job.lock()) && ended(preview.lock()) && ended(scan.lock()) && idle(nullptr);
    });
}

} // namespace Waiting
