#pragma once
// Work done in a child process by a test: a child that drops to another user, mounts a file system
// of its own, or may wait for good. The child never returns into the test program, which it would
// otherwise go on running, tearing down the test's folders under the parent's feet.
#include <functional>

#include <sys/types.h>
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

} // namespace ChildProcess
