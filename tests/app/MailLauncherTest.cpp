// Finding the mail program of SendTo: xdg-email with one --attach per file, a desktop entry by
// id or name, a program on PATH, and nothing at all for a name that finds none.
#include "support/TempHome.h"

#include "desktop/MailLauncher.h"

#include <QStandardPaths>

// Every test here runs on the TempHome fixture, and writeFile paths below are given relative to
// its home.
class MailLauncherTest : public TempHome {};

TEST_F(MailLauncherTest, FindsTheProgramAndGivesItTheFiles)
{
    // The entry runs true with --compose before %U, and the expected arguments show %U replaced by
    // every file, each one kept whole even with a space in it.
    writeFile(".local/share/applications/my-mail.desktop",
              "[Desktop Entry]\nType=Application\nName=My Mail\nExec=true --compose %U\n");
    const QStringList files{"/tmp/a.jpg", "/tmp/b c.jpg"};
    // The bare program, the entry by id and the entry by name all resolve to this absolute path,
    // so the test needs true on PATH.
    const QString truePath = QStandardPaths::findExecutable("true");
    ASSERT_FALSE(truePath.isEmpty());

    // A trailing .app is dropped before the lookup, and names match without regard to case, so "MY
    // MAIL.app" finds the entry named My Mail.
    const struct {
        const char *sendTo;
        QStringList arguments;
    } found[] = {
        {"true", files},
        {"true.app", files},
        {"my-mail", QStringList{"--compose"} + files},
        {"My Mail", QStringList{"--compose"} + files},
        {"MY MAIL.app", QStringList{"--compose"} + files},
    };
    for (const auto &entry : found) {
        const auto launch = MailLauncher::launchFor(entry.sendTo, files);
        ASSERT_TRUE(launch.has_value()) << entry.sendTo;
        EXPECT_EQ(launch->program, truePath) << entry.sendTo;
        EXPECT_TRUE(launch->arguments == entry.arguments) << entry.sendTo;
    }
    // An empty name, an unknown name, "Mail.app" with nothing named Mail, and a missing absolute
    // path all give no launch at all.
    for (const char *none : {"", "no-such-mailer-here", "Mail.app", "/no/such/program"})
        EXPECT_FALSE(MailLauncher::launchFor(none, files).has_value()) << none;
}

TEST_F(MailLauncherTest, TheDesktopMailComposerGetsOneAttachmentPerFile)
{
    const QString program = QStandardPaths::findExecutable("xdg-email");
    const auto launch = MailLauncher::launchFor("xdg-email", {"/tmp/a.jpg", "/tmp/b.jpg"});
    // Without xdg-email installed, launchFor must give nothing rather than a launch of a program
    // that is not there.
    if (program.isEmpty()) {
        EXPECT_FALSE(launch.has_value());
        return;
    }
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->program, program);
    // Each file gets its own --attach, in the order given.
    EXPECT_EQ(launch->arguments, (QStringList{"--attach", "/tmp/a.jpg", "--attach", "/tmp/b.jpg"}));
}
