// The preview canvas: fitting the scroll bars, centring, panning and the empty canvas.
#include "support/AppFixture.h"

#include "ui/controls/Canvas.h"
#include "ui/controls/StaticText.h"
#include "ui/main/ScrollFit.h"
#include "ui/main/WindowMain.h"

#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <utility>
#include <vector>

// Tests of how the main window shows a picture on its preview canvas: the scroll bars fitted to
// it, centring, panning by mouse, wheel and keys, and the empty canvas. The pure helper fitAxis
// decides each axis from the picture and canvas lengths, and the fixture tests check that
// ShowCanvas puts its result into the scroll bars and into ScrollX and ScrollY. Each fixture test
// calls startApp before touching the window, and picture makes a single-colour image of any size.
class PreviewCanvasTest : public AppFixture {
protected:
    WindowMain &window() { return app->mainWindow(); }
    static QImage picture(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }
};

// An overflowing picture gives maximum picture minus canvas and a page step of the canvas, as 1000
// on 484 gives 516 and 484; even one pixel over, 341 on 340, counts. A picture that fits gets no
// page step and a negative offset of half the gap, as 200 on 484 gives -142 and 101 on 340 gives
// -120.
TEST(ScrollFit, PageStepOnlyWhileThePictureOverflows)
{
    const struct {
        int picture, canvas, maximum;
        std::optional<int> page;
        int offset;
    } cases[] = {
        {1000, 484, 516, 484, 0}, {800, 340, 460, 340, 0}, {484, 484, 0, std::nullopt, 0},
        {300, 340, 0, std::nullopt, -20}, {200, 484, 0, std::nullopt, -142}, {0, 340, 0, std::nullopt, -170},
        {341, 340, 1, 340, 0}, {101, 340, 0, std::nullopt, -120},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 on %2").arg(c.picture).arg(c.canvas).toStdString());
        const AxisFit fit = fitAxis(c.picture, c.canvas);
        EXPECT_EQ(fit.maximum, c.maximum);
        EXPECT_EQ(fit.pageStep, c.page);
        EXPECT_EQ(fit.offset, c.offset);
    }
}

TEST_F(PreviewCanvasTest, ScrollBarsFitThePicture)
{
    startApp();
    WindowMain &w = window();
    // Every expected number below is worked from this 484 by 340 canvas.
    ASSERT_EQ(w.CanvasPreview->size(), QSize(484, 340));
    const struct {
        const char *name;
        QSize size;
        int maxH, maxV, pageH, pageV, scrollX, scrollY;
    } cases[] = {
        {"larger", {1000, 800}, 516, 460, 484, 340, 0, 0},
        {"smaller, centred", {200, 100}, 0, 0, -1, -1, -142, -120},
        {"exactly the canvas", {484, 340}, 0, 0, -1, -1, 0, 0},
        {"larger after a centred one", {1000, 800}, 516, 460, 484, 340, 0, 0},
        {"only taller", {300, 500}, 0, 160, -1, 340, -92, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w.ShowCanvas(picture(c.size.width(), c.size.height()));
        EXPECT_EQ(w.ScrollBarH->maximum(), c.maxH);
        EXPECT_EQ(w.ScrollBarV->maximum(), c.maxV);
        // A page step of -1 marks an axis that is centred, so its page step is not checked.
        if (c.pageH >= 0)
            EXPECT_EQ(w.ScrollBarH->pageStep(), c.pageH);
        if (c.pageV >= 0)
            EXPECT_EQ(w.ScrollBarV->pageStep(), c.pageV);
        // Each ShowCanvas puts both bars back to 0, so a centred picture's offsets do not carry
        // over to a larger one shown next.
        EXPECT_EQ(w.ScrollBarH->value(), 0);
        EXPECT_EQ(w.ScrollBarV->value(), 0);
        EXPECT_EQ(w.ScrollX, c.scrollX);
        EXPECT_EQ(w.ScrollY, c.scrollY);
    }
}

TEST_F(PreviewCanvasTest, DraggingPansByTheDragAndStopsAtTheEnds)
{
    startApp();
    WindowMain &w = window();
    // The 1000 by 800 picture overflows the 484 by 340 canvas on both axes.
    w.ShowCanvas(picture(1000, 800)); // maxima 516 and 460
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w.CanvasPreview->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w.CanvasPreview, &event);
    };
    send(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    // From 300,300 to 200,250 the picture follows by 100 and 50.
    send(QEvent::MouseMove, {200, 250}, Qt::LeftButton); // hand moves left and up: picture follows
    EXPECT_EQ(w.ScrollX, 100);
    EXPECT_EQ(w.ScrollY, 50);
    send(QEvent::MouseMove, {-900, -900}, Qt::LeftButton); // far beyond the end
    EXPECT_EQ(w.ScrollX, 516);
    EXPECT_EQ(w.ScrollY, 460);
    // Each move pans from the previous event, not from the press: after clamping at 516 and 460,
    // moving 10 right and 20 down gives 506 and 440 at once.
    send(QEvent::MouseMove, {-890, -880}, Qt::LeftButton); // back moves at once
    EXPECT_EQ(w.ScrollX, 506);
    EXPECT_EQ(w.ScrollY, 440);
    send(QEvent::MouseMove, {5000, 5000}, Qt::LeftButton);
    EXPECT_EQ(w.ScrollX, 0);
    EXPECT_EQ(w.ScrollY, 0);
    send(QEvent::MouseButtonRelease, {5000, 5000}, Qt::NoButton);

    // From 0,0 the wheel call leaves the offsets at 30 and 45.
    w.CanvasPreview_MouseWheel(30, 45);
    EXPECT_EQ(w.ScrollX, 30);
    EXPECT_EQ(w.ScrollY, 45);
}

