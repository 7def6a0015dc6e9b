// Program start: the preferences file, the default output folder, the repairs and the version;
// a start that can open no display.
#include "support/AppFixture.h"

#include "RuntimeFolder.h"

#include "app/DisplayFailure.h"
#include "app/HandOverLock.h"
#include "app/FileTypes.h"
#include "app/Version.h"
#include "prefs/plist.h"
#include "ui/main/WindowMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

namespace {
// Prepares the preferences file before a start.
void storePreferences(const std::function<void(plistDict &)> &fill)
{
    // Loads the store at App::PreferencesFile(), lets the caller change its root and saves it, so
    // the next startApp reads these values.
    plist document(App::PreferencesFile());
    fill(document.root());
    document.Save();
}

// Reads the file from disk, not the running program's root, so a check sees only what was actually
// saved.
plist readPreferences() { return plist(App::PreferencesFile()); }

// This category is used only by the DisplayFailure test, so its lines show up in messagesSeen as
// "lumencrafter2.held: ...".
Q_LOGGING_CATEGORY(heldCategory, "lumencrafter2.held")

QStringList &messagesSeen()
{
    // The handler is a plain function pointer with no capture, so it records into this
    // function-local static. The static lives for the whole test process.
    static QStringList seen;
    return seen;
}

void seeMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // Prefixes each text with its category, the form compared in the DisplayFailure test.
    messagesSeen().append(QString::fromLatin1(context.category) + ": " + text);
}
} // namespace

class StartupTest : public AppFixture {};

TEST_F(StartupTest, FirstStartWritesTheStoreAtOnceAndTheDefaultsAtQuit)
{
    ASSERT_FALSE(QFile::exists(App::PreferencesFile()));
    startApp();
    EXPECT_TRUE(QFile::exists(App::PreferencesFile()));
    EXPECT_EQ(App::PreferencesFile(), configDir() + "/lumencrafter2.plist");
    EXPECT_TRUE(QFileInfo(picturesDir() + "/LumenCrafter Pictures").isDir());
    EXPECT_TRUE(app->state().showsPreview());

    app->mainWindow().close();
    ASSERT_EQ(quitStatus, 0);

    // Read back after the quit, so these are the values written at quit. The type checks make sure
    // the flags are stored as plist booleans, not as strings.
    plist stored = readPreferences();
    plistDict &root = stored.root();
    EXPECT_EQ(root.GetType("ClearAtStartup"), "boolean");
    EXPECT_TRUE(root.GetBoolean("ClearAtStartup", false));
    EXPECT_EQ(root.GetString("Where", "none"), desktopDir());
    EXPECT_EQ(root.GetType("Reset"), "boolean");
    EXPECT_FALSE(root.GetBoolean("Reset", true));
    EXPECT_EQ(root.GetType("AutoUpdates"), "boolean");
    EXPECT_TRUE(root.GetBoolean("AutoUpdates", false));
    EXPECT_TRUE(root.Exists("WindowMain"));
}

TEST_F(StartupTest, ClearAtStartupEmptiesTheDefaultFolderOfFilesOnly)
{
    // The folder is rebuilt for each value, so both rounds start from the same files.
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "ClearAtStartup true" : "ClearAtStartup false");
        const QString folder = picturesDir() + "/LumenCrafter Pictures";
        QDir(folder).removeRecursively();
        writeFile("Pictures/LumenCrafter Pictures/a.jpg", "a");
        writeFile("Pictures/LumenCrafter Pictures/.hidden.png", "h");
        writeFile("Pictures/LumenCrafter Pictures/sub/kept.jpg", "k");
        const QString outside = writeFile("elsewhere/target.jpg", "t");
        // The two links point outside the folder, to a file and to a folder. Clearing keeps both
        // links, the subfolder and the targets, so only the plain files directly in the folder,
        // hidden ones included, are removed.
        QFile::link(outside, folder + "/link.jpg");
        QFile::link(home() + "/elsewhere", folder + "/folderlink");
        storePreferences([clear](plistDict &root) { root.SetBoolean("ClearAtStartup", clear); });

        startApp();

        EXPECT_EQ(QFile::exists(folder + "/a.jpg"), !clear);
        EXPECT_EQ(QFile::exists(folder + "/.hidden.png"), !clear);
        EXPECT_TRUE(QFile::exists(folder + "/sub/kept.jpg"));
        EXPECT_TRUE(QFileInfo(folder + "/link.jpg").isSymLink());
        EXPECT_TRUE(QFileInfo(folder + "/folderlink").isSymLink());
        EXPECT_TRUE(QFile::exists(outside));
        // Ends this program before the next round starts it again.
        app.reset();
    }
}

TEST_F(StartupTest, ResetReadsFalseAfterStart)
{
    storePreferences([](plistDict &root) { root.SetBoolean("Reset", true); });
    startApp();
    // The stored Reset true reads false once the start has run.
    EXPECT_FALSE(app->root().GetBoolean("Reset", true));
}

