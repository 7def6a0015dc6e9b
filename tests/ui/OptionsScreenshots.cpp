// Pictures of the five pages for a person to look at. Run on demand:
//   LC_SCREENSHOTS=/some/folder test_ui --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "OptionsFixture.h"

#include "ui/controls/PopupMenu.h"
#include "ui/controls/TabPanel.h"

#include <QDir>

TEST_F(OptionsTest, DISABLED_ScreenshotOfEachPage)
{
    const QString folder = qEnvironmentVariable("LC_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    WindowOptions &w = open();
    w.show();
    for (int page = 0; page < 5; ++page) {
        w.TabPanelPages->setValue(page);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_TRUE(w.grab().save(QStringLiteral("%1/options-page-%2.png").arg(folder).arg(page + 1)));
    }
    // The Settings page with every summary label showing.
    w.PopupMenuSize->selectCaption("Custom");
    w.PopupMenuCrop->selectCaption("Crop by Size");
    w.PopupMenuQuality->selectCaption("Target Size");
    w.PopupMenuPDF->selectCaption("Custom");
    w.PopupMenuRename->selectCaption("Prefix and Suffix");
    w.PopupMenuWatermark->selectCaption("Text");
    w.PopupMenuWhere->selectCaption("Custom");
    w.TabPanelPages->setValue(0);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(w.grab().save(folder + "/options-page-1-summaries.png"));
}