// An enlarged preview is scrolled by keyboard too: Tab reaches the horizontal bar after the
// presets pop-up, then the vertical one, then the picture list; the arrow, page, Home and End
// keys move the focused bar, and the picture with it, before an application shortcut on the key.
TEST_F(PreviewCanvasTest, TheScrollBarsAreReachedByTabAndScrollByKeys)
{
    startApp();
    WindowMain &w = window();
    w.ShowCanvas(picture(1000, 800)); // maxima 516 and 460, pages 484 and 340
    for (QScrollBar *bar : {w.ScrollBarH, w.ScrollBarV})
        bar->setEnabled(true); // as while a row is selected
    // The shortcut counts presses of keys the bars also use; it must stay at 0, so the focused bar
    // takes those keys first.
    int shortcuts = 0;
    QAction arrows(&w);
    arrows.setShortcuts({QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_End)});
    arrows.setShortcutContext(Qt::ApplicationShortcut);
    w.addAction(&arrows);
    QObject::connect(&arrows, &QAction::triggered, [&] { ++shortcuts; });
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    w.PopupMenuPresets->setFocus();

    const struct {
        QScrollBar *bar;
        // Right moves by 1, PageDown by the page, 1 + 484 = 485, End goes to the maximum 516;
        // vertically PageUp from 459 gives 459 - 340 = 119.
        std::vector<std::pair<Qt::Key, int>> keys; // each key and the bar's value after it
    } bars[] = {
        {w.ScrollBarH, {{Qt::Key_Right, 1}, {Qt::Key_PageDown, 485}, {Qt::Key_End, 516}, {Qt::Key_Left, 515}, {Qt::Key_Home, 0}}},
        {w.ScrollBarV,
         {{Qt::Key_Down, 1}, {Qt::Key_PageDown, 341}, {Qt::Key_End, 460}, {Qt::Key_Up, 459}, {Qt::Key_PageUp, 119}, {Qt::Key_Home, 0}}},
    };
    for (const auto &b : bars) {
        SCOPED_TRACE(b.bar->objectName().toStdString());
        // Tab moves on from whatever has focus: the pop-up first, then the horizontal bar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), b.bar);
        for (const auto &[key, value] : b.keys) {
            QTest::keyClick(b.bar, key);
            EXPECT_EQ(b.bar->value(), value) << key;
            // The offset follows the bar's value on every key.
            EXPECT_EQ(b.bar == w.ScrollBarH ? w.ScrollX : w.ScrollY, value) << key;
        }
    }
    EXPECT_EQ(shortcuts, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.ListBoxFiles);
}

TEST_F(PreviewCanvasTest, PanningLeavesACentredAxisAlone)
{
    startApp();
    WindowMain &w = window();
    // The height of 100 is centred at -(340 - 100) / 2 = -120; the drag of 50 by 80 and the wheel
    // of 40 move only the horizontal offset.
    w.ShowCanvas(picture(1000, 100)); // wider, not taller: vertical stays centred
    w.CanvasPreview_MouseDown(100, 100);
    w.CanvasPreview_MouseDrag(50, 20);
    w.CanvasPreview_MouseWheel(0, 40);
    EXPECT_EQ(w.ScrollX, 50);
    EXPECT_EQ(w.ScrollY, -120);
}

TEST_F(PreviewCanvasTest, WithoutAPictureTheCanvasShowsTheIconAndTheHint)
{
    startApp();
    WindowMain &w = window();
    w.ShowCanvas(picture(1000, 800));
    w.StaticTextInfo->setText("picture info");
    // An empty image clears the bars, replaces the info text with the hint and leaves no preview
    // picture.
    w.ShowCanvas(QImage());
    const QImage shot = w.CanvasPreview->grab().toImage();
    EXPECT_EQ(w.ScrollBarH->maximum(), 0);
    EXPECT_EQ(w.ScrollBarV->maximum(), 0);
    EXPECT_EQ(w.StaticTextInfo->text(), "use drag and drop to add your photos");
    // The icon sits in the middle; the corners are the background.
    EXPECT_NE(shot.pixel(242, 170), shot.pixel(2, 2));
    EXPECT_TRUE(w.PreviewPicture.isNull());
}