TEST_F(StartupTest, WhereIsRepairedOnlyWhenItsFolderIsGone)
{
    // Only "Out" is made, so the first case has an existing folder. "Gone/Output" and the empty
    // text are both replaced by the Desktop.
    QDir().mkpath(home() + "/Out");
    const struct {
        const char *name;
        QString stored;
        bool kept;
    } cases[] = {
        {"existing folder", home() + "/Out", true},
        {"folder gone", home() + "/Gone/Output", false},
        {"empty text", QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storePreferences([&](plistDict &root) { root.SetString("Where", c.stored); });
        startApp();
        EXPECT_EQ(app->root().GetString("Where", "none"), c.kept ? c.stored : desktopDir());
        app.reset();
    }
}

TEST_F(StartupTest, VersionText)
{
    // The build number is padded to six digits: 70827 becomes "070827" and 5 becomes "000005",
    // while 123456 stays as it is.
    EXPECT_EQ(Version::text(2, 0, 1, 70827), "2.0.1 build 070827");
    EXPECT_EQ(Version::text(10, 11, 12, 123456), "10.11.12 build 123456");
    EXPECT_EQ(Version::text(2, 0, 0, 5), "2.0.0 build 000005");
    startApp();
    EXPECT_EQ(app->CurrentVersion, Version::current());
    EXPECT_TRUE(app->CurrentVersion.contains(" build "));
    EXPECT_EQ(app->CurrentVersion.right(6).size(), 6);
}

TEST_F(StartupTest, CloseWithResetDeletesThePreferencesFileInsteadOfSavingIt)
{
    startApp();
    ASSERT_TRUE(QFile::exists(App::PreferencesFile()));
    // With Reset set at close, the store is deleted instead of saved, and the quit status is still
    // 0.
    app->root().SetBoolean("Reset", true);
    app->mainWindow().close();
    EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
    EXPECT_EQ(quitStatus, 0);
}

// With no display and no running program, a start says so in one line, then what Qt said of it
// (which plug-in it could not find or load, and those it has), ends with status 1 and leaves
// nothing: no start lock, no socket, no core dump, no store. Qt's own text used to be dropped.
TEST_F(StartupTest, AStartWithNoDisplaySaysSoInOneLineThenQtsTextAndLeavesNothing)
{
    RuntimeFolder runtime;
    // Puts the runtime folder under home()/run, so the check at the end of each case can find it
    // empty: no start lock and no socket.
    const QString folder = RuntimeFolder::use(home() + "/run");
    const struct {
        const char *name;
        const char *variable; // set to `value` in an environment without a display
        QString value;
        const char *said;     // in the one line
        QStringList qtSaid;   // in what follows it
    } cases[] = {
        {"no display named", nullptr, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set", {"Available platform plugins are:"}},
        {"a display that is not there", "DISPLAY", ":77", "DISPLAY=:77", {"could not connect to display :77", "xcb"}},
        {"a platform plug-in that does not exist", "QT_QPA_PLATFORM", "nosuch", "QT_QPA_PLATFORM=nosuch",
         {"Could not find the Qt platform plugin \"nosuch\"", "Available platform plugins are:", "offscreen"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three display variables are cleared, so only the case's own variable, or none at
        // all, decides what Qt tries.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        if (c.variable)
            environment.insert(QString::fromLatin1(c.variable), c.value);
        QProcess start;
        start.setProcessEnvironment(environment);
        start.setWorkingDirectory(home());
        start.start(QStringLiteral(LC_PROGRAM), {writePicture("in/one.png")});
        // Waits for the started process to end before reading its status and output.
        ASSERT_TRUE(runUntil([&] { return start.state() == QProcess::NotRunning; }));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit); // no abort
        EXPECT_EQ(start.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(start.readAllStandardError());
        // The first line is the program's own line, and everything after it is what Qt said.
        const QString line = said.section(QLatin1Char('\n'), 0, 0);
        const QString qtText = said.section(QLatin1Char('\n'), 1);
        EXPECT_TRUE(line.startsWith("LumenCrafter 2: no display could be opened")) << said.toStdString();
        EXPECT_TRUE(line.contains(c.said)) << said.toStdString();
        for (const QString &text : c.qtSaid)
            EXPECT_TRUE(qtText.contains(text)) << said.toStdString();
        EXPECT_TRUE(said.endsWith('\n'));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
        EXPECT_EQ(QDir(home()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
    }
}

// Where a display opens, what Qt said while the application object was made is not lost.
TEST(DisplayFailureTest, MessagesHeldWhileTheApplicationIsMadeGoOnOnceItIs)
{
    // Keeps the previous handler so it can be put back once the check is done.
    const QtMessageHandler before = qInstallMessageHandler(seeMessage);
    {
        // A lock on a path whose folder does not exist, so nothing is taken.
        const HandOverLock untaken(QStringLiteral("/nonexistent/start.lock"));
        const DisplayFailure opening(untaken);
        qCWarning(heldCategory, "made without a window manager");
        // While the DisplayFailure object is alive, the warning is held and not passed on. Leaving
        // the scope lets it go on, before "after", in the order checked below.
        EXPECT_TRUE(messagesSeen().isEmpty());
    }
    qCWarning(heldCategory, "after");
    qInstallMessageHandler(before);
    EXPECT_EQ(messagesSeen(), QStringList({"lumencrafter2.held: made without a window manager", "lumencrafter2.held: after"}));
}

// The any-file type has no extensions, and its filter is the single pattern "*".
TEST(FileTypes, AnyFileAcceptsEveryFile)
{
    const FileTypes::FileType &type = FileTypes::AnyFile();
    EXPECT_EQ(type.Name, "any file");
    EXPECT_TRUE(type.Extensions.isEmpty());
    EXPECT_EQ(type.MacType, "????");
    EXPECT_EQ(type.MacCreator, "????");
    EXPECT_EQ(type.filter(), "any file (*)");
}
