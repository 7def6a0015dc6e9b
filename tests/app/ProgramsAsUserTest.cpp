// The programs the desktop starts for the user, as root with another user's home: the mail program
// SendTo names (a program, a desktop entry of the user's, the desktop's mail composer) and the
// opener of a folder, a web address and a mail address run as the home's owner, never as root.
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

#include "desktop/Desktop.h"
#include "desktop/MailLauncher.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = 12345;   // the home's owner, without an entry in the user database

class ProgramsAsUserTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "starting programs as another user needs root";
        const QByteArray folder = QFile::encodeName(home());
        ASSERT_EQ(::chown(folder.constData(), kUser, kUser), 0);
        ::chmod(folder.constData(), 0755);
        QDir().mkpath(bin());
        path_.emplace("PATH", QFile::encodeName(bin()) + ':' + qgetenv("PATH"));
    }

    QString bin() const { return home() + "/bin"; }
    QString records() const { return home() + "/records"; }


private:
    std::optional<EnvironmentValue> path_;
};

} // namespace

TEST_F(ProgramsAsUserTest, TheMailProgramRunsAsTheHomesOwner)
{
    const RecordingProgram named(bin() + "/my-mailer", records());
    const RecordingProgram entry(path("elsewhere/entry-mailer"), records());
    const RecordingProgram composer(bin() + "/xdg-email", records());
    writeFile(".local/share/applications/my-mail.desktop",
              "[Desktop Entry]\nType=Application\nName=My Mail\nExec=" + QFile::encodeName(entry.path()) + " --compose %U\n");
    const QStringList files{path("staging/a.jpg"), path("staging/b c.jpg")};

    const struct {
        const char *sendTo;
        const RecordingProgram &program;
        QStringList arguments;
    } cases[] = {
        {"my-mailer", named, files},
        {"my-mailer.app", named, files},
        {"My Mail", entry, QStringList{"--compose"} + files},
        {"xdg-email", composer, {"--attach", files[0], "--attach", files[1]}},
    };
    Desktop desktop;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sendTo);
        c.program.forget();
        const std::optional<MailLauncher::Launch> launch = MailLauncher::launchFor(c.sendTo, files);
        ASSERT_TRUE(launch.has_value());
        ASSERT_TRUE(desktop.startDetached(launch->program, launch->arguments));
        const std::optional<Record> ran = c.program.wait();
        ASSERT_TRUE(ran.has_value());
        EXPECT_EQ(ran->one("uid"), "12345");
        EXPECT_EQ(ran->of("argument"), texts(c.arguments));
    }
}

TEST_F(ProgramsAsUserTest, AddressesOpenAsTheHomesOwner)
{
    const RecordingProgram opener(bin() + "/xdg-open", records());
    const QString folder = path("Pictures/LumenCrafter Pictures");
    QDir().mkpath(folder);

    const struct {
        QUrl url;
        QString argument;
    } cases[] = {
        {QUrl::fromLocalFile(folder), folder},
        {QUrl("https://example.org/a b?q=1&r=-"), "https://example.org/a%20b?q=1&r=-"},
        {QUrl("mailto:someone@example.org"), "mailto:someone@example.org"},
    };
    Desktop desktop;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        opener.forget();
        ASSERT_TRUE(desktop.openUrl(c.url));
        const std::optional<Record> ran = opener.wait();
        ASSERT_TRUE(ran.has_value());
        EXPECT_EQ(ran->one("uid"), "12345");
        EXPECT_EQ(ran->of("argument"), Values{c.argument.toStdString()});
    }

    // Without an opener to run as the user, nothing is opened, and standard error says why.
    const EnvironmentValue noOpener("PATH", QFile::encodeName(path("empty")));
    const SaidWarnings warnings;
    EXPECT_FALSE(desktop.openUrl(QUrl::fromLocalFile(folder)));
    EXPECT_TRUE(warnings.text().contains("no xdg-open")) << warnings.text().toStdString();
}
