#include "jobs/Pools.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Jobs {

namespace {

// Descriptors a pool's first thread leaves free for the files and renderers of the work.
constexpr qint64 kFewDescriptors = 16;
// How long a thread asked for may take to start before it counts as one that did not.
constexpr auto kStartWait = std::chrono::seconds(5);

qint64 descriptorsOpen() { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(); }

// A field "Name:\t<number>" of /proc/self/status; -1 when it cannot be read.
qint64 statusField(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            bool ok = false;
            const qint64 value = line.mid(name.size() + 1).trimmed().split(' ').front().toLongLong(&ok);
            return ok ? value : -1;
        }
    }
    return -1;
}

// The soft limit, or none (-1).
qint64 limitOf(int resource)
{
    rlimit limit {};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

// Whether `used` plus `more` stays within what may be used of `limit` (none: always).
bool within(qint64 used, qint64 more, qint64 limit, bool first, qint64 firstReserve)
{
    if (limit < 0 || used < 0)
        return true;
    return used + more <= (first ? limit - firstReserve : limit / 2);
}

bool probeThreadStarts()
{
    pthread_t probe;
    if (pthread_create(&probe, nullptr, [](void *) -> void * { return nullptr; }, nullptr) != 0)
        return false;
    pthread_join(probe, nullptr);
    return true;
}

bool roomForThread(bool first)
{
    const qint64 stack = std::max<qint64>(limitOf(RLIMIT_STACK), 8 << 20);
    return within(descriptorsOpen(), 1, limitOf(RLIMIT_NOFILE), first, kFewDescriptors)
        && within(statusField("Threads"), 1, limitOf(RLIMIT_NPROC), first, 0)
        && within(statusField("VmSize") * 1024, stack, limitOf(RLIMIT_AS), first, 0) && probeThreadStarts();
}

// Tasks that each hold their thread until every thread asked for has started.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool open = false;
};

} // namespace

int startThreads(QThreadPool &pool)
{
    pool.setExpiryTimeout(-1);
    auto gate = std::make_shared<Gate>();
    int asked = 0;
    bool stranded = false;
    while (asked < pool.maxThreadCount() && roomForThread(asked == 0)) {
        pool.start([gate] {
            std::unique_lock lock(gate->mutex);
            ++gate->started;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->open; });
        });
        ++asked;
        std::unique_lock lock(gate->mutex);
        if (!gate->changed.wait_for(lock, kStartWait, [&] { return gate->started == asked; })) {
            stranded = true; // a thread the pool asked for did not start: it still counts as one
            break;
        }
    }
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->changed.notify_all();
    // The pool counts every thread it asked for, started or not; capped to that count it never
    // asks for another.
    if (asked > 0)
        pool.setMaxThreadCount(asked);
    return stranded ? asked - 1 : asked;
}

Pools::Pools(int threads)
{
    work_.setMaxThreadCount(std::max(threads, 1));
    writes_.setMaxThreadCount(std::max(threads, 1));
    startThreads(work_);
    startThreads(writes_);
}

Pools::~Pools() { waitForDone(); }

bool Pools::busy() const { return work_.activeThreadCount() > 0 || writes_.activeThreadCount() > 0; }

void Pools::waitForDone()
{
    work_.waitForDone();
    writes_.waitForDone();
}

} // namespace Jobs
