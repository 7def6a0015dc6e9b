// The focus after a prompt or the update window closes: back on the window the user came from,
// whichever the window manager would pick (openbox skips the options palette, a utility window).
#include "support/AppFixture.h"

#include "desktop/Desktop.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowUpdate.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

class ReturnFocusTest : public AppFixture {
protected:
    // Brings the window in front, as a click on it would.
    static void activate(QWidget &window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, Waiting::Deadline));
    }

    static std::string nameOf(const QWidget *window) { return window ? window->objectName().toStdString() : "none"; }
};

// The desktop's own prompts, cancelled as soon as they show: each gives the focus back to the
// window that was active when it opened, the palette included.
TEST_F(ReturnFocusTest, APromptGivesTheFocusBackToTheWindowItWasOpenedFrom)
{
    startApp();
    WindowOptions &options = app->optionsWindow();
    Desktop desktop; // the real dialogs
    QTimer cancel;   // cancels a prompt once it shows
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto *prompt = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            prompt->reject();
    });
    cancel.start(10);
    const struct {
        const char *name;
        std::function<void(QWidget *)> prompt;
    } prompts[] = {
        {"colour", [&](QWidget *parent) { desktop.chooseColorPrompted(parent, Qt::black, "Select your favorite color"); }},
        {"picture", [&](QWidget *parent) { desktop.chooseOpenFileTitled(parent, home(), "Select a picture"); }},
        {"folder", [&](QWidget *parent) { desktop.chooseFolder(parent, home()); }},
        {"message", [&](QWidget *parent) { desktop.message(parent, "No picture is available!"); }},
    };
    for (QWidget *from : {static_cast<QWidget *>(&options), static_cast<QWidget *>(&app->mainWindow())}) {
        for (const auto &p : prompts) {
            SCOPED_TRACE(std::string(p.name) + " from " + nameOf(from));
            activate(*from);
            p.prompt(from);
            EXPECT_TRUE(runUntil([&] { return QApplication::activeWindow() == from; })) << nameOf(QApplication::activeWindow());
        }
    }
}

// The update window, opened by the command (blocking the main window) or by the start-up check
// (by itself), gives the focus back to the window that was active when it was made; the palette
// it hid comes back.
TEST_F(ReturnFocusTest, TheUpdateWindowGivesTheFocusBackToTheWindowItWasOpenedFrom)
{
    startApp();
    WindowOptions &options = app->optionsWindow();
    const struct {
        const char *name;
        void (WindowUpdate::*show)();
    } ways[] = {{"the command", &WindowUpdate::ShowWithin}, {"the start-up check", &WindowUpdate::Show}};
    for (QWidget *from : {static_cast<QWidget *>(&options), static_cast<QWidget *>(&app->mainWindow())}) {
        for (const auto &way : ways) {
            SCOPED_TRACE(std::string(way.name) + " from " + nameOf(from));
            options.showPalette();
            activate(*from);
            WindowUpdate &update = app->updateWindow();
            (update.*way.show)();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&update, Waiting::Deadline));
            EXPECT_FALSE(options.isVisible());
            update.PushButtonClose->click();
            EXPECT_TRUE(options.isVisible());
            EXPECT_TRUE(runUntil([&] { return QApplication::activeWindow() == from; })) << nameOf(QApplication::activeWindow());
            drain();
        }
    }
}
