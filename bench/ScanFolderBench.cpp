// How long it takes to fill the list with many pictures while the main window is shown and
// painted, until every row is in the list and the window has stopped repainting. Runs in a
// temporary home.
//
//   bench_scan_folder --folder N      a folder of N small JPEGs added as the user adds a folder
//   bench_scan_folder --documents N   N files handed over as open-document requests, as a
//                                     second start hands its command line to the running program
//   bench_scan_folder [N]             the same as --folder N (5000 when no count is given)
//
// Prints "scan of N pictures: X ms, R rows".
#include "app/App.h"
#include "jobs/ScanFolder.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

enum class Source { Folder, Documents };

struct Arguments {
    Source source = Source::Folder;
    int count = 5000;
};

Arguments parse(const QStringList &words)
{
    Arguments arguments;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == QLatin1String("--folder") || words[i] == QLatin1String("--documents")) {
            arguments.source = words[i] == QLatin1String("--folder") ? Source::Folder : Source::Documents;
            if (i + 1 < words.size())
                arguments.count = words[++i].toInt();
        } else {
            arguments.count = words[i].toInt();
        }
    }
    return arguments;
}

// Writes `count` small JPEGs into `folder`, named in list order; returns their paths.
QStringList makePictures(const QString &folder, int count)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 48, QImage::Format_RGB32).save(&buffer, "JPEG");
    QDir().mkpath(folder);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        paths.append(QString("%1/p%2.jpg").arg(folder).arg(i, 6, 10, QChar('0')));
        QFile file(paths.last());
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg);
    }
    return paths;
}

// Notes when a widget of one window receives a paint event.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget &window) : window_(window) { qApp->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()
            && static_cast<QWidget *>(object)->window() == &window_)
            ++count_;
        return false;
    }

private:
    QWidget &window_;
    int count_ = 0;
};

// Runs the event loop until `done` holds and then until the window has gone `quiet` ms without
// painting; returns the time of the end of the last pass that finished the work or painted.
qint64 runUntilSettled(const QElapsedTimer &clock, PaintWatch &paints, const std::function<bool()> &done,
                       qint64 quiet = 200)
{
    QTimer wake; // the loop wakes up now and then while nothing else happens
    wake.start(5);
    qint64 settled = -1;
    for (;;) {
        const int before = paints.count();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const bool painted = paints.count() != before;
        if (settled < 0 ? done() : painted)
            settled = clock.elapsed();
        if (settled >= 0 && clock.elapsed() - settled >= quiet)
            return settled;
    }
}

bool scanning(const App &app) { return app.state().latestScan() && !app.state().latestScan()->finished(); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication application(argc, argv);
    const Arguments arguments = parse(QApplication::arguments());
    const QString folder = home.path() + "/Pictures/Many";
    const QStringList pictures = makePictures(folder, arguments.count);

    App app;
    app.setQuitHandler([](int) {});
    app.updatePlaces.versionFile = QUrl(QStringLiteral("http://127.0.0.1:1/LumenCrafterVersion.txt")); // no network
    app.start({});
    WindowMain &window = app.mainWindow();
    PaintWatch paints(window);
    QElapsedTimer clock;
    clock.start();
    runUntilSettled(clock, paints, [&paints] { return paints.count() > 0; }); // shown and painted once

    clock.restart();
    if (arguments.source == Source::Folder)
        app.addFile(folder);
    else
        app.openDocuments(pictures);
    const qint64 elapsed = runUntilSettled(clock, paints, [&app] { return !scanning(app); });
    QTextStream(stdout) << "scan of " << arguments.count << " pictures: " << elapsed << " ms, "
                        << window.ListBoxFiles->ListCount() << " rows\n";
    return 0;
}
