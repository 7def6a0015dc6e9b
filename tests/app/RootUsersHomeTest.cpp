// Root started with a user's home (`sudo -E`) uses the folders the user names (the default output
// folder of `user-dirs.dirs`, `~/.config` and what lies in it) only when they are that user's:
// another user's or root's folder named there keeps its files, and the start or the batch says so
// once on standard error.
#include "JobTestSupport.h"
#include "RuntimeFolder.h"

#include "app/Endpoint.h"
#include "app/HandOver.h"
#include "app/SingleProgram.h"
#include "support/CapturedErrors.h"
#include "support/RecordingProgram.h"
#include "support/SpecialFiles.h"
#include "ui/main/WindowMain.h"
#include "update/VersionFile.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = SpecialFiles::OtherUser; // the home's owner
constexpr uid_t kThird = 12345;                  // another user, no passwd entry needed

bool giveTo(const QString &at, uid_t user) { return ::lchown(QFile::encodeName(at).constData(), user, user) == 0; }

// Every file under `folder` with its contents, to show that nothing there changed.
QStringList contentsUnder(const QString &folder)
{
    QStringList listed;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString at = it.next();
        QFile file(at);
        listed.append(at + "=" + (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : "<folder>"));
    }
    listed.sort();
    return listed;
}

} // namespace

class RootUsersHomeTest : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "only root works with another user's home";
        for (const QString &folder : {home(), configDir(), picturesDir(), desktopDir()})
            ASSERT_TRUE(giveTo(folder, kUser));
        // Root's own folder, 0700, and another user's, outside the user's space.
        ASSERT_TRUE(QDir().mkpath(path("roots")));
        ASSERT_EQ(::chmod(QFile::encodeName(path("roots")).constData(), 0700), 0);
        ASSERT_TRUE(QDir().mkpath(path("third")));
        ASSERT_TRUE(giveTo(path("third"), kThird));
    }

    // Replaces the user's `~/.config` with the user's link to `target`.
    void linkConfigTo(const QString &target)
    {
        if (QFileInfo(configDir()).isSymLink())
            QFile::remove(configDir());
        else
            QDir(configDir()).removeRecursively();
        ASSERT_TRUE(QFile::link(target, configDir()));
        ASSERT_TRUE(giveTo(configDir(), kUser));
    }
};

// The user's `user-dirs.dirs` names another user's pictures, or root's: the start clears nothing
// there and a batch to the default folder writes nothing there, each said once; the user's own
// folder is cleared and written as before.
TEST_F(RootUsersHomeTest, APicturesFolderNamedThatIsNotTheUsersIsNeitherClearedNorWritten)
{
    const struct {
        const char *name;
        QString pictures;
        uid_t owner;
    } cases[] = {
        {"another user's pictures", path("third/Pictures"), kThird},
        {"root's pictures", path("roots/Pictures"), 0},
        {"the user's own pictures", path("mine/Pictures"), kUser},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = c.pictures + "/LumenCrafter Pictures";
        const QString kept = writeFile(QDir(home()).relativeFilePath(output + "/theirs.jpg"), "theirs");
        for (const QString &at : {c.pictures, output, kept})
            ASSERT_TRUE(giveTo(at, c.owner));
        giveTo(path("mine"), kUser);
        writeFile(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + c.pictures.toUtf8() + "\"\n");
        giveTo(configDir() + "/user-dirs.dirs", kUser);
        const bool users = c.owner == kUser;

        CapturedErrors error;
        startJobs(); // ClearAtStartup is on
        EXPECT_EQ(QFile::exists(kept), !users);
        addAndCheck({writePhoto("in/a.jpg", {40, 30})});
        ASSERT_TRUE(finish(startBatch()));
        EXPECT_EQ(outputs(output), users ? QStringList{"a.jpg"} : QStringList{"theirs.jpg"});
        const QStringList said = error.programLines();
        if (users) {
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
            EXPECT_TRUE(said[0].contains(output)) << said[0].toStdString();
        }
        endApp();
    }
}

