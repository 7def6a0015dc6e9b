// Screenshots of the presets pop-up, open over the main window, and of the Presets window, for
// looking at by eye. Disabled by default; run it under a display with
//   LC_SCREENSHOT_OUT=<folder for the PNGs> test_ui --gtest_also_run_disabled_tests --gtest_filter='*PresetsScreenshot*'
#include "support/AppFixture.h"

#include "ui/windows/WindowPresets.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

class PresetsScreenshot : public AppFixture {};

TEST_F(PresetsScreenshot, DISABLED_PopupAndPresetsWindow)
{
    const QString out = qEnvironmentVariable("LC_SCREENSHOT_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOT_OUT names the output folder";
    QDir().mkpath(out);
    const bool screen = QGuiApplication::platformName() == "xcb";
    // The screen once the window shown last is on it and the program is at rest.
    const auto shoot = [&](const QString &name, QWidget *shown) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, Waiting::Deadline));
        ASSERT_TRUE(runUntilIdle());
        if (screen)
            QProcess::execute("import", {"-window", "root", out + "/" + name});
    };

    startApp();
    app->mainWindow().setBounds({QString(), 40, 120, 500, 540});
    for (const char *name : {"Holiday", "Web small", "Archive"}) {
        app->SaveSettingsAs();
        app->presetsWindow().ListBoxPresets->ActiveCell()->setText(name);
    }
    app->presetsWindow().ListBoxPresets->setListIndex(1);
    shoot("presets-window-screen.png", &app->presetsWindow());
    EXPECT_TRUE(app->presetsWindow().grab().save(out + "/presets-window.png"));
    app->presetsWindow().PushButtonClose_Action();

    PopupMenu &popup = *app->mainWindow().PopupMenuPresets;
    popup.showPopup();
    shoot("presets-popup-screen.png", popup.view()->window());
    EXPECT_TRUE(app->mainWindow().grab().save(out + "/main-window-presets.png"));
    popup.hidePopup();
}
