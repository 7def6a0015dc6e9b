#pragma once
// A started application whose update addresses lead to a server of the test on 127.0.0.1.
// The main window's poll timer still runs but no longer ticks by itself: tests tick it.
#include "support/AppFixture.h"

#include "LocalHttpServer.h"
#include "prefs/plist.h"
#include "ui/main/WindowMain.h"
#include "update/VersionFile.h"

#include <QFile>
#include <QTimer>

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
        drain();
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

    LocalHttpServer server;
};