// The user's `~/.config` a link to a folder of root's, empty or holding root's own preferences
// file and version file: nothing is made, replaced or deleted there (Reset included), the
// preferences live in memory for the run, and the start says so in one line.
TEST_F(RootUsersHomeTest, AConfigFolderLinkedIntoRootsFolderIsNeverWritten)
{
    const QByteArray rootsPreferences = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                        "\t<key>SendTo</key>\n\t<string>root's program</string>\n</dict>\n</plist>\n";
    for (const bool holdsFiles : {false, true}) {
        SCOPED_TRACE(holdsFiles ? "root's files there" : "an empty folder of root's");
        const QString roots = path(holdsFiles ? "roots/full" : "roots/empty");
        QDir().mkpath(roots);
        if (holdsFiles) {
            writeFile(QDir(home()).relativeFilePath(roots + "/lumencrafter2.plist"), rootsPreferences);
            writeFile(QDir(home()).relativeFilePath(roots + "/LumenCrafterVersion.txt"), "2.0.3 build 999999");
        }
        linkConfigTo(roots);
        const QStringList before = contentsUnder(roots);

        CapturedErrors error;
        startJobs();
        EXPECT_EQ(contentsUnder(roots), before);
        prefs().SetString("Prefix", "in memory");
        EXPECT_EQ(prefs().GetString("Prefix", ""), "in memory");
        EXPECT_FALSE(VersionFile::take().has_value());
        VersionFile::discard();
        EXPECT_TRUE(VersionFile::path().isEmpty()); // nothing is downloaded there
        prefs().SetBoolean("Reset", true);
        main().close();
        EXPECT_EQ(contentsUnder(roots), before);
        const QStringList said = error.programLines();
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.value(0).contains(configDir())) << said.value(0).toStdString();
        endApp();
    }
}

// The mail staging folder the user's link to a folder of root's: nothing of root's is handed to
// the mail program, nothing there is cleared or written, and the Send says so once.
TEST_F(RootUsersHomeTest, AStagingFolderLinkedIntoRootsFolderHandsNothingOfRootsOver)
{
    const QString secret = writeFile("roots/secret.txt", "root's secret");
    const QString staging = configDir() + "/LumenCrafterMail";
    ASSERT_TRUE(QFile::link(path("roots"), staging));
    ASSERT_TRUE(giveTo(staging, kUser));

    CapturedErrors error;
    startJobs();
    prefs().SetString("SendTo", "true"); // a program on PATH
    addAndCheck({writePhoto("in/a.jpg", {40, 30})});
    main().ToolbarItemMail->trigger();
    ASSERT_TRUE(finish(app->state().latestJob()));
    EXPECT_EQ(contentsUnder(path("roots")), QStringList{secret + "=root's secret"});
    // The hand-off itself, whether or not the batch reached it: nothing of root's is listed.
    app->OpenWithMail();
    ASSERT_FALSE(jobs->started.empty());
    for (const auto &[program, arguments] : jobs->started)
        for (const QString &argument : arguments)
            EXPECT_NE(QFileInfo(argument).canonicalFilePath(), secret) << argument.toStdString();
    const QStringList said = error.programLines();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(staging)) << said[0].toStdString();
}

// The user names a preferences folder of root's: a Send of the one row on show writes nothing
// into the staging folder there, as a batch's Send writes nothing.
TEST_F(RootUsersHomeTest, ASendOfOneRowWritesNothingInAStagingFolderOfRoots)
{
    const QString roots = path("roots/named");
    ASSERT_TRUE(QDir().mkpath(roots + "/LumenCrafterMail"));
    const EnvironmentValue named("XDG_CONFIG_HOME", QFile::encodeName(roots));
    const QStringList before = contentsUnder(roots);

    CapturedErrors error;
    startJobs();
    prefs().SetString("SendTo", "true"); // a program on PATH
    addAndCheck({writePhoto("in/a.jpg", {40, 30})});
    main().ToolbarItemMail->trigger();
    ASSERT_TRUE(runUntil([&] { return !jobs->started.empty(); }));
    EXPECT_EQ(contentsUnder(roots), before);
    endApp();
}

