// The picture list: drops, keys, double-click and row painting.
#include "support/AppFixture.h"

#include "jobs/ExportFile.h"
#include "ui/controls/Canvas.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/FileListDelegate.h"
#include "ui/main/WindowMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <vector>

namespace {
// Cells 0 to 4 of row r: name, path and the three cells the expectations compare; later cells are
// left out.
QStringList row(const ListBox &list, int r)
{
    QStringList cells;
    for (int c = 0; c < 5; ++c)
        cells << list.Cell(r, c);
    return cells;
}

// Drops the files on the widget as the desktop does: enter, then drop.
void dropOn(QWidget *target, const QStringList &paths)
{
    // The mime data lives on the stack; both events point at it and are sent synchronously, so it
    // outlasts them.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A failed assertion returns from this helper before the drop is sent, since a desktop drops
    // only after the enter was accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    ASSERT_TRUE(drop.isAccepted());
}
} // namespace

class FileListTest : public AppFixture {
protected:
    WindowMain &window() { return app->mainWindow(); }
    ListBox &list() { return *window().ListBoxFiles; }
    bool convertEnabled() { return window().ToolbarItemConvert->isEnabled(); }

    // Small pictures for a long list.
    QStringList writePictures(int count)
    {
        // 2×2 pictures named many/p0.png, many/p1.png and so on keep a 300-row list quick to
        // write.
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << writePicture(QString("many/p%1.png").arg(i), {2, 2});
        return paths;
    }

    // The pictures in the list of a started program, its window in front and the list focused.
    void listInFront(const QStringList &paths)
    {
        startApp();
        for (const QString &path : paths)
            app->addFile(path);
        // The added files are drained before the window shows, so the list holds every row when
        // input starts.
        drain();
        window().show();
        window().activateWindow();
        // Keys sent to the window handle go to the active window, so the test waits until the
        // window really is active before focusing the list.
        ASSERT_TRUE(runUntil([&] { return window().isActiveWindow(); }));
        list().setFocus();
    }
};

TEST_F(FileListTest, DroppedPicturesBecomeRowsInTheDragsOrder)
{
    startApp();
    const QString a = writePicture("p/a.png");
    const QString b = writePicture("p/b.jpg", {20, 10}, "JPEG");
    const QString c = writePicture("p/c.png");
    const QString text = writeFile("p/notes.txt", "not a picture");
    // Convert is disabled first so that its re-enabling marks the moment the drop has been taken
    // in.
    window().ToolbarItemConvert->setEnabled(false);

    // Five paths go in: the text file is no picture and gives no row, while a dropped twice gives
    // two rows, so four rows remain, in the drag's order.
    dropOn(list().viewport(), {c, text, a, b, a});
    ASSERT_TRUE(runUntil([&] { return convertEnabled(); })); // CheckItems ends the drop

    ASSERT_EQ(list().ListCount(), 4);
    EXPECT_EQ(row(list(), 0), QStringList({"c.png", c, "-", "0", "0"}));
    EXPECT_EQ(row(list(), 1), QStringList({"a.png", a, "-", "0", "0"}));
    EXPECT_EQ(row(list(), 2), QStringList({"b.jpg", b, "-", "0", "0"}));
    EXPECT_EQ(row(list(), 3), QStringList({"a.png", a, "-", "0", "0"})); // the same file twice
    EXPECT_TRUE(window().ToolbarItemMail->isEnabled());
}

TEST_F(FileListTest, ADropOnTheCanvasAddsAsOnTheListAndClearsTheSelection)
{
    startApp();
    const QString a = writePicture("a.png");
    app->addFile(a);
    list().setListIndex(0);
    window().ToolbarItemConvert->setEnabled(false);

    dropOn(window().CanvasPreview, {writePicture("b.png"), writePicture("sub/c.png")});
    ASSERT_TRUE(runUntil([&] { return convertEnabled(); }));
    EXPECT_EQ(list().ListCount(), 3);
    // After the canvas drop the list has no selected row, although row 0 was selected before.
    EXPECT_EQ(list().ListIndex(), -1);
    EXPECT_EQ(list().Cell(2, 0), "c.png");
}

