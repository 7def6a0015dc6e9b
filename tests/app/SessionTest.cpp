// The program's life in a desktop session, with the real program: a second start hands its
// documents to the running one and ends (without a display, and never as a second program when
// the running one does not answer), and the end of the session saves the store.
#include "JobTestSupport.h"
#include "support/AppFixture.h"

#include "RuntimeFolder.h"
#include "StartedProgram.h"

#include "app/App.h"
#include "app/Endpoint.h"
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

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A wait without a deadline of the test's own, for what ends by itself (ctest bounds the test).
constexpr int Forever = -1;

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
    void SetUp() override
    {
        AppFixture::SetUp();
        RuntimeFolder::use(home() + "/run");
    }
    RuntimeFolder runtime_;

    QString prefsFile() const { return plist::PreferencesFile(); }
    bool prefsHolds(const QByteArray &text) const { return readBytes(prefsFile()).contains(text); }
    static bool finished(const QProcess &p) { return p.state() == QProcess::NotRunning; }
    static QString endpoint() { return Endpoint::locate(SpecialFolders::Preferences()).path; }
    static bool listening()
    {
        QLocalSocket probe;
        probe.connectToServer(endpoint());
        return probe.waitForConnected(100);
    }
    // Starts the program as the desktop would, in `folder`.
    static std::unique_ptr<QProcess> launch(const QStringList &arguments, const QString &folder = {})
    {
        auto program = std::make_unique<QProcess>();
        program->setWorkingDirectory(folder);
        program->start(QStringLiteral(LC_PROGRAM), arguments);
        return program;
    }
    // Starts the program in `environment`; as `user` when one is given (the test runs as root),
    // then the copy at `program` that the user can run.
    static std::unique_ptr<QProcess> launchIn(const QProcessEnvironment &environment, const QStringList &arguments,
                                              std::optional<uid_t> user = std::nullopt,
                                              const QString &program = QStringLiteral(LC_PROGRAM))
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        if (user) {
            process->setChildProcessModifier([id = *user] {
                if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
                    _exit(99);
            });
        }
        process->start(program, arguments);
        return process;
    }
    // Whether a program holds its start lock in `folder` (it does from its first step to its end).
    static bool holdsStartLock(const QString &folder)
    {
        return !QDir(folder).entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
    }
    // A program that holds its start lock in `folder` takes a later start's documents and answers:
    // the later start ends with status 0 and says nothing.
    static void expectHandOver(const QProcessEnvironment &environment, const QString &folder, QProcess &first,
                               std::optional<uid_t> user = std::nullopt, const QString &program = QStringLiteral(LC_PROGRAM))
    {
        ASSERT_TRUE(runUntil([&] { return holdsStartLock(folder) || finished(first); }));
        ASSERT_FALSE(finished(first)) << first.readAllStandardError().toStdString();
        const std::unique_ptr<QProcess> later = launchIn(environment, {QStringLiteral("/tmp/picture.png")}, user, program);
        ASSERT_TRUE(runUntil([&] { return finished(*later); }, Forever));
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_EQ(later->readAllStandardError(), QByteArray());
    }
    // The first program, done with its start once it has answered a later start from its event loop.
    std::unique_ptr<QProcess> launchFirst()
    {
        auto program = launch({});
        EXPECT_TRUE(runUntil([&] { return listening() || finished(*program); }, 30000));
        EXPECT_FALSE(finished(*program)) << program->readAllStandardError().toStdString();
        const std::unique_ptr<QProcess> later = launch({});
        EXPECT_TRUE(runUntil([&] { return finished(*later); }, 30000));
        EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
        return program;
    }
    static void endProgram(QProcess &program)
    {
        ASSERT_TRUE(StartedProgram::signal(program, SIGCONT)) << "the program is not running";
        ASSERT_TRUE(StartedProgram::signal(program, SIGTERM));
        ASSERT_TRUE(runUntil([&] { return finished(program); }, 30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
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
            leaveStaleEndpoint(endpoint());
        QProcess program;
        program.start(QStringLiteral(LC_PROGRAM), {});
        // The program is running once it takes connections from later starts.
        ASSERT_TRUE(runUntil([&] { return listening() || finished(program); }));
        ASSERT_FALSE(finished(program)) << program.readAllStandardError().toStdString();
        // Only the close writes the main window's place; the start-up save came before the window.
        EXPECT_FALSE(prefsHolds("<key>WindowMain</key>"));
        ASSERT_TRUE(StartedProgram::signal(program, c.signal));
        ASSERT_TRUE(runUntil([&] { return finished(program); }));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(prefsHolds("<key>WindowMain</key>"));
    }
}

TEST_F(SessionTest, ASecondStartWithoutADisplayHandsItsDocumentsToTheRunningProgramAndEnds)
{
    writeFile(".config/lumencrafter2.plist", kQuietStore);
    // This test process is the running program, made as main() makes it.
    SingleProgram single;
    ASSERT_TRUE(single.listen(endpoint())) << single.errorString().toStdString();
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
    // From a terminal with no display (ssh), with Qt's own options among the documents.
    QProcessEnvironment terminal = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        terminal.remove(QString::fromLatin1(name));
    QProcess second;
    second.setProcessEnvironment(terminal);
    second.setWorkingDirectory(home() + "/in");
    second.start(QStringLiteral(LC_PROGRAM),
                 {"-platform", "xcb", "one.png", "--style=Fusion", home() + "/in/folder", "-reverse"}); // a relative name too
    ASSERT_TRUE(runUntil([&] { return finished(second); }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardError(), QByteArray());

    ASSERT_TRUE(runUntil([&] { return list.ListCount() == 3; }));
    QStringList paths;
    for (int row = 0; row < list.ListCount(); ++row)
        paths.append(list.Cell(row, 1));
    paths.sort();
    EXPECT_EQ(paths, QStringList({home() + "/in/folder/three.png", home() + "/in/folder/two.png", single1}));
    EXPECT_EQ(QDir(output).entryList(QDir::Files), converted);
    EXPECT_EQ(readBytes(prefsFile()), storeBefore);
}

// The first program is stopped (under a debugger, frozen): later starts wait out the answer, say
// so and end with status 1, as neither a hand-over nor a second program.
TEST_F(SessionTest, AStartWhoseRunningProgramDoesNotAnswerEndsWithStatus1AndChangesNothing)
{
    writeFile(".config/lumencrafter2.plist", kQuietStore);
    const std::unique_ptr<QProcess> first = launchFirst();
    ASSERT_FALSE(finished(*first));
    const QString output = App::DefaultOutputFolder();
    writePicture(QDir(home()).relativeFilePath(output) + "/done.png");
    const QByteArray storeBefore = readBytes(prefsFile());
    ASSERT_TRUE(StartedProgram::signal(*first, SIGSTOP));

    // One message that fits the socket's buffer, and one far larger, whose sending cannot end.
    QStringList many;
    for (int i = 0; i < 4000; ++i)
        many.append(home() + QStringLiteral("/in/a-rather-long-name-of-a-picture-among-many-others-%1.png").arg(i, 6, 10, QLatin1Char('0')));
    const std::unique_ptr<QProcess> starts[] = {launch({writePicture("in/one.png")}), launch(many)};
    // Each start ends by itself once its own wait is over, however loaded the machine: waited for
    // without a margin of the test's own.
    ASSERT_TRUE(runUntil([&] { return finished(*starts[0]) && finished(*starts[1]); }, Forever));
    for (const auto &start : starts) {
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start->exitCode(), 1);
        const QList<QByteArray> lines = start->readAllStandardError().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains("the running program did not answer")) << lines[0].toStdString();
    }
    EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList({"done.png"}));
    EXPECT_EQ(readBytes(prefsFile()), storeBefore);

    // Once it runs again it drops the connections whose senders have gone, and takes new ones.
    ASSERT_TRUE(StartedProgram::signal(*first, SIGCONT));
    const std::unique_ptr<QProcess> later = launch({home() + "/in/one.png"});
    ASSERT_TRUE(runUntil([&] { return finished(*later); }, Forever));
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
    endProgram(*first);
}

