// The programs the desktop starts for the user, as root with another user's home: the mail program
// SendTo names (a program, a desktop entry of the user's, the desktop's mail composer) and the
// opener of a folder, a web address and a mail address run as the home's owner, never as root;
// also when the program's own commands start them.
#include "JobTestSupport.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

#include "BuildSettings.h"
#include "desktop/Desktop.h"
#include "desktop/MailLauncher.h"
#include "prefs/plist.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = 12345;   // the home's owner, without an entry in the user database

bool giveToUser(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), kUser, kUser) == 0 && ::chmod(name.constData(), 0755) == 0;
}

// The home and every folder the fixture made in it: root uses only the home owner's folders.
bool giveHomeToUser(const QString &home)
{
    bool given = giveToUser(home);
    QDirIterator entries(home, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = giveToUser(entries.next()) && given;
    return given;
}

// A home of the user's, with the recording programs' folder first on PATH: root runs the tests.
template <typename Home>
class UsersHome : public Home {
protected:
    void SetUp() override
    {
        Home::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "starting programs as another user needs root";
        ASSERT_TRUE(giveHomeToUser(this->home()));
        QDir().mkpath(bin());
        path_.emplace("PATH", QFile::encodeName(bin()) + ':' + qgetenv("PATH"));
    }

    QString bin() const { return this->home() + "/bin"; }
    QString records() const { return this->home() + "/records"; }

private:
    std::optional<EnvironmentValue> path_;
};

class ProgramsAsUserTest : public UsersHome<TempHome> {};

// The desktop's own starts, with the dialogs answered as the tests' desktop answers them.
class StartingDesktop : public ScriptedDesktop {
public:
    bool openUrl(const QUrl &url) override { return Desktop::openUrl(url); }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return Desktop::startDetached(program, arguments);
    }
};

class CommandsAsUserTest : public UsersHome<JobTest> {};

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

// Show in Folder, the output folder shown when a batch is done, the Help menu's web site and mail
// address, and Send with the desktop's mail composer or the user's mail program.
TEST_F(CommandsAsUserTest, TheProgramsCommandsStartThemAsTheHomesOwner)
{
    const RecordingProgram opener(bin() + "/xdg-open", records());
    const RecordingProgram composer(bin() + "/xdg-email", records());
    const RecordingProgram mailer(bin() + "/my-mailer", records());
    startJobs();
    app->setDesktop(std::make_unique<StartingDesktop>());
    addRow(writePhoto("in/a.jpg", {40, 30}));
    // The picture Send staged, in the user's folders.
    const QString staged = writePicture(".config/LumenCrafterMail/a.png");
    for (const QString &folder : {configDir(), configDir() + "/LumenCrafterMail", staged})
        ASSERT_TRUE(giveToUser(folder));
    const auto send = [this](const char *sendTo) {
        return [this, sendTo] {
            app->root().SetString("SendTo", sendTo);
            app->OpenWithMail();
        };
    };

    const struct {
        const char *command;
        std::function<void()> run;
        const RecordingProgram &program;
        QStringList arguments;
    } cases[] = {
        {"Show in Folder", [this] { app->ShowFinder(); }, opener, {outputFolder()}},
        {"a batch when done",
         [this] {
             prefs().SetBoolean("ShowWhenDone", true);
             EXPECT_TRUE(finish(startBatch()));
         },
         opener, {outputFolder()}},
        {"the web site", [this] { app->HelpKorvidontheWeb_Action(); }, opener,
         {QUrl(QString::fromUtf8(BuildSettings::WebAddress)).toString(QUrl::FullyEncoded)}},
        {"a mail to the makers", [this] { app->HelpSendusanemail_Action(); }, opener,
         {QUrl(QString::fromUtf8(BuildSettings::MailAddress)).toString(QUrl::FullyEncoded)}},
        {"Send with the mail composer", send("xdg-email"), composer, {"--attach", staged}},
        {"Send with the user's mail program", send("my-mailer"), mailer, {staged}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        c.program.forget();
        c.run();
        const std::optional<Record> ran = c.program.wait();
        ASSERT_TRUE(ran.has_value());
        EXPECT_EQ(ran->one("uid"), "12345");
        EXPECT_EQ(ran->of("argument"), texts(c.arguments));
    }
}