TEST_F(FileListTest, BackspaceAndDeleteRemoveTheSelectedRows)
{
    // Each key runs against a fresh program; app.reset() at the end of a pass ends it so the next
    // startApp begins empty.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(key == Qt::Key_Delete ? "Delete" : "Backspace");
        startApp();
        QStringList paths;
        for (const char *name : {"0.png", "1.png", "2.png", "3.png", "4.png"}) {
            paths << writePicture(name);
            app->addFile(paths.last());
        }
        // Rows 1 and 3 are selected, so rows 0, 2 and 4 remain, as the checks below expect.
        list().setSelected(1, true);
        list().setSelected(3, true);

        QTest::keyClick(&list(), key);
        // The removal runs over the event loop, so the checks wait until keyDeleteRunning turns
        // false.
        ASSERT_TRUE(runUntil([&] { return !window().keyDeleteRunning(); }));
        ASSERT_EQ(list().ListCount(), 3);
        EXPECT_EQ(list().Cell(0, 1), paths[0]);
        EXPECT_EQ(list().Cell(1, 1), paths[2]);
        EXPECT_EQ(list().Cell(2, 1), paths[4]);
        EXPECT_EQ(window().StaticTextItems->text(), "3 items");
        EXPECT_TRUE(app->state().showsPreview());
        EXPECT_EQ(app->state().latestJob()->WhatAction, "ShowPreview");
        app.reset();
    }
}

