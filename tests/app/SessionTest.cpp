// The program's life in a desktop session, with the real program: a second start hands its
// documents to the running one and ends, and the end of the session saves the store.
#include "JobTestSupport.h"
#include "support/AppFixture.h"

#include "app/App.h"
#include "app/SessionEnd.h"
#include "app/SingleProgram.h"
#include "platform/SpecialFolders.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

// A store that keeps the program from looking for updates on the network.
const QByteArray kQuietStore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>AutoUpdates</key>\n\t<false/>\n</dict>\n</plist>\n";

// A socket file nobody listens on, as a program that was killed leaves it.
void leaveStaleEndpoint(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SessionTest : public AppFixture {
protected:
    // The user's runtime folder, where the running program listens, inside the temporary home.
    void SetUp() override
    {
        AppFixture::SetUp();
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        QDir().mkpath(home() + "/run");
        QFile::setPermissions(home() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home() + "/run"));
    }
    void TearDown() override
    {
        if (savedRuntime_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        AppFixture::TearDown();
    }
    QByteArray savedRuntime_;

    QString prefsFile() const { return plist::PreferencesFile(); }
    bool prefsHolds(const QByteArray &text) const { return readBytes(prefsFile()).contains(text); }
    static bool finished(const QProcess &p) { return p.state() == QProcess::NotRunning; }
    static bool listening()
    {
        QLocalSocket probe;
        probe.connectToServer(SingleProgram::endpoint(SpecialFolders::Preferences()));
        return probe.waitForConnected(100);
    }
};

TEST_F(SessionTest, TheSessionsEndClosesTheProgramAndSavesTheStore)
{
    const struct {
        int signal;
        const char *name;
        bool staleEndpoint; // a crashed program's socket does not stop the start
    } cases[] = {{SIGTERM, "SIGTERM", true}, {SIGHUP, "SIGHUP", false}, {SIGINT, "SIGINT", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(".config/lumencrafter2.plist", kQuietStore);
        if (c.staleEndpoint)
            leaveStaleEndpoint(SingleProgram::endpoint(SpecialFolders::Preferences()));
        QProcess program;
        program.start(QStringLiteral(LC_PROGRAM), {});
        // The program is running once it takes connections from later starts.
        ASSERT_TRUE(runUntil([&] { return listening() || finished(program); }));
        ASSERT_FALSE(finished(program)) << program.readAllStandardError().toStdString();
        // Only the close writes the main window's place; the start-up save came before the window.
        EXPECT_FALSE(prefsHolds("<key>WindowMain</key>"));
        kill(pid_t(program.processId()), c.signal);
        ASSERT_TRUE(runUntil([&] { return finished(program); }));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(prefsHolds("<key>WindowMain</key>"));
    }
}

TEST_F(SessionTest, ASecondStartHandsItsDocumentsToTheRunningProgramAndEnds)
{
    writeFile(".config/lumencrafter2.plist", kQuietStore);
    // This test process is the running program, made as main() makes it.
    SingleProgram single(SpecialFolders::Preferences());
    ASSERT_FALSE(single.handOver({}));
    startApp();
    QObject::connect(&single, &SingleProgram::documentsReceived, app.get(), &App::openDocuments);
    ListBox &list = *app->mainWindow().ListBoxFiles;
    ASSERT_EQ(list.ListCount(), 0);

    // Converted pictures of this session, which a second program's start would clear away.
    const QString output = App::DefaultOutputFolder();
    writePicture(QDir(home()).relativeFilePath(output) + "/done1.png");
    writePicture(QDir(home()).relativeFilePath(output) + "/done2.png");
    const QStringList converted = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(converted.size(), 2);
    app->prefs->Save();
    const QByteArray storeBefore = readBytes(prefsFile());

    const QString single1 = writePicture("in/one.png");
    writePicture("in/folder/two.png");
    writePicture("in/folder/three.png");
    QProcess second;
    second.setWorkingDirectory(home() + "/in");
    second.start(QStringLiteral(LC_PROGRAM), {"one.png", home() + "/in/folder"}); // a relative name too
    ASSERT_TRUE(runUntil([&] { return finished(second); }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    ASSERT_TRUE(runUntil([&] { return list.ListCount() == 3; }));
    QStringList paths;
    for (int row = 0; row < list.ListCount(); ++row)
        paths.append(list.Cell(row, 1));
    paths.sort();
    EXPECT_EQ(paths, QStringList({home() + "/in/folder/three.png", home() + "/in/folder/two.png", single1}));
    EXPECT_EQ(QDir(output).entryList(QDir::Files), converted);
    EXPECT_EQ(readBytes(prefsFile()), storeBefore);
}

TEST_F(SessionTest, TheSessionsEndDismissesAnOpenDialogStopsTheBatchThenCloses)
{
    startApp();
    QStringList events;
    app->setQuitHandler([&](int status) { events.append(QStringLiteral("quit %1").arg(status)); });
    app->state().setBatchRunning(true); // a batch is running
    QTimer::singleShot(0, app.get(), [&] {
        QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        QTimer::singleShot(50, app.get(), [&] { app->EndSession(); });
        const int answer = box.exec();
        events.append(answer == QMessageBox::Cancel ? "dialog: Cancel" : "dialog: other");
    });
    ASSERT_TRUE(runUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, QStringList({"dialog: Cancel", "quit 0"}));
    EXPECT_FALSE(app->state().batchRunning());
    EXPECT_TRUE(prefsHolds("<key>WindowMain</key>"));
}

// A signal during a batch ends the program as Quit does, in this process with the program's own
// signal handling: no temporary file of the pictures made ahead stays in the destination.
class SessionBatchTest : public JobTest {};

TEST_F(SessionBatchTest, ASignalDuringABatchLeavesNoTemporaryFile)
{
    const struct {
        int signal;
        const char *name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startJobs();
        convertToFullSizePng();
        addRows(writePhotos("in", 16));
        SessionEnd sessionEnd; // as main() has it
        QObject::connect(&sessionEnd, &SessionEnd::requested, app.get(), &App::EndSession);
        std::shared_ptr<ExportFile> batch = startBatch();
        ASSERT_TRUE(runUntil([&] { return !temporaryFiles(outputFolder()).isEmpty(); }));
        kill(getpid(), c.signal);
        ASSERT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
        app.reset(); // main() returns
        EXPECT_TRUE(temporaryFiles(outputFolder()).isEmpty()) << temporaryFiles(outputFolder()).join(", ").toStdString();
        batch.reset();
        drain();
        EXPECT_TRUE(temporaryFiles(outputFolder()).isEmpty());
    }
}