TEST_F(SessionTest, OfStartsAtTheSameMomentOneBecomesTheProgramAndTheOthersHandOver)
{
    writeFile(".config/lumencrafter2.plist", kQuietStore);
    const QString picture = writePicture("in/one.png");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(launch({picture}));
    const auto count = [&](auto predicate) { return std::count_if(starts.begin(), starts.end(), [&](auto &p) { return predicate(*p); }); };
    ASSERT_TRUE(runUntil([&] { return count([](const QProcess &p) { return finished(p); }) == 3 && listening(); }, 30000));
    EXPECT_EQ(count([](const QProcess &p) { return finished(p) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0; }), 3);
    for (auto &start : starts)
        if (!finished(*start))
            endProgram(*start);
}

// Without a private folder for the socket the start says so and ends: a program it started could
// empty an output folder that another copy is writing into.
TEST_F(SessionTest, AStartWithoutAPrivateFolderForItsSocketEndsAndChangesNothing)
{
    const struct {
        const char *name;
        bool runtimeSet; // no runtime folder: no session of the user's has begun on this machine
        uid_t folderOwner;
        QFile::Permissions folderMode;
    } cases[] = {
        {"made first by another user", false, 65534, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"open to others", false, geteuid(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther | QFile::ExeOther},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderOwner != geteuid() && geteuid() != 0) {
            std::cout << "skipped (not root): " << c.name << std::endl;
            continue;
        }
        RuntimeFolder::useNone(home() + "/none");
        const QString folder = configDir() + "/lumencrafter2-run-" + QString::number(geteuid());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, c.folderMode);
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), c.folderOwner, -1), 0);
        const QString output = App::DefaultOutputFolder();
        writePicture(QDir(home()).relativeFilePath(output) + "/done.png");

        const std::unique_ptr<QProcess> start = launch({writePicture("in/one.png")});
        ASSERT_TRUE(runUntil([&] { return finished(*start); }, 30000));
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start->exitCode(), 1);
        const QByteArray message = start->readAllStandardError().trimmed();
        EXPECT_FALSE(message.contains('\n')) << message.toStdString();
        EXPECT_TRUE(message.contains(QFile::encodeName(folder))) << message.toStdString();
        EXPECT_EQ(QDir(output).entryList(QDir::Files), QStringList({"done.png"}));
        EXPECT_FALSE(QFile::exists(prefsFile())); // a program would have saved the store at once
    }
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

