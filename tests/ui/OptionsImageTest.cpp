// The Image page: rotation, brightness and contrast written into the selected row of the main
// window's file list, one preview each; Reset; nothing written without a selected row.
#include "OptionsFixture.h"

#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "jobs/ExportFile.h"
#include "ui/main/WindowMain.h"

#include <QImage>
#include <QPushButton>
#include <QSlider>

using Label = StaticText *WindowOptions::*;

class OptionsImageTest : public OptionsTest {
protected:
    // Two pictures in the list, the first one selected, and the jobs that selection started done.
    WindowOptions &openWithRows()
    {
        WindowOptions &w = open();
        for (const char *name : {"a.png", "b.png"}) {
            QImage picture(32, 24, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            picture.save(path(QString("pictures/") + name));
            app_->addFile(path(QString("pictures/") + name));
        }
        list().setListIndex(0);
        finishJobs();
        resetCounts();
        return w;
    }

    ListBox &list() { return *app_->mainWindow().ListBoxFiles; }

    // Runs the event loop until the jobs have ended and the windows are at rest.
    void finishJobs() { EXPECT_TRUE(runUntilIdle()); }
    QStringList cells(int row) { return {list().Cell(row, 2), list().Cell(row, 3), list().Cell(row, 4)}; }
};

TEST_F(OptionsImageTest, EachControlWritesTheSelectedRowAndAsksForOnePreview)
{
    struct Case {
        const char *what;
        std::function<void(WindowOptions &)> act;
        QStringList cells; // rotation, brightness, contrast of the selected row afterwards
        Label label;
        QString labelText;
    };
    const Case cases[] = {
        {"brightness", [](WindowOptions &w) { w.SliderBrightness->setValue(-12); }, {"-", "-12", "0"},
         &WindowOptions::StaticTextBrightness, "-12"},
        {"contrast", [](WindowOptions &w) { w.SliderContrast->setValue(30); }, {"-", "0", "30"},
         &WindowOptions::StaticTextContrast, "30"},
        {"flip", [](WindowOptions &w) { w.PopupMenuRotate->setListIndex(3); }, {"Flip", "0", "0"}, nullptr, {}},
        {"left", [](WindowOptions &w) { w.PopupMenuRotate->setListIndex(1); }, {"Left", "0", "0"}, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WindowOptions &w = openWithRows();
        c.act(w);
        EXPECT_EQ(cells(0), c.cells);
        EXPECT_EQ(cells(1), (QStringList{"-", "0", "0"})); // other rows untouched
        EXPECT_EQ(previews_, 1);
        if (c.label)
            EXPECT_EQ((w.*c.label)->text(), c.labelText);
        endApp();
        SetUp();
    }
}

TEST_F(OptionsImageTest, SameAsOriginalWritesADash)
{
    WindowOptions &w = openWithRows();
    w.PopupMenuRotate->setListIndex(2);
    w.PopupMenuRotate->setListIndex(0);
    EXPECT_EQ(list().Cell(0, 2), "-");
}

TEST_F(OptionsImageTest, ResetGivesDashZeroZeroAndOnePreview)
{
    WindowOptions &w = openWithRows();
    w.SliderBrightness->setValue(20);
    w.SliderContrast->setValue(-10);
    w.PopupMenuRotate->setListIndex(1);
    ASSERT_EQ(cells(0), (QStringList{"Left", "20", "-10"}));
    resetCounts();
    w.PushButtonReset->setEnabled(true);
    w.PushButtonReset->click();
    EXPECT_EQ(cells(0), (QStringList{"-", "0", "0"}));
    EXPECT_EQ(w.StaticTextBrightness->text(), "0");
    EXPECT_EQ(w.StaticTextContrast->text(), "0");
    EXPECT_EQ(w.PopupMenuRotate->ListIndex(), 0);
    EXPECT_TRUE(app_->state().showsPreview());
    EXPECT_EQ(openGatePreviews_, 1); // the three changes ask while the gate is closed
}

TEST_F(OptionsImageTest, NothingIsWrittenWithoutASelectedRow)
{
    WindowOptions &w = openWithRows();
    list().setListIndex(-1);
    ASSERT_TRUE(runUntilIdle()); // the preview that the change asked for
    const QStringList before0 = cells(0), before1 = cells(1);
    w.SliderBrightness->setValue(7);
    w.SliderContrast->setValue(-7);
    w.PopupMenuRotate->setListIndex(3);
    w.PushButtonReset->click();
    EXPECT_EQ(cells(0), before0);
    EXPECT_EQ(cells(1), before1);
}

TEST_F(OptionsImageTest, TheRotationPopupFollowsTheSelectedRowWithoutAChange)
{
    WindowOptions &w = openWithRows();
    list().setListIndex(1);
    finishJobs(); // the preview job's own CheckItems has moved the sliders to the row
    list().setCell(1, 2, "Right");
    list().setCell(1, 3, "15");
    resetCounts();
    app_->CheckItems(); // as the preview job does at its end
    EXPECT_EQ(w.PopupMenuRotate->Text(), "Right");
    EXPECT_EQ(previews_, 1); // from the brightness slider; following the row is no change
    EXPECT_EQ(w.SliderBrightness->value(), 15);
    EXPECT_EQ(cells(0), (QStringList{"-", "0", "0"}));
    EXPECT_EQ(cells(1), (QStringList{"Right", "15", "0"}));

    // A window made again shows the selected row's rotation too, with its sliders enabled.
    closeWindow();
    WindowOptions &again = open();
    EXPECT_EQ(again.PopupMenuRotate->Text(), "Right");
    EXPECT_TRUE(again.SliderBrightness->isEnabled());
    EXPECT_EQ(cells(1), (QStringList{"Right", "15", "0"}));
}
