#include "jobs/Pools.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Jobs {

namespace {

// Descriptors a pool's first thread leaves free for the files and renderers of the work.
constexpr qint64 kFewDescriptors = 16;
// Threads of Qt's own (D-Bus, the file chooser's gatherer, the network) whose address space a
// pool's first thread leaves free: Qt waits for ever on one that cannot be made.
constexpr qint64 kQtThreads = 2;
// How long a thread asked for may take to start before it counts as one that did not.
constexpr auto kStartWait = std::chrono::seconds(5);

// The descriptors open; every one allowed when none is left to list them with, and -1 when they
// cannot be listed otherwise. A listing that failed for want of a descriptor counted none open,
// and the threads started on that room aborted the program.
qint64 descriptorsOpen()
{
    errno = 0;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder) {
        rlimit limit {};
        const bool full = (errno == EMFILE || errno == ENFILE) && getrlimit(RLIMIT_NOFILE, &limit) == 0;
        return full ? qint64(limit.rlim_cur) : -1;
    }
    qint64 open = -1;  // less the folder's own
    while (const dirent *entry = readdir(folder))
        open += entry->d_name[0] != '.';
    closedir(folder);
    return open;
}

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

bool probeThreadStarts()
{
    pthread_t probe;
    if (pthread_create(&probe, nullptr, [](void *) -> void * { return nullptr; }, nullptr) != 0)
        return false;
    pthread_join(probe, nullptr);
    return true;
}

// What this process uses of each limited resource.
struct Usage {
    qint64 descriptors = descriptorsOpen();
    qint64 threads = statusField("Threads");
    qint64 addressSpace = statusField("VmSize") * 1024;
};

qint64 stackSize() { return std::max<qint64>(limitOf(RLIMIT_STACK), 8 << 20); }

// What one more thread takes of a limited resource: its stack, and the malloc arena glibc
// reserves for a thread (64 MB of address space); its event loop's wakeup descriptor, and one to
// spare.
struct Resource {
    qint64 Usage::*used;
    int limit;
    qint64 perThread;
};

std::array<Resource, 3> resources()
{
    return {{{&Usage::descriptors, RLIMIT_NOFILE, 2}, {&Usage::threads, RLIMIT_NPROC, 1},
             {&Usage::addressSpace, RLIMIT_AS, stackSize() + (qint64(64) << 20)}}};
}

// How many threads fit: the first one while a few descriptors stay free, later ones while they
// leave at least half of each limit to the rest of the program.
qint64 roomForThreads(const Usage &now)
{
    qint64 room = std::numeric_limits<qint64>::max();
    for (const Resource &resource : resources()) {
        const qint64 limit = limitOf(resource.limit);
        const qint64 used = now.*resource.used;
        if (limit < 0 || used < 0)
            continue;
        const qint64 reserve = resource.limit == RLIMIT_NOFILE ? kFewDescriptors
            : resource.limit == RLIMIT_AS                      ? kQtThreads * resource.perThread
                                                               : 0;
        if (used + resource.perThread > limit - reserve)
            return 0;
        room = std::min(room, 1 + std::max<qint64>(limit / 2 - used - resource.perThread, 0) / resource.perThread);
    }
    return room;
}

// Tasks that each hold their thread until every thread asked for has started (or a thread asked
// for has not started within the wait), so that the pool starts a thread for each.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int asked = 0;
};

} // namespace

namespace {

// Starts `asked` threads of `pool` and caps it to them; none and capped to none when not even a
// probe thread starts.
int startCapped(QThreadPool &pool, int asked)
{
    pool.setExpiryTimeout(-1);
    if (asked <= 0 || !probeThreadStarts()) {
        // Capped to none: Qt still starts one thread for the first task given to a pool that has
        // none, when the descriptor its event loop needs may be gone; Pools gives such a pool's
        // work to one whose threads started.
        pool.setMaxThreadCount(0);
        return 0;
    }
    // All at once, then one wait for all of them: a start that waits for the scheduler for each
    // thread in turn makes the program's start wait milliseconds for each on a loaded machine.
    // Each thread makes its event loop's wakeup descriptor as it starts: the wait sees them made.
    auto gate = std::make_shared<Gate>();
    gate->asked = asked;
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    for (int i = 0; i < asked; ++i)
        pool.start([gate, until] {
            std::unique_lock lock(gate->mutex);
            ++gate->started;
            gate->changed.notify_all();
            gate->changed.wait_until(lock, until, [&] { return gate->started == gate->asked; });
        });
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait_until(lock, until, [&] { return gate->started == gate->asked; });
    }
    // The pool counts every thread it asked for, started or not; capped to that count it never
    // asks for another.
    pool.setMaxThreadCount(asked);
    return asked;
}

// Whether one more thread's wakeup descriptor is free, with one for each thread Qt's own painting
// starts on demand in its pool and one to spare.
bool descriptorsForOneThread()
{
    const qint64 limit = limitOf(RLIMIT_NOFILE);
    const qint64 open = descriptorsOpen();
    return limit < 0 || open < 0 || open + 4 <= limit;
}

} // namespace

int startThreads(QThreadPool &pool)
{
    return startCapped(pool, int(std::min<qint64>(pool.maxThreadCount(), roomForThreads(Usage()))));
}

int startOneThread(QThreadPool &pool) { return startCapped(pool, descriptorsForOneThread() ? 1 : 0); }

Pools::Pools(int threads)
{
    work_.setMaxThreadCount(std::max(threads, 1));
    writes_.setMaxThreadCount(std::max(threads, 1));
    bool working = startThreads(work_) > 0;
    const bool writing = startThreads(writes_) > 0;
    // Where the room was too small for either, one thread that makes its event loop now, while
    // its descriptor is free, runs all their work: files and renderers that find no descriptor
    // later fail and are named, where a thread started then would abort the program.
    if (!working && !writing)
        working = startOneThread(work_) > 0;
    // A pool that started no thread hands its work to the other one.
    if (!working && writing)
        workTo_ = &writes_;
    if (working && !writing)
        writesTo_ = &work_;
}

Pools::~Pools() { waitForDone(); }

bool Pools::busy() const { return work_.activeThreadCount() > 0 || writes_.activeThreadCount() > 0; }

void Pools::waitForDone()
{
    work_.waitForDone();
    writes_.waitForDone();
}

} // namespace Jobs