// Without a runtime folder the socket lies in the preferences folder's private folder, whose path
// grows with the home: a home of 51 characters used to end with "too long a path for a socket; not
// started", and one of 50 passed that check but not Qt's ("Name error"). Both ends reach the socket
// through the folder held open, so a home of any length starts and takes later starts' documents.
TEST_F(SessionTest, AHomeOfAnyLengthStartsAndTakesALaterStartsDocuments)
{
    RuntimeFolder::useNone(home() + "/none");
    for (const int length : {40, 50, 51, 120, 200}) {
        SCOPED_TRACE(length);
        QString user = home() + QStringLiteral("/%1-").arg(length);
        ASSERT_LE(user.size(), length);
        user += QString(length - user.size(), QLatin1Char('h'));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", user);
        environment.insert("XDG_CONFIG_HOME", user + "/.config");
        writeFile(QDir(home()).relativeFilePath(user) + "/.config/lumencrafter2.plist", kQuietStore);
        const QString folder = Endpoint::privateFolder(user + "/.config");

        const std::unique_ptr<QProcess> first = launchIn(environment, {});
        ASSERT_NO_FATAL_FAILURE(expectHandOver(environment, folder, *first));
        endProgram(*first);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
    }
}

// Where the user has no runtime folder (containers, some ssh and su set-ups, systems without
// systemd), a start as root with the user's home (sudo -E), even one that ended for lack of a
// display, left the private folder root's, and every later start of the user ended with status 1
// ("belongs to user 0"). Root's private folder is its own now, and what root saved is the user's.
// The user runs a copy of the program in the home: the build may lie where the user cannot enter.
TEST_F(SessionTest, AStartAsRootWithTheUsersHomeLeavesTheUserFreeToStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can start the program as another user";
    constexpr uid_t kUser = 65534;
    ASSERT_EQ(lchown(QFile::encodeName(home()).constData(), kUser, kUser), 0);
    QString why;
    const QString usersProgram = StartedProgram::copyFor(kUser, QStringLiteral(LC_PROGRAM), home() + "/bin", why);
    if (usersProgram.isEmpty())
        GTEST_SKIP() << why.toStdString();
    RuntimeFolder::useNone(home() + "/none");
    writeFile(".config/lumencrafter2.plist", kQuietStore);
    for (const QString &own : {home(), configDir(), prefsFile(), picturesDir(), desktopDir()})
        ASSERT_EQ(lchown(QFile::encodeName(own).constData(), kUser, kUser), 0);
    QProcessEnvironment usersSession = QProcessEnvironment::systemEnvironment();
    // The offscreen screen's settings file of the tests lies in the checkout: the user's start has
    // the default screen.
    usersSession.insert("QT_QPA_PLATFORM", "offscreen");
    QProcessEnvironment noDisplay = usersSession;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));

    const std::unique_ptr<QProcess> rootWithoutDisplay = launchIn(noDisplay, {});
    ASSERT_TRUE(runUntil([&] { return finished(*rootWithoutDisplay); }));
    EXPECT_EQ(rootWithoutDisplay->exitCode(), 1);
    const std::unique_ptr<QProcess> rootWithDisplay = launchIn(usersSession, {});
    ASSERT_NO_FATAL_FAILURE(expectHandOver(usersSession, configDir() + "/lumencrafter2-run-0", *rootWithDisplay));
    endProgram(*rootWithDisplay);

    const std::unique_ptr<QProcess> usersStart = launchIn(usersSession, {}, kUser, usersProgram);
    ASSERT_NO_FATAL_FAILURE(expectHandOver(usersSession, configDir() + QStringLiteral("/lumencrafter2-run-%1").arg(kUser),
                                           *usersStart, kUser, usersProgram));
    endProgram(*usersStart);
    EXPECT_TRUE(prefsHolds("<key>WindowMain</key>"));
    EXPECT_EQ(QFileInfo(prefsFile()).ownerId(), kUser);
    EXPECT_EQ(QFileInfo(configDir() + "/lumencrafter2-run-0").ownerId(), 0u);
}
