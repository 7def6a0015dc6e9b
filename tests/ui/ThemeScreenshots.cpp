// Pictures of the main and options windows on a light and on a dark palette, for a person to
// look at; the CTest entry ui_scale2 takes them at scale 2. Run on demand:
//   LC_SCREENSHOTS=/some/folder test_ui --gtest_also_run_disabled_tests --gtest_filter='ThemeScreenshot*'
#include "support/AppFixture.h"
#include "support/DarkPalette.h"

#include "jobs/ExportFile.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/TabPanel.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

class ThemeScreenshot : public AppFixture {
protected:
    // Main window with three rows (the second selected) and the options window's five pages.
    void take(const QString &folder, const QString &theme)
    {
        startApp();
        for (const char *name : {"beach.png", "city.png", "forest.png"})
            app->addFile(writePicture(QStringLiteral("pics/") + name, {320, 240}));
        app->mainWindow().ListBoxFiles->setListIndex(1);
        ASSERT_TRUE(runUntil([&] { return app->state().latestJob() && app->state().latestJob()->finished(); }));
        ASSERT_TRUE(runUntilIdle());
        const QString scale = QString::number(QGuiApplication::primaryScreen()->devicePixelRatio());
        const QString stem = QStringLiteral("%1/%2-x%3-").arg(folder, theme, scale);
        EXPECT_TRUE(app->mainWindow().grab().save(stem + "main.png"));
        WindowOptions &options = app->optionsWindow();
        for (int page = 0; page < 5; ++page) {
            options.TabPanelPages->setValue(page);
            ASSERT_TRUE(runUntilIdle());
            EXPECT_TRUE(options.grab().save(stem + QStringLiteral("options-%1.png").arg(page + 1)));
        }
        // Where the windows stand on the screen (the frames, in the screen's coordinates).
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        RecordProperty("screen", QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        RecordProperty("main", QStringLiteral("%1,%2 %3x%4").arg(app->mainWindow().frameGeometry().x()).arg(app->mainWindow().frameGeometry().y()).arg(app->mainWindow().frameGeometry().width()).arg(app->mainWindow().frameGeometry().height()).toStdString());
        RecordProperty("options", QStringLiteral("%1,%2 %3x%4").arg(options.frameGeometry().x()).arg(options.frameGeometry().y()).arg(options.frameGeometry().width()).arg(options.frameGeometry().height()).toStdString());
        endApp();
    }
};

TEST_F(ThemeScreenshot, DISABLED_MainAndOptionsOnLightAndDark)
{
    const QString folder = qEnvironmentVariable("LC_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    take(folder, QStringLiteral("light"));
    const DarkPaletteScope dark;
    take(folder, QStringLiteral("dark"));
}
