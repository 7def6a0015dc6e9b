// On demand: Ctrl+A and then BackSpace a moment later, typed by xdotool into the main window of a
// program on a real X display, as a user types them; prints the rows each delay leaves of the list
// (every row should go). Needs xdotool and an X server with no other client taking the keys:
//   DISPLAY=:N QT_QPA_PLATFORM=xcb LC_MEASURE_ROWS=500 LC_MEASURE_TRIES=3 LC_MEASURE_SECONDS=120 \
//   test_ui --gtest_also_run_disabled_tests --gtest_filter='*SelectAllThenBackSpace*'
#include "support/AppFixture.h"

#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

class SelectRemoveMeasure : public AppFixture {};

TEST_F(SelectRemoveMeasure, DISABLED_SelectAllThenBackSpaceTypedByXdotool)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs QT_QPA_PLATFORM=xcb on an X display and xdotool";
    const int rows = qEnvironmentVariableIsSet("LC_MEASURE_ROWS") ? qEnvironmentVariableIntValue("LC_MEASURE_ROWS") : 500;
    const int tries = qEnvironmentVariableIsSet("LC_MEASURE_TRIES") ? qEnvironmentVariableIntValue("LC_MEASURE_TRIES") : 3;
    const int seconds = qEnvironmentVariableIsSet("LC_MEASURE_SECONDS") ? qEnvironmentVariableIntValue("LC_MEASURE_SECONDS") : 120;
    QStringList paths;
    for (int i = 0; i < rows; ++i)
        paths << writePicture(QString("many/p%1.png").arg(i), {2, 2});

    for (const char *delay : {"0", "0.1", "0.3", "1"}) {
        QStringList left;
        for (int attempt = 0; attempt < tries; ++attempt) {
            startApp();
            for (const QString &path : paths)
                app->addFile(path);
            drain();
            WindowMain &window = app->mainWindow();
            ListBox &list = *window.ListBoxFiles;
            list.setListIndex(0);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(runUntil([&] { return window.isActiveWindow(); }));
            list.setFocus();
            drain();

            QStringList keys{"key", "ctrl+a"};
            if (QByteArray(delay) != "0")
                keys << "sleep" << delay;
            keys << "key" << "BackSpace";
            QProcess xdotool;
            QElapsedTimer took;
            took.start();
            xdotool.start("xdotool", keys);
            ASSERT_TRUE(runUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
            ASSERT_TRUE(runUntil([&] { return !app->inputHold().holding() && !window.keyDeleteRunning() && app->state().showsPreview(); }, seconds * 1000))
                << "the commands had not ended after " << seconds << " s";
            left << QString("%1 (%2 ms)").arg(list.ListCount()).arg(took.elapsed());
            endApp();
        }
        std::printf("%d rows, BackSpace %s s after Ctrl+A%s: rows left %s\n", rows, delay,
                    QAccessible::isActive() ? ", accessibility bridge on" : "", qPrintable(left.join(", ")));
        std::fflush(stdout);
    }
}
