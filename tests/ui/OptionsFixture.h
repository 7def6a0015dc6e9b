#pragma once
// A fixture for the options window: its own home folder, a started App with its preferences
// store in that home and its main window, a desktop whose dialogs answer as the test says, and
// the real options window from App's accessor, offscreen. Keys a test stores before open()
// are what the window restores.
#include "support/TempHome.h"
#include "support/Waiting.h"

#include "app/App.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/EditField.h"
#include "ui/options/WindowOptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QPointer>

#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// Dialog answers given by the test; every call is recorded.
class OptionsDesktop : public Desktop {
public:
    QString folderAnswer;                   // empty: cancelled
    QString fileAnswer;                     // empty: cancelled
    std::optional<QColor> colorAnswer;      // none: cancelled
    QStringList opened;                     // URLs handed to openUrl
    QStringList titles;                     // titles and prompts the dialogs were given
    QColor pickerStart;

    QString chooseFolder(QWidget *, const QString &) override { return folderAnswer; }
    QString chooseOpenFileTitled(QWidget *, const QString &, const QString &title) override
    {
        titles.append(title);
        return fileAnswer;
    }
    std::optional<QColor> chooseColorPrompted(QWidget *, const QColor &initial, const QString &prompt) override
    {
        titles.append(prompt);
        pickerStart = initial;
        return colorAnswer;
    }
    bool openUrl(const QUrl &url) override
    {
        opened.append(url.toString());
        return true;
    }
};

class OptionsTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        app_ = std::make_unique<App>();
        // Nothing listens there: the start-up download fails at once, on this machine.
        app_->updatePlaces.versionFile = QUrl(QStringLiteral("http://127.0.0.1:1/LumenCrafterVersion.txt"));
        auto desktop = std::make_unique<OptionsDesktop>();
        desktop_ = desktop.get();
        app_->setDesktop(std::move(desktop));
        app_->setQuitHandler([](int) {});
        app_->Event_Open(); // the preferences store, the preview gate
        // The main window applies the stored preset (the built-in values on a first start) to
        // an options window of its own. These tests are about the options window's own
        // creation: that window goes, and the store is read again as start-up left it.
        app_->mainWindow();
        // Its first move and resize, which dock the options window and ask for a preview, and
        // the previews that the window's creation asked for.
        ASSERT_TRUE(runUntilIdle()) << "the program did not come to rest after its start";
        if (app_->hasOptionsWindow())
            app_->optionsWindow().close();
        ASSERT_TRUE(runUntilIdle());
        app_->Event_Open();
    }

    void TearDown() override
    {
        endApp();
        TempHome::TearDown();
    }

    // Ends the application and waits until the jobs it leaves have ended.
    void endApp() { EXPECT_TRUE(Waiting::end(app_)) << "the jobs of the ended program did not end"; }

    // A fresh, empty preferences store in place of the current one.
    void freshStore(const QString &name)
    {
        QFile::remove(configDir() + "/" + name);
        app_->prefs = std::make_unique<plist>(configDir() + "/" + name);
    }

    plistDict &root() { return app_->prefs->root(); }

    // The options window from App's accessor (made with the main window when there is none
    // yet); counts its preview requests from then on.
    WindowOptions &open()
    {
        previews_ = 0;
        openGatePreviews_ = 0;
        app_->mainWindow();
        window_ = &app_->optionsWindow();
        QObject::connect(window_, &WindowOptions::previewRequested, window_, [this] {
            ++previews_;
            if (app_->state().showsPreview())
                ++openGatePreviews_;
        });
        return *window_;
    }

    // Closes the window as Ctrl+W does and lets the deferred delete run.
    void closeWindow()
    {
        window_->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the event loop until the condition holds; false when it did not within the time.
    static bool runUntil(const std::function<bool()> &done, int milliseconds = Waiting::Deadline)
    {
        return Waiting::until(done, milliseconds);
    }

    // Runs the event loop until the program is at rest (see Waiting::untilIdle); false when it
    // did not come to rest within the deadline.
    bool runUntilIdle() const { return Waiting::untilIdle(app_.get()); }

    // runUntilIdle for a test that goes on only once the program is at rest.
    void drain() const { EXPECT_TRUE(runUntilIdle()) << "the program did not come to rest"; }

    void resetCounts()
    {
        previews_ = 0;
        openGatePreviews_ = 0;
    }

    // Leaving a field: the focus-out its handlers see.
    static void leave(EditField *field)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &event);
    }

    std::unique_ptr<App> app_;
    OptionsDesktop *desktop_ = nullptr;
    QPointer<WindowOptions> window_;
    int previews_ = 0;
    int openGatePreviews_ = 0;
};
