#include "renderer/RendererProcess.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Renderer {

namespace {

// What /proc/<pid>/stat says of a process: its state letter and the processor time it has used,
// in clock ticks (utime and stime). Its name field may hold blanks, so fields count from its end.
struct ProcessStat {
    char state = 0;     // 0: it cannot be read
    qint64 ticks = -1;

    static ProcessStat of(int pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray line = file.read(4096);
        // From the state on: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() <= 12 || fields[0].size() != 1)
            return {};
        return {fields[0][0], fields[11].toLongLong() + fields[12].toLongLong()};
    }
    // Stopped by a signal, or at a debugger's stop.
    bool stopped() const { return state == 'T' || state == 't'; }
    // Neither running nor waiting for a processor, nor stopped: waiting for something else
    // (sleeping, or in an uninterruptible wait such as a read).
    bool blocked() const { return state == 'S' || state == 'D'; }
};

std::chrono::milliseconds ticksToTime(qint64 ticks)
{
    static const long perSecond = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds(perSecond > 0 ? ticks * 1000 / perSecond : 0);
}

// /proc/<pid>/<name> after a newline, so that every field follows one; empty when it cannot be
// read.
QByteArray procFile(int pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? "\n" + file.readAll() : QByteArray();
}

// A field of /proc/<pid>/smaps_rollup or /proc/<pid>/status, in bytes.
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
    const QByteArray rollup = ended_ ? QByteArray() : procFile(pid_, "smaps_rollup");
    if (rollup.isEmpty())
        return -1;
    residentThen_ = resident();
    heldRead_ = rollupField(rollup, "Pss") - rollupField(rollup, "Pss_Shmem");
    return heldRead_;
}

qint64 RendererProcess::resident() const
{
    const QByteArray status = ended_ ? QByteArray() : procFile(pid_, "status");
    if (!status.contains("\nRssAnon:"))
        return -1;
    return rollupField(status, "RssAnon") + rollupField(status, "RssFile");
}

qint64 RendererProcess::heldSince() const
{
    const qint64 now = heldRead_ >= 0 && residentThen_ >= 0 ? resident() : -1;
    // What it shares grows its proportional set size by no more than its resident size grows.
    return now >= 0 ? heldRead_ + std::max(now - residentThen_, qint64(0)) : held();
}

quint32 RendererProcess::pagesReturned() const
{
    quint32 returned = 0;
    for (std::size_t index = 0; index < pageFiles_.size(); ++index) {
        if (!pageFiles_[index].returned || *pageFiles_[index].returned)
            returned |= 1u << index;
    }
    return returned;
}

qint64 RendererProcess::pageKept() const
{
    qint64 kept = 0;
    for (const HandedOver &file : pageFiles_)
        kept += file.bytes;
    return kept;
}

bool RendererProcess::ask(PageRequest request, int cloneSocket)
{
    request.pagesReturned = pagesReturned();
    asked_ = request.pixels;
    bound_ = request.timeBound();
    startTicks_ = ProcessStat::of(pid_).ticks;
    lastSeen_ = std::chrono::steady_clock::now();
    blocked_ = stopped_ = {};
    if (!ended_ && sendRequest(socket_, request, cloneSocket))
        return true;
    kill();
    return false;
}

std::unique_ptr<RendererProcess> RendererProcess::cloned(int socket, int milliseconds)
{
    pollfd readable{socket, POLLIN, 0};
    Forked forked;
    if (poll(&readable, 1, milliseconds) > 0)
        forked = receiveRenderer(socket);
    if (forked.pid < 0) {
        close(socket);
        return nullptr;
    }
    return std::make_unique<RendererProcess>(forked.pid, forked.pidfd, socket);
}

bool RendererProcess::pastBounds()
{
    if (bound_.count() <= 0)
        return false;
    // The time since the state was last read is counted in the state read now.
    const auto now = std::chrono::steady_clock::now();
    const auto since = now - std::exchange(lastSeen_, now);
    const ProcessStat stat = ProcessStat::of(pid_);
    stopped_ = stat.stopped() ? stopped_ + since : decltype(stopped_){};
    blocked_ += stat.blocked() ? since : decltype(blocked_){};
    const bool overProcessor = stat.ticks >= 0 && startTicks_ >= 0 && ticksToTime(stat.ticks - startTicks_) > bound_ + kTimeMargin;
    return overProcessor || stopped_ > bound_ || blocked_ > kBlockedTimes * bound_;
}

std::optional<RendererProcess::Result> RendererProcess::answer(int milliseconds)
{
    if (ended_)
        return Result{Outcome::Died};
    pollfd answer{socket_, POLLIN, 0};
    const int ready = poll(&answer, 1, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        if (!pastBounds())
            return std::nullopt;
        kill(); // never waited for: one in an uninterruptible read ends when the kernel lets it
        return Result{Outcome::OverTime};
    }
    Received received = ready > 0 ? receiveAnswer(socket_, asked_) : Received();
    Result result{Outcome::Died, std::move(received.page), std::move(received.sizes), received.opened, received.messages};
    switch (received.answer) {
    case Answer::Page:
        result.outcome = Outcome::Made;
        if (received.pageFile >= 0)
            pageFiles_[std::size_t(received.pageFile)] = {std::move(received.returned), qint64(result.page.sizeInBytes())};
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
    case Answer::Short:
        kill(); // its answer is lost: the work is done again
        return Result{Outcome::Short, {}, {}, {}, 0, received.shortOf};
    case Answer::Broken:
        break;
    }
    // It ended (its socket closed with it), or it said something else: ended either way.
    kill();
    return Result{Outcome::Died};
}

} // namespace Renderer
