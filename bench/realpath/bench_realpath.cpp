// The real path of a batch, as a user runs it: the program's windows (offscreen unless a
// platform is named), the application object started as the program starts it with the files
// and folders as open-document requests, Batch Convert pressed on the main window's toolbar once
// the list is filled, and the run over when the program quits after the batch's end steps.
// With a single row (one PDF document) the toolbar saves only the previewed page, so a user
// converting all its pages chooses the File menu's Batch Convert, which always starts the batch
// job: the driver then triggers that menu entry.
//
//   lc_bench_realpath <file or folder>...
//
// The options are those of the preferences file in $XDG_CONFIG_HOME, which the caller writes
// beforehand (with QuitWhenDone set, so that the program ends by itself, and ShowWhenDone
// cleared, so that no file manager opens). LC_BENCH_QUIT_AFTER_MS chooses the File menu's Quit
// that many milliseconds after the start. Exits with the program's status, or 2 when the list
// stays empty. Prints on stderr when the list was filled, the program quit and its objects were gone.
#include "app/App.h"
#include "app/Application.h"
#include "app/MenuBar1.h"
#include "app/SessionEnd.h"
#include "jobs/Pools.h"
#include "jobs/ScanFolder.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Whether the folder scans started by the open requests are still adding rows.
bool scanning(const App &app) { return app.state().latestScan() && !app.state().latestScan()->finished(); }

// Presses Batch Convert once the list is complete; polls between turns of the event loop, as a
// user waits for the item counter to stop.
void pressConvertWhenFilled(App &app, const QElapsedTimer &clock)
{
    auto *poll = new QTimer(&app);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, &app, [&app, &clock, poll] {
        if (scanning(app))
            return;
        poll->stop();
        poll->deleteLater();
        std::fprintf(stderr, "lc_bench_realpath: list filled after %lld ms\n", clock.elapsed());
        QAction &convert = *app.mainWindow().ToolbarItemConvert;
        const int rows = app.mainWindow().ListBoxFiles->ListCount();
        if (rows == 0 || !convert.isEnabled()) {
            std::fprintf(stderr, "lc_bench_realpath: no pictures in the list\n");
            app.Quit(2);
        } else if (rows == 1) {
            QAction *menuConvert = app.MenuBar1().item(QStringLiteral("FileConvert"));
            if (!menuConvert) {
                std::fprintf(stderr, "lc_bench_realpath: no Batch Convert in the File menu\n");
                app.Quit(2);
                return;
            }
            menuConvert->trigger();
        } else {
            convert.trigger();
        }
    });
    poll->start();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program's entry point sets itself up.
    Application application(argc, argv);
    Jobs::startThreads(*QThreadPool::globalInstance());
    QApplication::setApplicationName(QStringLiteral("LumenCrafter 2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumencrafter2.png")));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList documents = QApplication::arguments().mid(1);
    if (documents.isEmpty()) {
        std::fprintf(stderr, "usage: lc_bench_realpath <file or folder>...\n");
        return 2;
    }
    int status = 0;
    {
        SessionEnd sessionEnd; // SIGTERM, SIGHUP and SIGINT end the run as they end the program
        App app;
        QObject::connect(&sessionEnd, &SessionEnd::requested, &app, &App::EndSession);
        app.start(documents);
        pressConvertWhenFilled(app, clock);
        // The File menu's Quit that far into the run, for the time the end takes (bench/bombs).
        if (const int quitAfter = qEnvironmentVariableIntValue("LC_BENCH_QUIT_AFTER_MS"); quitAfter > 0)
            QTimer::singleShot(quitAfter, &app, [&app] { app.MenuBar1().item(QStringLiteral("FileQuit"))->trigger(); });
        status = QApplication::exec();
        std::fprintf(stderr, "lc_bench_realpath: quit after %lld ms\n", clock.elapsed());
        if (app.workRuns()) { // as the program ends: work nobody will use is not waited for
            app.abandonWork();
            std::fprintf(stderr, "lc_bench_realpath: ended at once after %lld ms\n", clock.elapsed());
            std::fflush(nullptr);
            _exit(status);
        }
    }
    std::fprintf(stderr, "lc_bench_realpath: ended after %lld ms\n", clock.elapsed());
    return status;
}
