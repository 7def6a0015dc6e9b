#pragma once
// A running application in a temporary home: real windows offscreen, a Desktop that answers
// without dialogs, and a quit that only records its status. Header-only: the suites that use it
// link the GUI library.
#include "TempHome.h"

#include "app/App.h"
#include "desktop/Desktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Answers the dialogs with prepared values and records what the program asked for.
class ScriptedDesktop : public Desktop {
public:
    QStringList chosenItems;
    QStringList messages;
    QList<QUrl> openedUrls;
    QStringList asked;          // the questions, in order
    int answer = 0;             // the index of the button "pressed"
    QString openFileAnswer;     // the file chosen in a titled open dialog
    QStringList openFileTitles;

    QStringList chooseFilesAndFolders(QWidget *) override { return chosenItems; }
    QString chooseFolder(QWidget *, const QString &) override { return {}; }
    QString chooseOpenFile(QWidget *, const QString &) override { return {}; }
    QString chooseSaveFile(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<QColor> chooseColor(QWidget *, const QColor &) override { return std::nullopt; }
    void message(QWidget *, const QString &text) override { messages.append(text); }
    int ask(QWidget *, const QString &text, const QString &, const QStringList &) override
    {
        asked.append(text);
        return answer;
    }
    QString chooseOpenFileTitled(QWidget *, const QString &, const QString &title) override
    {
        openFileTitles.append(title);
        return openFileAnswer;
    }
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        return true;
    }
    bool startDetached(const QString &, const QStringList &) override { return true; }
};

// Update addresses on this machine where nothing listens: a test never reaches another address.
inline UpdatePlaces localUpdatePlaces(quint16 port = 1)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    return {QUrl(base + "LumenCrafterVersion.txt"), QUrl(base + "download/"), QUrl(base + "news/"), QUrl(base)};
}

class AppFixture : public TempHome {
protected:
    void TearDown() override
    {
        app.reset();
        drain();
        TempHome::TearDown();
    }

    // Makes the application object (a second call ends the first one) and starts it.
    App &startApp(const QStringList &documents = {})
    {
        makeApp();
        app->start(documents);
        drain(); // the windows' first move and resize events
        return *app;
    }

    App &makeApp()
    {
        app.reset();
        drain();
        app = std::make_unique<App>();
        app->updatePlaces = localUpdatePlaces();
        auto fake = std::make_unique<ScriptedDesktop>();
        desktop = fake.get();
        app->setDesktop(std::move(fake));
        quitStatus.reset();
        app->setQuitHandler([this](int status) { quitStatus = status; });
        return *app;
    }

    // Runs the event loop until the condition holds; false when it did not within the time.
    static bool runUntil(const std::function<bool()> &done, int milliseconds = 20000)
    {
        QTimer wake; // keeps the loop from blocking with nothing to do
        wake.start(20);
        const QDeadlineTimer deadline(milliseconds);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Lets pending zero-time work and deferred deletions run.
    static void drain()
    {
        for (int pass = 0; pass < 5; ++pass) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A small picture file; returns its absolute path.
    QString writePicture(const QString &relative, QSize size = {16, 12}, const char *format = "PNG")
    {
        const QString file = path(relative);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(file, format);
        return file;
    }

    std::unique_ptr<App> app;
    ScriptedDesktop *desktop = nullptr;
    std::optional<int> quitStatus;
};
