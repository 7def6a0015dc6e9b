// The end of the session reaches a program whose window's thread is stuck (its event loop never
// turns): the signal ends it at once, after the steps that leave nothing behind, with the status
// a shell gives an end by that signal. Each case is a child process whose main thread never
// returns to its event loop.
#include "app/SessionEnd.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class SessionEndTest : public TempHome {};

TEST_F(SessionEndTest, ASignalEndsAProgramWhoseWindowsThreadIsStuck)
{
    const struct {
        int signal;
        const char *name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString left = writeFile(QStringLiteral("left-%1").arg(c.signal), "a name the end removes");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = ChildProcess::start([&] {
            close(ready[0]);
            SessionEnd sessionEnd;
            sessionEnd.setEndAtOnce([&] { QFile::remove(left); });
            (void)!write(ready[1], "+", 1);
            for (;;)
                pause(); // stuck: the event loop never turns
            return 0;
        });
        ASSERT_GT(child, 0);
        close(ready[1]);
        char byte = 0;
        pollfd started{ready[0], POLLIN, 0};
        ASSERT_EQ(poll(&started, 1, 60'000), 1);
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);

        kill(child, c.signal);
        const std::optional<int> status = ChildProcess::endOf(child);
        ASSERT_TRUE(status.has_value()) << "still running a minute after " << c.name;
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 128 + c.signal);
        EXPECT_FALSE(QFileInfo::exists(left));
    }
}
