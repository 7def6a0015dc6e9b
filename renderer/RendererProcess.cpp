#include "renderer/RendererProcess.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Renderer {

namespace {

// The processor time a process has used, in clock ticks (utime and stime of /proc/<pid>/stat,
// whose name field may hold blanks, so fields count from its end); -1 when it cannot be read.
qint64 processorTicks(int pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.read(4096);
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // From the state on: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// A field of /proc/<pid>/smaps_rollup, in bytes.
qint64 rollupField(const QByteArray &rollup, const QByteArray &name)
{
    const qsizetype at = rollup.indexOf("\n" + name + ":");
    if (at < 0)
        return 0;
    const qsizetype start = at + name.size() + 2;
    return rollup.mid(start, rollup.indexOf('\n', start) - start).trimmed().split(' ').value(0).toLongLong() * 1024;
}

} // namespace

RendererProcess::RendererProcess(int pid, int pidfd, int socket)
    : pid_(pid)
    , pidfd_(pidfd)
    , socket_(socket)
{
}

RendererProcess::~RendererProcess()
{
    kill();
    close(socket_);
    close(pidfd_);
}

void RendererProcess::kill()
{
    syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    ended_ = true;
}

bool RendererProcess::ready() const
{
    // An idle renderer never speaks: anything to read, or a closed socket, means it has ended.
    pollfd idle{socket_, POLLIN, 0};
    return !ended_ && poll(&idle, 1, 0) == 0;
}

qint64 RendererProcess::held() const
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid_));
    if (ended_ || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray rollup = "\n" + file.readAll();
    return rollupField(rollup, "Pss") - rollupField(rollup, "Pss_Shmem");
}

bool RendererProcess::ask(const PageRequest &request)
{
    asked_ = request.pixels;
    bound_ = request.time;
    lastTicks_ = processorTicks(pid_);
    lastRun_ = std::chrono::steady_clock::now();
    if (!ended_ && sendRequest(socket_, request))
        return true;
    kill();
    return false;
}

bool RendererProcess::stalled()
{
    if (bound_.count() <= 0)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const qint64 ticks = processorTicks(pid_);
    if (ticks != lastTicks_) {
        lastTicks_ = ticks;
        lastRun_ = now;
    }
    return now - lastRun_ > bound_;
}

std::optional<RendererProcess::Result> RendererProcess::answer(int milliseconds)
{
    if (ended_)
        return Result{Outcome::Died};
    pollfd answer{socket_, POLLIN, 0};
    const int ready = poll(&answer, 1, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        if (!stalled())
            return std::nullopt;
        kill();
        return Result{Outcome::OverTime};
    }
    Received received = ready > 0 ? receiveAnswer(socket_, asked_) : Received();
    Result result{Outcome::Died, std::move(received.page), std::move(received.sizes), received.opened, received.messages};
    switch (received.answer) {
    case Answer::Page:
        result.outcome = Outcome::Made;
        return result;
    case Answer::Document:
        result.outcome = Outcome::Document;
        return result;
    case Answer::NoPage:
        result.outcome = Outcome::NoPage;
        return result;
    case Answer::OverBound:
        kill(); // it ends by itself; nothing follows
        return Result{Outcome::OverBound};
    case Answer::OverTime:
        kill();
        return Result{Outcome::OverTime};
    case Answer::Broken:
        break;
    }
    // It ended (its socket closed with it), or it said something else: ended either way.
    kill();
    return Result{Outcome::Died};
}

} // namespace Renderer
