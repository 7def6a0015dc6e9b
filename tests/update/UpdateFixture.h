#pragma once
// A started application whose update addresses lead to a server of the test on 127.0.0.1.
// The main window's poll timer still runs but no longer ticks by itself: tests tick it.
#include "support/AppFixture.h"

#include "LocalHttpServer.h"
#include "prefs/plist.h"
#include "ui/main/WindowMain.h"
#include "update/URLAccess.h"
#include "update/VersionFile.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

class UpdateFixture : public AppFixture {
protected:
    App &startWithServer(bool autoUpdates = true)
    {
        if (!autoUpdates) {
            plist document(App::PreferencesFile());
            document.root().SetBoolean("AutoUpdates", false);
            document.Save();
        }
        makeApp();
        app->updatePlaces = localUpdatePlaces(server.port());
        app->start({});
        EXPECT_TRUE(runUntilIdle()) << "the program did not come to rest after its start";
        WindowMain &main = app->mainWindow();
        QObject::disconnect(main.TimerCheck, &QTimer::timeout, &main, nullptr);
        return *app;
    }

    static void putVersionFile(const QByteArray &bytes)
    {
        QFile file(VersionFile::path());
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static bool versionFileThere() { return QFile::exists(VersionFile::path()); }

    // Runs the event loop until every download of the program's windows has ended: the server
    // has then seen every request it is going to get. False when one went on past the deadline.
    static bool runUntilTransfersEnd()
    {
        return runUntil([] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::all_of(windows.begin(), windows.end(), [](const QWidget *window) {
                const QList<URLAccess *> transfers = window->findChildren<URLAccess *>();
                return std::all_of(transfers.begin(), transfers.end(), [](const URLAccess *transfer) { return transfer->Ended(); });
            });
        });
    }

    LocalHttpServer server;
};