// With no runtime folder of root's, root makes its own socket folder "lumencrafter2-run-0" only in
// a preferences folder of the home's owner: one the user names elsewhere (root's, another user's,
// through the user's link) gets nothing, and the endpoint says which folder and why. With root's
// own home only root's folders serve. A good runtime folder is used as before, whatever the
// preferences folder is.
TEST_F(RootUsersHomeTest, RootsSocketFolderIsMadeOnlyInAPreferencesFolderOfTheHomesOwner)
{
    RuntimeFolder runtime;
    for (const QString &folder : {path("mine"), path("users")}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(giveTo(folder, kUser));
    }
    ASSERT_TRUE(QFile::link(path("roots"), path("to-roots")));
    ASSERT_TRUE(QFile::link(path("mine"), path("to-mine")));
    for (const QString &link : {path("to-roots"), path("to-mine")})
        ASSERT_TRUE(giveTo(link, kUser));
    const struct {
        const char *name;
        uid_t home;          // the home's owner
        QString preferences;
        QString really;      // the folder it is
        bool runtimeFolder;  // root's /run/user/0 usable
        bool used;           // the socket's folder is made there
    } cases[] = {
        {"the user's ~/.config", kUser, configDir(), configDir(), false, true},
        {"a preferences folder not made yet, in the user's home", kUser, home() + "/fresh/config",
         home() + "/fresh/config", false, true},
        {"the user's link to a folder of the user's", kUser, path("to-mine"), path("mine"), false, true},
        {"root's folder named", kUser, path("roots"), path("roots"), false, false},
        {"another user's folder named", kUser, path("third"), path("third"), false, false},
        {"the user's link to root's folder", kUser, path("to-roots"), path("roots"), false, false},
        {"root's folder named, with a runtime folder", kUser, path("roots"), path("roots"), true, false},
        {"root's own home and folder", 0, path("roots"), path("roots"), false, true},
        {"root's own home, the user's folder named", 0, path("users"), path("users"), false, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString runtimeRoot = path(QStringLiteral("run%1").arg(index++));
        if (c.runtimeFolder)
            RuntimeFolder::use(runtimeRoot);
        else
            RuntimeFolder::useNone(runtimeRoot);
        ASSERT_TRUE(giveTo(home(), c.home));
        const QString own = c.really + "/lumencrafter2-run-0";

        const Endpoint endpoint = Endpoint::locate(c.preferences);
        if (c.runtimeFolder) {
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), runtimeRoot + "/0");
        } else if (c.used) {
            EXPECT_FALSE(endpoint.refused);
            EXPECT_EQ(QFileInfo(endpoint.path).absolutePath(), own);
            struct stat made {};
            ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &made), 0);
            EXPECT_EQ(made.st_uid, 0u); // root's own, beside the user's files
            EXPECT_EQ(made.st_mode & 07777, 0700u);
            struct stat folder {};
            ASSERT_EQ(::stat(QFile::encodeName(c.really).constData(), &folder), 0);
            EXPECT_EQ(folder.st_uid, c.home); // a folder made on the way is the home owner's
        } else {
            EXPECT_TRUE(endpoint.refused);
            EXPECT_TRUE(endpoint.path.isEmpty());
            EXPECT_TRUE(endpoint.problem.contains(c.preferences)) << endpoint.problem.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(own), c.used && !c.runtimeFolder);
    }
}

// The start itself: refused the preferences folder for its socket, root's start becomes the
// program without a start lock or socket, says so once naming the folder, and a second start does
// the same instead of waiting for the first.
TEST_F(RootUsersHomeTest, AStartRefusedItsSocketFolderRunsWithoutHandOver)
{
    RuntimeFolder runtime;
    RuntimeFolder::useNone(path("run"));
    linkConfigTo(path("roots"));
    const QStringList before = contentsUnder(path("roots"));

    CapturedErrors error;
    const HandOver first = HandOver::offer(configDir(), {});
    const HandOver second = HandOver::offer(configDir(), {}, std::chrono::milliseconds(0));
    for (const HandOver *start : {&first, &second}) {
        EXPECT_EQ(start->outcome, HandOver::Outcome::RunProgram);
        EXPECT_TRUE(start->endpoint.isEmpty());
        ASSERT_TRUE(start->startLock.has_value());
        EXPECT_FALSE(start->startLock->taken());
    }
    SingleProgram single;
    EXPECT_TRUE(single.listen(first.endpoint));
    single.close();
    EXPECT_EQ(contentsUnder(path("roots")), before);
    const QStringList said = error.programLines();
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString(); // one line per start
    for (const QString &line : said) {
        EXPECT_TRUE(line.contains(configDir())) << line.toStdString();
        EXPECT_TRUE(line.endsWith("this run takes no hand-over")) << line.toStdString();
    }
}
