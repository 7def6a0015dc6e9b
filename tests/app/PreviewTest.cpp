// The preview job: the latest request reaches the canvas, rows that are no pictures go, the
// row's own cells reach the pipeline.
#include "JobTestSupport.h"

#include "ui/controls/StaticText.h"

class PreviewTest : public JobTest {
protected:
    // True once no preview job is held or the latest one has finished.
    bool previewsDone()
    {
        const auto job = app->state().latestPreview();
        return !job || job->finished();
    }
};

TEST_F(PreviewTest, TheLatestRequestWinsWhateverFinishesLast)
{
    startJobs();
    prefs().SetString("SSize", "Same as Original");
    prefs().SetString("SSizeMode", "Max. Width");
    // The large PNG is slower to preview than the small JPEG.
    addRows({writePhoto("in/big.png", {3000, 2400}, "PNG"), writePhoto("in/small.jpg", {64, 48})});
    list().setListIndex(0);                          // a slow preview
    const std::weak_ptr<ExportFile> slow = app->state().latestPreview();
    // Waits until the slow job has filled in its settings, so that it is still running when the
    // second request comes.
    ASSERT_TRUE(runUntil([&] { return slow.lock() && !slow.lock()->WhatSettings.isEmpty(); }));
    list().setListIndex(1);                          // a quick one, requested later
    // The slow job has been released and the latest preview is done.
    ASSERT_TRUE(runUntil([&] { return slow.expired() && previewsDone(); }));
    // The canvas shows the later, smaller picture, whichever job finished last.
    EXPECT_EQ(main().PreviewPicture.size(), QSize(64, 48));
    EXPECT_TRUE(main().StaticTextInfo->text().contains("original: 64 x 48"));
}

TEST_F(PreviewTest, ARowWhoseFileIsNoPictureIsRemovedAndNoSelectionClearsThePreview)
{
    startJobs();
    addRows({writePhoto("in/a.jpg", {80, 60}), writeFile("in/b.txt", "text")});
    list().setListIndex(0);
    ASSERT_TRUE(runUntil([&] { return previewsDone() && !main().PreviewPicture.isNull(); }));
    list().setListIndex(1);
    // Selecting the text file removes its row from the list.
    ASSERT_TRUE(runUntil([&] { return previewsDone() && list().ListCount() == 1; }));
    EXPECT_EQ(list().Cell(0, 0), "a.jpg");

    // With no row selected, ShowPreview leaves the canvas empty.
    list().setListIndex(-1);
    app->ShowPreview();
    ASSERT_TRUE(runUntil([&] { return previewsDone(); }));
    EXPECT_TRUE(main().PreviewPicture.isNull());
}

TEST_F(PreviewTest, AStarInTheNameShiftsNoSettingOfTheRow)
{
    startJobs();
    prefs().SetString("SSize", "Same as Original"); // the start applied "Default": 640, Max. Size
    addRow(writePhoto("in/a*b.jpg", {80, 40}));
    // Cell 2 is set to "Left", so the 80 x 40 photo should be previewed as 40 x 80; the star in
    // the file name must not move that cell.
    list().setCell(0, 2, "Left");
    list().setListIndex(0);
    ASSERT_TRUE(runUntil([&] { return previewsDone() && !main().PreviewPicture.isNull(); }));
    const auto job = app->state().latestJob();
    EXPECT_EQ(main().PreviewPicture.size(), QSize(40, 80)); // turned
}

TEST_F(PreviewTest, WithTheGateClosedNothingIsRendered)
{
    startJobs();
    addRow(writePhoto("in/a.jpg", {80, 60}));
    // With the gate closed, neither the selection nor ShowPreview draws anything on the canvas.
    app->state().setShowsPreview(false);
    list().setListIndex(0); // requests nothing with the gate closed
    app->ShowPreview();
    ASSERT_TRUE(runUntil([&] { return previewsDone(); }));
    EXPECT_TRUE(main().PreviewPicture.isNull());
}
