// How long a folder scan takes to add a large folder of pictures to the list, with the window
// drawn on every pass. Usage: bench_scan_folder [count=5000]. Runs in a temporary home.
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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication application(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 48, QImage::Format_RGB32).save(&buffer, "JPEG");
    const QString folder = home.path() + "/Pictures/Many";
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QString("%1/p%2.jpg").arg(folder).arg(i, 6, 10, QChar('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write(jpeg);
    }

    App app;
    app.setQuitHandler([](int) {});
    app.updatePlaces.versionFile = QUrl(QStringLiteral("http://127.0.0.1:1/LumenCrafterVersion.txt")); // no network
    app.start({});
    QElapsedTimer clock;
    clock.start();
    app.addFile(folder);
    const std::shared_ptr<ScanFolder> scan = app.state().latestScan();
    while (!scan->finished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QTextStream(stdout) << "scan of " << count << " pictures: " << clock.elapsed() << " ms, "
                        << app.mainWindow().ListBoxFiles->ListCount() << " rows\n";
    return 0;
}