// Keys and clicks that follow Select All or BackSpace at once act on the list as the command left
// it: none of them comes while the command's walk over the rows still runs.
TEST_F(FileListTest, InputRightAfterACommandActsOnTheListAsTheCommandLeftIt)
{
    // Three hundred rows keep the command's walk running long enough for the next input to arrive
    // during it.
    constexpr int Rows = 300;
    constexpr int Picked = 5; // the one row selected before the input
    const QStringList paths = writePictures(Rows);

    enum class Input { SelectAll, Remove, ClickFirstRow };
    const struct {
        const char *name;
        std::vector<Input> input;
        int rows;          // left in the list
        // ListIndex then the selected count; e.g. BackSpace then Select All leaves 299 rows, the
        // first selected at 0 and 299 selected.
        QList<int> firsts; // the first selected row, and how many are
    } cases[] = {
        {"Select All, then BackSpace", {Input::SelectAll, Input::Remove}, 0, {-1, 0}},
        {"BackSpace, then Select All", {Input::Remove, Input::SelectAll}, Rows - 1, {0, Rows - 1}},
        {"BackSpace, then a click on the first row", {Input::Remove, Input::ClickFirstRow}, Rows - 1, {0, 1}},
        {"Select All, BackSpace, Select All", {Input::SelectAll, Input::Remove, Input::SelectAll}, 0, {-1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(listInFront(paths));
        list().setListIndex(Picked);
        // Scrolling to the top keeps row 0 on screen for the click case.
        list().scrollToTop();

        // Input goes to the window handle, so it passes through the same path the hold sees from
        // the window system.
        QWindow *to = window().windowHandle();
        for (const Input input : c.input) {
            // As the window system delivers them, one at once after the other.
            switch (input) {
            case Input::SelectAll:
                QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
                break;
            case Input::Remove:
                QTest::keyClick(to, Qt::Key_Backspace);
                break;
            case Input::ClickFirstRow: {
                // The centre of row 0 is in viewport coordinates; mouseClick on a QWindow takes
                // window positions, hence mapTo.
                const QPoint row = list().visualItemRect(list().topLevelItem(0)).center();
                QTest::mouseClick(to, Qt::LeftButton, {}, list().viewport()->mapTo(&window(), row));
                break;
            }
            }
        }
        // The case is done only when the hold has released all input, no removal runs and the
        // preview shows again.
        ASSERT_TRUE(runUntil([&] { return !app->inputHold().holding() && !window().keyDeleteRunning() && app->state().showsPreview(); }));
        EXPECT_EQ(list().ListCount(), c.rows);
        EXPECT_EQ((QList<int>{list().ListIndex(), int(list().selectedRows().size())}), c.firsts);
        if (c.rows > 0) {
            EXPECT_EQ(list().Cell(0, 1), paths[0]);
            // Row 5 was the one removed, so row 5 now holds the sixth picture, paths[6].
            EXPECT_EQ(list().Cell(Picked, 1), paths[Picked + 1]) << "the picked row went";
        }
        app.reset();
    }
}

// The window's close is no input: during a removal it acts at once, and the program ends.
TEST_F(FileListTest, TheMainWindowClosesDuringARemoval)
{
    ASSERT_NO_FATAL_FAILURE(listInFront(writePictures(300)));
    list().selectRows(0, list().ListCount() - 1);

    // The close event is sent right after BackSpace, while the 300-row removal is still running.
    QTest::keyClick(window().windowHandle(), Qt::Key_Backspace);
    QCloseEvent close; // as the window manager asks
    QCoreApplication::sendEvent(window().windowHandle(), &close);
    // A status of 0 means the program ended normally although the removal had not finished.
    EXPECT_EQ(quitStatus, 0);
    endApp();
}

// The list is painted while a long removal runs: the removal gives the event loop its turns.
TEST_F(FileListTest, TheListIsPaintedWhileARemovalRuns)
{
    ASSERT_NO_FATAL_FAILURE(listInFront(writePictures(300)));
    list().selectRows(0, list().ListCount() - 1);

    // Counts only the paints that arrive while a removal runs; returning false lets each paint go
    // through.
    struct PaintsDuringRemoval : QObject {
        const WindowMain &window;
        int paints = 0;
        explicit PaintsDuringRemoval(const WindowMain &w) : window(w) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && window.keyDeleteRunning())
                ++paints;
            return false;
        }
    } counter(window());
    list().viewport()->installEventFilter(&counter);
    QTest::keyClick(&list(), Qt::Key_Backspace);
    ASSERT_TRUE(runUntil([&] { return !window().keyDeleteRunning(); }));
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_GT(counter.paints, 0);
}

TEST_F(FileListTest, OtherKeysRemoveNothingButRequestAPreviewAndCount)
{
    startApp();
    app->addFile(writePicture("a.png"));
    // A plain A key on the list removes nothing, yet a preview job is started and the count is
    // refreshed.
    QTest::keyClick(&list(), Qt::Key_A);
    EXPECT_EQ(list().ListCount(), 1);
    ASSERT_NE(app->state().latestJob(), nullptr);
    EXPECT_EQ(window().StaticTextItems->text(), "1 items");
}

TEST_F(FileListTest, KeysThatTypeNoTextChangeNothing)
{
    startApp();
    app->addFile(writePicture("a.png"));
    list().setListIndex(0);
    // Waiting for the first preview job to finish makes a new job show up as a different pointer.
    ASSERT_TRUE(runUntil([&] { return app->state().latestJob() && app->state().latestJob()->finished(); }));
    const auto before = app->state().latestJob();
    // A marker text in the count shows whether any key recounted the rows.
    window().StaticTextItems->setText("untouched");
    // A modifier alone, also as it goes before a Ctrl-click or Shift-click, and a function key.
    for (const Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_F5}) {
        SCOPED_TRACE(int(key));
        // Only a press with empty text is sent, as a lone modifier or a function key gives.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString());
        QCoreApplication::sendEvent(&list(), &press);
        EXPECT_EQ(app->state().latestJob(), before); // no preview job
        EXPECT_EQ(window().StaticTextItems->text(), "untouched");
        EXPECT_EQ(list().ListIndex(), 0);
        EXPECT_TRUE(app->state().showsPreview());
    }
}

