#pragma once
// A running application in a temporary home: real windows offscreen, a Desktop that answers
// without dialogs, and a quit that only records its status. Header-only: the suites that use it
// link the GUI library.
#include "TempHome.h"
#include "Waiting.h"

#include "app/App.h"
#include "desktop/Desktop.h"

#include <QImage>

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
    int colorPrompts = 0;       // the colour prompts asked for, each cancelled
    std::optional<QColor> chooseColor(QWidget *, const QColor &) override { return std::nullopt; }
    std::optional<QColor> chooseColorPrompted(QWidget *, const QColor &, const QString &) override
    {
        ++colorPrompts;
        return std::nullopt;
    }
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
        endApp();
        TempHome::TearDown();
    }

    // Makes the application object (a second call ends the first one), starts it and waits
    // until it is at rest: the windows' first move and resize handled (which dock the options
    // window and ask for a preview) and the previews that start-up asked for ended.
    App &startApp(const QStringList &documents = {})
    {
        makeApp();
        app->start(documents);
        EXPECT_TRUE(runUntilIdle()) << "the program did not come to rest after its start";
        return *app;
    }

    App &makeApp()
    {
        endApp();
        app = std::make_unique<App>();
        app->updatePlaces = localUpdatePlaces();
        auto fake = std::make_unique<ScriptedDesktop>();
        desktop = fake.get();
        app->setDesktop(std::move(fake));
        quitStatus.reset();
        app->setQuitHandler([this](int status) { quitStatus = status; });
        return *app;
    }

    // Ends the application and waits until the jobs it leaves have ended.
    void endApp() { EXPECT_TRUE(Waiting::end(app)) << "the jobs of the ended program did not end"; }

    // Runs the event loop until the condition holds; false when it did not within the time.
    static bool runUntil(const std::function<bool()> &done, int milliseconds = Waiting::Deadline)
    {
        return Waiting::until(done, milliseconds);
    }

    // Runs the event loop until the program is at rest (see Waiting::untilIdle); false when it
    // did not come to rest within the deadline.
    bool runUntilIdle() const { return Waiting::untilIdle(app.get()); }

    // runUntilIdle for a test that goes on only once the program is at rest.
    void drain() const { EXPECT_TRUE(runUntilIdle()) << "the program did not come to rest"; }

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
