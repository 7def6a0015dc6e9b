// A screenshot of the main window with photos in the list and a preview larger than the canvas,
// for looking at by eye. Disabled by default; run it under a display with
//   LC_SCREENSHOT_PHOTOS=<folder of photos> LC_SCREENSHOT_OUT=<folder for the PNGs>
//   test_ui --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "support/AppFixture.h"

#include "jobs/ScanFolder.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>

class MainWindowScreenshot : public AppFixture {};

TEST_F(MainWindowScreenshot, DISABLED_WithPhotosAndALargePreview)
{
    const QString photos = qEnvironmentVariable("LC_SCREENSHOT_PHOTOS");
    const QString out = qEnvironmentVariable("LC_SCREENSHOT_OUT");
    if (photos.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOT_PHOTOS and LC_SCREENSHOT_OUT name the photos and the output folder";
    QDir().mkpath(out);

    startApp();
    app->mainWindow().setBounds({QString(), 40, 120, 500, 540});
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(app->mainWindow().grab().save(out + "/main-window-empty.png"));

    app->Event_OpenDocument(photos);
    ASSERT_TRUE(runUntil([&] { return app->state().latestScan() && app->state().latestScan()->finished(); }));
    WindowMain &w = app->mainWindow();
    w.setBounds({QString(), 40, 120, 560, 600});
    ListBox &list = *w.ListBoxFiles;
    ASSERT_GT(list.ListCount(), 1);

    // The preview as the pipeline will hand it over: here the photo itself, unscaled.
    app->state().setShowsPreview(false);
    list.setListIndex(1);
    app->CheckItems();
    w.ShowCanvas(QImage(list.Cell(1, 1)));
    w.ScrollBarH->setValue(420);
    w.ScrollBarV->setValue(300);
    ASSERT_TRUE(runUntilIdle());

    EXPECT_TRUE(w.grab().save(out + "/main-window.png"));
    EXPECT_TRUE(app->optionsWindow().grab().save(out + "/options-window.png"));
    if (QGuiApplication::platformName() == "xcb")
        QProcess::execute("import", {"-window", "root", out + "/screen.png"});
}
