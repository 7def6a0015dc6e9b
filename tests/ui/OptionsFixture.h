#pragma once
// A fixture for the options window: its own home folder, a fresh App with a preferences store
// in that home, a desktop whose dialogs answer as the test says, and the real window, created
// offscreen through WindowOptions::create as App's accessor does.
#include "support/TempHome.h"

#include "app/App.h"
#include "prefs/plist.h"
#include "ui/controls/Desktop.h"
#include "ui/controls/EditField.h"
#include "ui/options/WindowOptions.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// Dialog answers given by the test; every call is recorded.
class FakeDesktop : public Desktop {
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
        app_->prefs = std::make_unique<plist>(configDir() + "/lumencrafter2.plist");
        auto desktop = std::make_unique<FakeDesktop>();
        desktop_ = desktop.get();
        app_->setDesktop(std::move(desktop));
        app_->ShowThumb = true;
    }

    void TearDown() override
    {
        delete window_.data();
        app_.reset();
        TempHome::TearDown();
    }

    plistDict &root() { return app_->prefs->root(); }

    // Creates the window as the accessor does and counts its preview requests from then on.
    WindowOptions &open()
    {
        previews_ = 0;
        openGatePreviews_ = 0;
        WindowOptions::create(window_);
        QObject::connect(window_, &WindowOptions::previewRequested, window_, [this] {
            ++previews_;
            if (app_->ShowThumb)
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
    FakeDesktop *desktop_ = nullptr;
    QPointer<WindowOptions> window_;
    int previews_ = 0;
    int openGatePreviews_ = 0;
};
