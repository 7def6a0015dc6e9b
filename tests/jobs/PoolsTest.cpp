// A pool's threads, started with the program, run every task given to the pool whatever limit the
// program meets later. A thread the pool cannot start strands the task given to it, and Qt's
// painting waits for its tasks for ever; a thread that starts without a free descriptor aborts the
// program (its event loop's wakeup cannot be made). Each case runs in a child of its own, as a user
// of its own whose processes alone count against its process limit.
#include "jobs/Pools.h"
#include "support/ChildProcess.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kTasks = 8;

// Gives the pool `kTasks` tasks that each wait until all have been given; how many of them ran
// within a few seconds.
int runTogether(QThreadPool &pool)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool given = false;
    int ran = 0;
    for (int task = 0; task < kTasks; ++task) {
        pool.start([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return given; });
            ++ran;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    given = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return ran == kTasks; });
    return ran;
}

void limit(int resource, rlim_t value)
{
    const rlimit to{value, value};
    setrlimit(resource, &to);
}

rlim_t descriptorsOpen()
{
    rlim_t open = 0;
    for (int fd = 0; fd < 4096; ++fd)
        open += fcntl(fd, F_GETFD) != -1;
    return open;
}

// Opens descriptors until none is left.
void useEveryDescriptor()
{
    while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
    }
}

} // namespace

TEST(PoolsTest, APoolsThreadsStartedWithTheProgramRunEveryTaskUnderLimitsMetLater)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a child a user of its own";
    const struct {
        const char *name;
        std::function<void()> before; // limits met before the threads start
        std::function<void()> after;  // and after
    } cases[] = {
        {"no thread can start any more", [] {}, [] { limit(RLIMIT_NPROC, 1); }},
        {"few threads can start", [] { limit(RLIMIT_NPROC, 3); }, [] {}},
        {"the descriptors ran out", [] { limit(RLIMIT_NOFILE, descriptorsOpen() + 40); }, useEveryDescriptor},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = ChildProcess::start([&] {
            constexpr uid_t kUserOfItsOwn = 61'235;
            if (setgroups(0, nullptr) != 0 || setgid(kUserOfItsOwn) != 0 || setuid(kUserOfItsOwn) != 0)
                return 100;
            c.before();
            QThreadPool pool;
            pool.setMaxThreadCount(kTasks);
            if (Jobs::startThreads(pool) < 1)
                return 101;
            c.after();
            return runTogether(pool);
        });
        ASSERT_GT(child, 0);
        const std::optional<int> status = ChildProcess::endOf(child);
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), kTasks);
    }
}

// Under a low descriptor limit the first pool takes the room there is and the second finds none, or
// neither finds the room it leaves to files and renderers; a thread Qt started for such a pool
// later, once the descriptors ran out, aborted the program. The work runs on threads that started
// with the pools, at every limit that leaves a descriptor for one.
TEST(PoolsTest, APoolThatStartedNoThreadHandsItsWorkToOneThatDid)
{
    for (const rlim_t room : {6, 8, 16, 19, 20, 22, 26, 34}) {
        SCOPED_TRACE(room);
        const pid_t child = ChildProcess::start([&] {
            limit(RLIMIT_NOFILE, descriptorsOpen() + room);
            Jobs::Pools pools(kTasks);
            if (pools.work().maxThreadCount() == 0 && pools.writes().maxThreadCount() == 0)
                return 100;
            useEveryDescriptor();
            return runTogether(pools.writes()) * 10 + runTogether(pools.work());
        });
        ASSERT_GT(child, 0);
        const std::optional<int> status = ChildProcess::endOf(child);
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), kTasks * 10 + kTasks);
    }
}

// With every descriptor in use none is left to count them with: no thread starts, where threads
// started on the room a failed count showed each aborted the program as it made its event loop.
TEST(PoolsTest, NoThreadStartsWhenEveryDescriptorIsInUse)
{
    const pid_t child = ChildProcess::start([] {
        limit(RLIMIT_NOFILE, descriptorsOpen() + 40);
        useEveryDescriptor();
        QThreadPool pool;
        pool.setMaxThreadCount(kTasks);
        return Jobs::startThreads(pool);
    });
    ASSERT_GT(child, 0);
    const std::optional<int> status = ChildProcess::endOf(child);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}
