#include "app/SessionEnd.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int caught[] = {SIGTERM, SIGHUP, SIGINT};
constexpr char kStopWatching = 0; // every other byte is a signal's number

// The write end of the pipe, for the signal handler, which can reach nothing else.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    if (writeEnd >= 0)
        (void)!write(writeEnd, &byte, 1);
    errno = saved;
}

// Should the steps of the end hang (a lock held by the stuck thread), SIGALRM, whose default
// ends the process, ends it anyway.
void killLater(std::chrono::milliseconds after)
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGALRM, &fallback, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    itimerval once {};
    once.it_value.tv_sec = after.count() / 1000;
    once.it_value.tv_usec = (after.count() % 1000) * 1000;
    setitimer(ITIMER_REAL, &once, nullptr);
}

int millisecondsUntil(std::chrono::steady_clock::time_point when)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    writeEnd = pipe_[1];
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : caught)
        sigaction(signal, &action, nullptr);
#ifndef QT_NO_SESSIONMANAGER
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &SessionEnd::requested);
#endif
}

SessionEnd::~SessionEnd()
{
    for (int signal : caught)
        std::signal(signal, SIG_DFL);
    writeEnd = -1;
    if (watcher_.joinable()) {
        const char stop = kStopWatching;
        (void)!write(pipe_[1], &stop, 1);
        watcher_.join();
    }
    for (int fd : pipe_)
        if (fd >= 0)
            close(fd);
}

void SessionEnd::setEndAtOnce(std::function<void()> steps)
{
    const std::lock_guard lock(stepsMutex_);
    steps_ = std::move(steps);
}

bool SessionEnd::endsAtOnce() const
{
    const std::lock_guard lock(stepsMutex_);
    return bool(steps_);
}

void SessionEnd::endAtOnce(int status)
{
    ending_.lock(); // a second caller waits here for the end the first one makes
    killLater(std::chrono::milliseconds(500));
    std::function<void()> steps;
    {
        const std::lock_guard lock(stepsMutex_);
        steps = steps_;
    }
    if (steps)
        steps();
    _exit(status);
}

// On the window's thread: the event loop turns, so it closes the program.
void SessionEnd::takeUp()
{
    takenUp_ = true;
    emit requested();
}

// The watching thread: waits for a signal, hands it to the event loop, and ends the program at
// once when the program has not ended in time.
void SessionEnd::watch()
{
    pollfd incoming{pipe_[0], POLLIN, 0};
    int first = 0;
    std::chrono::steady_clock::time_point since;
    for (;;) {
        const auto deadline = since + (takenUp_ ? kEndBound : kLoopBound);
        const int ready = poll(&incoming, 1, first ? millisecondsUntil(deadline) : -1);
        if (ready < 0 && errno != EINTR)
            return;
        char bytes[16];
        const ssize_t count = ready > 0 ? read(pipe_[0], bytes, sizeof bytes) : 0;
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == kStopWatching)
                return;
            if (!first) {
                first = bytes[i];
                since = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(this, &SessionEnd::takeUp, Qt::QueuedConnection);
            }
        }
        if (first && ready == 0 && std::chrono::steady_clock::now() >= deadline) {
            if (endsAtOnce())
                endAtOnce(128 + first); // as a shell reports an end by that signal
            first = 0; // nothing to end with: a later signal reaches the event loop again
            takenUp_ = false;
        }
    }
}
