#pragma once
// Work done in a child process by a test: a child that drops to another user, mounts a file system
// of its own, or may wait for good. The child never returns into the test program, which it would
// otherwise go on running, tearing down the test's folders under the parent's feet.
#include <csignal>
#include <functional>
#include <optional>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

// Forks a child that runs `work` and ends with its result (125 when it throws); the child's id,
// or -1 when none could be made.
inline pid_t start(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int result = 125;
        try {
            result = work();
        } catch (...) {
        }
        ::_exit(result);
    }
    return child;
}

// The child's status (waitpid) once it has ended; none when it has not within `milliseconds`,
// and it is killed then.
inline std::optional<int> endOf(pid_t child, int milliseconds = 60'000)
{
    const int fd = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd ended{fd, POLLIN, 0};
    const bool done = fd >= 0 && ::poll(&ended, 1, milliseconds) == 1;
    if (fd >= 0)
        ::close(fd);
    if (!done)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return done ? std::optional<int>(status) : std::nullopt;
}

} // namespace ChildProcess
