// LumenCrafter 2: program entry. The files and folders named on the command line are the
// documents the desktop asks the program to open; when the program already runs for this user
// and preferences folder on this machine, they go to it and this start ends at once, without
// needing a display. The program holds the start lock from here to its end, and stops listening
// for later starts as soon as it quits, so that a start meeting it then waits for it to end.
// Quitting saves the preferences first; work still running then (a picture's decode, which Qt's
// reader cannot stop, a page, a file write) is not waited for: the program ends at once. A signal
// the event loop does not take up in time (its thread is stuck) ends the program at once too.
#include "app/App.h"
#include "app/Application.h"
#include "app/DisplayFailure.h"
#include "app/HandOver.h"
#include "app/ProgramArguments.h"
#include "app/SessionEnd.h"
#include "app/SingleProgram.h"
#include "jobs/Pools.h"
#include "platform/SpecialFolders.h"

#include <QIcon>
#include <QStringList>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList documents = ProgramArguments::documents(argc, argv);
    HandOver handOver = HandOver::offer(SpecialFolders::Preferences(), documents);
    if (handOver.outcome == HandOver::Outcome::Taken)
        return 0;
    if (handOver.outcome == HandOver::Outcome::Failed)
        return fail(handOver.message);

    const auto application = [&] {
        const DisplayFailure noDisplay(*handOver.startLock);
        return std::make_unique<Application>(argc, argv);
    }();
    // From here on a signal goes to the event loop instead of killing, and ends the program at
    // once when the loop does not take it up in time.
    SessionEnd sessionEnd;
    HandOverLock *startLock = &*handOver.startLock;
    sessionEnd.setEndAtOnce([startLock] { startLock->release(); });
    // Qt's painting splits its work over Qt's own pool and waits for it: its threads start now,
    // while the limits leave room for them.
    Jobs::startThreads(*QThreadPool::globalInstance());
    SingleProgram single;
    if (!single.listen(handOver.endpoint))
        return fail(QStringLiteral("LumenCrafter 2: cannot listen at %1: %2; not started")
                        .arg(handOver.endpoint, single.errorString()));

    QApplication::setApplicationName(QStringLiteral("LumenCrafter 2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumencrafter2.png")));
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window quits, by itself

    App app;
    sessionEnd.setEndAtOnce([abandon = app.abandoning(), startLock] {
        abandon();
        startLock->release();
    });
    QObject::connect(&single, &SingleProgram::documentsReceived, &app, &App::openDocuments);
    // The end of the session and Quit stop the hand-over first.
    QObject::connect(&sessionEnd, &SessionEnd::requested, &single, &SingleProgram::close);
    QObject::connect(&sessionEnd, &SessionEnd::requested, &app, &App::EndSession);
    app.setQuitHandler([&single](int status) {
        single.close();
        QCoreApplication::exit(status);
    });
    app.start(documents);
    const int status = QApplication::exec();
    if (!app.workRuns())
        return status; // Qt's own end, which hands the clipboard over, waits for nothing
    // Every pool's end, and App's, would wait for work whose result nobody will use.
    std::fflush(nullptr);
    sessionEnd.endAtOnce(status);
}