TEST_F(FileListTest, DoubleClickOpensTheFolderOfAnExistingFileOnly)
{
    startApp();
    const QString a = writePicture("shots/a.png");
    app->addFile(a);
    list().setListIndex(0);
    window().ListBoxFiles_DoubleClick();
    ASSERT_EQ(desktop->openedUrls.size(), 1);
    EXPECT_EQ(desktop->openedUrls[0], QUrl::fromLocalFile(home() + "/shots"));

    QFile::remove(a);
    // Once the file is gone, the double-click opens nothing, so the count of opened URLs stays at
    // 1.
    window().ListBoxFiles_DoubleClick();
    EXPECT_EQ(desktop->openedUrls.size(), 1);
}

TEST_F(FileListTest, RowsAddedInARunCountAtOnceAndAreAllDrawn)
{
    startApp();
    window().show();
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << writePicture(QString("run/p%1.png").arg(i));
        app->addFile(paths.last());
    }
    // Drawn before the event loop ran: the picture holds the last row.
    const QImage shot = list().viewport()->grab().toImage();
    // Row 4 is even, so 2 px inside its left edge at its vertical centre the even-row colour
    // shows.
    const QRect last = list().visualItemRect(list().topLevelItem(4));
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(QColor(shot.pixel(last.left() + 2, last.center().y())), FileListDelegate::evenRowColor(list().palette()));

    // Rows added while the view is still to take them are counted, read and selected at once,
    // and keep their order through a removal.
    const QString again = writePicture("run/again.png");
    // Added before the view takes it, the row is at once counted, readable and unselected.
    app->addFile(again);
    EXPECT_EQ(list().ListCount(), 6);
    EXPECT_EQ(list().LastIndex(), 5);
    EXPECT_EQ(row(list(), 5), (QStringList{"again.png", again, "-", "0", "0"}));
    EXPECT_FALSE(list().Selected(5));
    app->CountItems();
    EXPECT_EQ(window().StaticTextItems->text(), "6 items");
    app->addFile(QString());
    EXPECT_EQ(list().ListIndex(), 5);
    // After row 0 is removed, adding its file again appends it at the end rather than at its old
    // place.
    list().RemoveRow(0);
    app->addFile(paths[0]);
    QStringList order;
    for (int r = 0; r < list().ListCount(); ++r)
        order << list().Cell(r, 1);
    EXPECT_EQ(order, (QStringList{paths[1], paths[2], paths[3], paths[4], again, paths[0]}));
    // The view's own items catch up with ListCount only after the event loop has run.
    ASSERT_TRUE(runUntil([&] { return list().topLevelItemCount() == 6; })); // within a frame
}

TEST_F(FileListTest, RowsArePaintedEvenLightBlueAndSelectedBlue)
{
    startApp();
    for (const char *name : {"a.png", "b.png", "c.png"})
        app->addFile(writePicture(name));
    app->state().setShowsPreview(false);
    list().setSelected(1, true);
    window().show();
    const QImage shot = list().viewport()->grab().toImage();
    // Samples each row 2 px inside its left edge at its vertical centre of the grabbed picture.
    const auto colourOfRow = [&](int r) {
        const QRect rect = list().visualItemRect(list().topLevelItem(r));
        return QColor(shot.pixel(rect.left() + 2, rect.center().y()));
    };
    const QPalette palette = list().palette();
    // Rows 0 and 2 are even and unselected; row 1 is selected and takes the selected colour.
    EXPECT_EQ(colourOfRow(0), FileListDelegate::evenRowColor(palette));
    EXPECT_EQ(colourOfRow(1), FileListDelegate::selectedRowColor(palette));
    EXPECT_EQ(colourOfRow(2), FileListDelegate::evenRowColor(palette));
}
