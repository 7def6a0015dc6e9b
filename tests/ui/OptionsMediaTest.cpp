// The Media page: listing a folder, the path pop-up, entering folders, the thumbnail, adding
// to the main list, and the well that takes the watermark picture.
#include "OptionsFixture.h"

#include "jobs/ScanFolder.h"
#include "platform/SpecialFolders.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"
#include "ui/main/WindowMain.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

// Lets googletest print a QStringList that fails a comparison as its entries quoted and
// comma-separated. For example, {"a.jpg", "Sub"} prints as "a.jpg", "Sub" instead of as raw bytes.
inline void PrintTo(const QStringList &list, std::ostream *out) { *out << '"' << list.join("\", \"").toStdString() << '"'; }

namespace {

// Makes the parent folders first, since QImage::save does not create them. It then writes a solid
// picture of the given size; a null format lets Qt choose it from the suffix. The path is returned
// so that a call can sit inside an expression.
QString savePicture(const QString &path, QSize size, const char *format = nullptr)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path, format);
    return path;
}

// The file is opened read-write so that its modification time can be set. Noon leaves twelve hours
// either side, so a small local-time shift keeps the same calendar day in the Date column.
void setModified(const QString &path, QDate day)
{
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime);
}

} // namespace

class MediaTest : public OptionsTest {
protected:
    // Builds the folder that most tests list. It holds two pictures of different formats and
    // proportions, a text file, a subfolder with two pictures, a hidden picture and a hidden
    // folder. notes.txt is written through the relative Pictures path, and the listings below
    // expect it beside the other items. So that path and SpecialFolders::Pictures() name the same
    // folder here.
    void SetUp() override
    {
        OptionsTest::SetUp();
        pictures = SpecialFolders::Pictures();
        savePicture(pictures + "/a.jpg", {200, 100}, "JPEG");
        savePicture(pictures + "/B.png", {30, 60});
        writeFile("Pictures/notes.txt", "just words");
        savePicture(pictures + "/Sub/inner1.png", {10, 10});
        savePicture(pictures + "/Sub/inner2.png", {12, 10});
        savePicture(pictures + "/.hidden.png", {8, 8});
        QDir().mkpath(pictures + "/.hiddenDir");
    }

    // Opens the window and waits until its first folder listing has ended. EXPECT rather than
    // ASSERT records a timeout but still hands back the window.
    WindowOptions &openListed()
    {
        WindowOptions &w = open();
        EXPECT_TRUE(waitForFill(w));
        return w;
    }

    // True once MediaFillRunning() reports false. Callers assert on the result.
    static bool waitForFill(WindowOptions &w) { return runUntil([&] { return !w.MediaFillRunning(); }); }

    // Reads one column of every Media row, top to bottom. The tests below use column 0 as the
    // check box, 1 as the name, 2 as the kind, 3 as the date and 4 as the full path.
    static QStringList column(const WindowOptions &w, int column)
    {
        QStringList cells;
        for (int row = 0; row < w.ListBoxMedia->ListCount(); ++row)
            cells.append(w.ListBoxMedia->Cell(row, column));
        return cells;
    }

    // The path pop-up's rows from top to bottom; a separator reads as an empty string.
    static QStringList pathRows(const WindowOptions &w)
    {
        QStringList rows;
        for (int row = 0; row < w.PopupMenuMediaPath->ListCount(); ++row)
            rows.append(w.PopupMenuMediaPath->List(row));
        return rows;
    }

    // Index of the first row with that name, or -1 when none has it. Passing -1 to setListIndex
    // clears the selection instead of choosing a row.
    static int rowNamed(const WindowOptions &w, const QString &name) { return column(w, 1).indexOf(name); }

    // Choosing a path row starts a new listing. A failed ASSERT here only returns from this
    // helper, so the calling test goes on.
    void choosePathRow(WindowOptions &w, int row)
    {
        w.PopupMenuMediaPath->setListIndex(row);
        ASSERT_TRUE(waitForFill(w));
    }

    // The main window's file list, where Add and Add Selected put their items.
    ListBox &files() { return *app_->mainWindow().ListBoxFiles; }

    // Set in SetUp before any file is written there.
    QString pictures;
};

TEST_F(MediaTest, ListsTheStoredFolderWithKindsDatesAndPaths)
{
    // The date column shows this as "2007.03.05": year, month, day.
    setModified(pictures + "/a.jpg", QDate(2007, 3, 5));
    WindowOptions &w = openListed();
    // The listed folder is kept both in the window's MediaWhere and in the stored SMediaWhere.
    EXPECT_EQ(w.MediaWhere, pictures);
    EXPECT_EQ(root().GetString("SMediaWhere", ""), pictures);
        // Start-up made the default output folder here.
    EXPECT_EQ(column(w, 1), (QStringList{"a.jpg", "B.png", "LumenCrafter Pictures", "notes.txt", "Sub"}))
        << "hidden items are not listed";
    // The names above sort without regard to letter case, with folders mixed in among files. In
    // plain character order B.png would come before a.jpg. The kinds follow the same order.
    EXPECT_EQ(column(w, 2), (QStringList{"JPEG image", "PNG image", "Folder", "plain text document", "Folder"}));
    EXPECT_EQ(column(w, 3).first(), "2007.03.05");
    EXPECT_EQ(column(w, 4).first(), pictures + "/a.jpg");
    // Every row starts with an empty, unchecked but checkable box in column 0.
    for (int row = 0; row < w.ListBoxMedia->ListCount(); ++row) {
        EXPECT_EQ(w.ListBoxMedia->Cell(row, 0), "");
        EXPECT_FALSE(w.ListBoxMedia->CellCheck(row, 0));
        EXPECT_TRUE(w.ListBoxMedia->topLevelItem(row)->flags() & Qt::ItemIsUserCheckable);
    }
    // A fresh listing selects no row.
    EXPECT_EQ(w.ListBoxMedia->ListIndex(), -1);

    // Home, "iPhoto", a separator, then "/" and the path's folders; the listed one selected.
    QStringList expected{QFileInfo(home()).fileName(), "iPhoto", ""};
    // "/" comes first, then one row per folder of the path. For example, /home/u/Pictures gives
    // "/", "home", "u", "Pictures". SkipEmptyParts drops the empty piece before the leading slash.
    expected += QStringList{"/"} + pictures.split('/', Qt::SkipEmptyParts);
    EXPECT_EQ(pathRows(w), expected);
    // The last row, the folder being listed, is the selected one.
    EXPECT_EQ(w.PopupMenuMediaPath->ListIndex(), w.PopupMenuMediaPath->ListCount() - 1);
    // Select All needs at least one row. Add needs a selected row, and there is none yet.
    EXPECT_TRUE(w.PushButtonMediaSelectAll->isEnabled());
    EXPECT_FALSE(w.PushButtonMediaAdd->isEnabled());
}

TEST_F(MediaTest, PicturesOnlyListsFoldersAndPicturesHiddenPicturesToo)
{
    WindowOptions &w = openListed();
    // Toggling the check box starts a new listing. It keeps folders and pictures, and brings in
    // .hidden.png while still leaving out .hiddenDir. The '.' sorts ahead of every letter.
    w.CheckBoxMedia->setChecked(true);
    ASSERT_TRUE(waitForFill(w));
    EXPECT_EQ(column(w, 1), (QStringList{".hidden.png", "a.jpg", "B.png", "LumenCrafter Pictures", "Sub"}));
    w.CheckBoxMedia->setChecked(false);
    ASSERT_TRUE(waitForFill(w));
    EXPECT_EQ(column(w, 1), (QStringList{"a.jpg", "B.png", "LumenCrafter Pictures", "notes.txt", "Sub"}));
}

TEST_F(MediaTest, AnEmptyFolderAndAMissingStoredFolder)
{
    QDir().mkpath(pictures + "/Empty");
    // An existing folder with nothing in it.
    root().SetString("SMediaWhere", pictures + "/Empty");
    WindowOptions &w = openListed();
    EXPECT_EQ(w.ListBoxMedia->ListCount(), 0);
    // No rows leaves Select All off, while Add Selected is not switched off.
    EXPECT_FALSE(w.PushButtonMediaSelectAll->isEnabled());
    EXPECT_TRUE(w.PushButtonMediaAddSelected->isEnabled()) << "keeps its state";
    closeWindow();

    // A stored folder that no longer exists is replaced by the Pictures folder, in the window and
    // in the store alike.
    root().SetString("SMediaWhere", home() + "/gone/away");
    WindowOptions &again = openListed();
    EXPECT_EQ(again.MediaWhere, pictures);
    EXPECT_EQ(root().GetString("SMediaWhere", ""), pictures);
    // The Empty folder made above now shows among the Pictures folder's items.
    EXPECT_EQ(column(again, 1), (QStringList{"a.jpg", "B.png", "Empty", "LumenCrafter Pictures", "notes.txt", "Sub"}));
}

TEST_F(MediaTest, DoubleClickEntersFoldersAndThePathPopupLeadsBack)
{
    WindowOptions &w = openListed();
    // The count of path rows while the Pictures folder is listed, for comparing after entering and
    // leaving Sub.
    const int before = w.PopupMenuMediaPath->ListCount();

    w.ListBoxMedia->setListIndex(rowNamed(w, "a.jpg"));
    // The signal is emitted directly, so only the selected row decides what happens.
    emit w.ListBoxMedia->DoubleClick();
    // A picture starts no listing, and the listed folder stays the same.
    EXPECT_FALSE(w.MediaFillRunning()) << "a picture is not entered";
    EXPECT_EQ(w.MediaWhere, pictures);

    w.ListBoxMedia->setListIndex(rowNamed(w, "Sub"));
    emit w.ListBoxMedia->DoubleClick();
    ASSERT_TRUE(waitForFill(w));
    EXPECT_EQ(w.MediaWhere, pictures + "/Sub");
    EXPECT_EQ(column(w, 1), (QStringList{"inner1.png", "inner2.png"}));
    // Entering a folder appends exactly one path row, named after it and selected. The store
    // follows too.
    EXPECT_EQ(w.PopupMenuMediaPath->ListCount(), before + 1);
    EXPECT_EQ(w.PopupMenuMediaPath->Text(), "Sub");
    EXPECT_EQ(root().GetString("SMediaWhere", ""), pictures + "/Sub");

    // A row above the last lists that enclosing folder; the rows below it go.
    choosePathRow(w, w.PopupMenuMediaPath->ListCount() - 2);
    // Choosing the second-to-last row drops the Sub row. The count returns to its earlier value,
    // and the new last row is selected.
    EXPECT_EQ(w.MediaWhere, pictures);
    EXPECT_EQ(w.PopupMenuMediaPath->ListCount(), before);
    EXPECT_EQ(w.PopupMenuMediaPath->ListIndex(), before - 1);

    // Rows 0 to 2 are home, "iPhoto" and the separator, so row 3 is always "/".
    choosePathRow(w, 3); // "/"
    EXPECT_EQ(w.MediaWhere, "/");
    // Listing "/" leaves only that row after the separator.
    EXPECT_EQ(pathRows(w).mid(3), QStringList{"/"});

    choosePathRow(w, 0);
    EXPECT_EQ(w.MediaWhere, home());

    choosePathRow(w, 1); // no iPhoto library: the Pictures folder
    EXPECT_EQ(w.MediaWhere, pictures);
    // Once an iPhoto Library/Originals folder exists under Pictures, the "iPhoto" row lists that
    // folder.
    QDir().mkpath(pictures + "/iPhoto Library/Originals");
    savePicture(pictures + "/iPhoto Library/Originals/o.png", {5, 5});
    // Row 1 is still selected, so going through row 0 first makes the next choice a change of row.
    choosePathRow(w, 0);
    choosePathRow(w, 1);
    EXPECT_EQ(w.MediaWhere, pictures + "/iPhoto Library/Originals");
    EXPECT_EQ(column(w, 1), QStringList{"o.png"});
}

// Without a mouse: the arrow, page, Home and End keys select a row, also the only one, which
// enables Add; Return or Enter on a folder enters it as a double-click does and goes no further
// (the key is taken), on a picture it does nothing here.
TEST_F(MediaTest, TheKeyboardSelectsRowsAndEntersFolders)
{
    // One then holds a single folder, Inner, so its listing has exactly one row.
    savePicture(pictures + "/One/Inner/x.png", {10, 10});
    root().SetString("SMediaWhere", pictures + "/One");
    WindowOptions &w = openListed();
    w.showPalette();
    w.TabPanelPages->setValue(4);
    // Key events reach the list only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    ListBox &list = *w.ListBoxMedia;
    list.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(column(w, 1), QStringList{"Inner"});
    // With a single row, each of these keys lands on row 0 from no selection, and that selection
    // enables Add.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown}) {
        list.setListIndex(-1);
        QTest::keyClick(&list, key);
        EXPECT_EQ(list.ListIndex(), 0) << key;
        EXPECT_TRUE(w.PushButtonMediaAdd->isEnabled()) << key;
    }

    const auto pressReturn = [&](Qt::Key key) {
        // A keypad Enter carries KeypadModifier. Both keys carry "\r" as their text.
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, "\r");
        // The event is sent with sendEvent rather than QTest, so its accepted flag can be read
        // afterwards. Clearing it first means a true result can only come from the list taking the
        // key.
        press.ignore(); // as a key nothing took
        QApplication::sendEvent(&list, &press);
        return press.isAccepted();
    };
    // Return on the folder is taken and starts the listing of Inner.
    EXPECT_TRUE(pressReturn(Qt::Key_Return));
    ASSERT_TRUE(waitForFill(w));
    EXPECT_EQ(w.MediaWhere, pictures + "/One/Inner");
    EXPECT_EQ(column(w, 1), QStringList{"x.png"});

    // Down selects the only row of Inner, the picture x.png.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.ListIndex(), 0);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // On a picture neither key is taken, and no listing starts.
        EXPECT_FALSE(pressReturn(key)) << key;
        EXPECT_FALSE(w.MediaFillRunning()) << "a picture is not entered";
        EXPECT_EQ(w.MediaWhere, pictures + "/One/Inner");
    }
    // Enter on a folder, too.
    choosePathRow(w, w.PopupMenuMediaPath->ListCount() - 2);
    // After going back to One, row 0 is the Inner folder again.
    list.setListIndex(0);
    EXPECT_TRUE(pressReturn(Qt::Key_Enter));
    ASSERT_TRUE(waitForFill(w));
    EXPECT_EQ(w.MediaWhere, pictures + "/One/Inner");
}

TEST_F(MediaTest, ANewerFillEndsAnOlderOneStillListing)
{
    // Thirty text files, f00 to f29. The arg call pads to two digits, so 5 gives "f05".
    for (int i = 0; i < 30; ++i)
        writeFile(QString("Pictures/Many/f%1.txt").arg(i, 2, 10, QChar('0')), "x");
    root().SetString("SMediaWhere", pictures + "/Many");
    WindowOptions &w = open();
    // The rest of the test needs the first listing still running when the second one starts.
    ASSERT_TRUE(w.MediaFillRunning());
    // MediaWhere is set directly, so the listing that the check box starts reads Sub.
    w.MediaWhere = pictures + "/Sub";
    w.CheckBoxMedia->setChecked(true); // fills again at once
    ASSERT_TRUE(waitForFill(w));
    ASSERT_TRUE(runUntilIdle()); // the older fill has taken its next turn, which ends it
    // Only Sub's pictures are listed, with nothing left over from Many, and the path pop-up names
    // Sub.
    EXPECT_EQ(column(w, 1), (QStringList{"inner1.png", "inner2.png"}));
    EXPECT_EQ(w.PopupMenuMediaPath->Text(), "Sub");
}

TEST_F(MediaTest, SelectionShowsAThumbnailAndSetsTheButtons)
{
    WindowOptions &w = openListed();
    const struct {
        const char *name;
        // An empty size means the well must hold no picture.
        QSize thumbnail; // empty: no picture
        bool add;
    } cases[] = {
        {"a.jpg", {114, 57}, true},
        {"B.png", {42, 84}, true},
        {"notes.txt", {}, false},
        {"Sub", {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w.ListBoxMedia->setListIndex(rowNamed(w, c.name));
        // A picture row shows its thumbnail, sized as in ThumbnailSizes: 200 x 100 gives 114 x 57,
        // and 30 x 60 gives 42 x 84. A text file empties the well.
        EXPECT_EQ(w.ImageWellMedia->Image().isNull(), c.thumbnail.isEmpty());
        if (!c.thumbnail.isEmpty())
            EXPECT_EQ(w.ImageWellMedia->Image().size(), c.thumbnail);
        // Add is on for a picture or a folder, and off for a file that is neither.
        EXPECT_EQ(w.PushButtonMediaAdd->isEnabled(), c.add);
        EXPECT_TRUE(w.PushButtonMediaAddSelected->isEnabled());
    }

    // A picture that went away after the listing: neither picture nor folder.
    w.ListBoxMedia->setListIndex(rowNamed(w, "a.jpg"));
    // The file goes away while its row stays in the list.
    QFile::remove(pictures + "/a.jpg");
    // Moving away and back makes the selection read the file again, now missing.
    w.ListBoxMedia->setListIndex(rowNamed(w, "B.png"));
    w.ListBoxMedia->setListIndex(rowNamed(w, "a.jpg"));
    EXPECT_TRUE(w.ImageWellMedia->Image().isNull());
    EXPECT_FALSE(w.PushButtonMediaAdd->isEnabled());
}

TEST_F(MediaTest, AddTakesTheSelectedPictureOrScansTheSelectedFolder)
{
    WindowOptions &w = openListed();
    w.ListBoxMedia->setListIndex(rowNamed(w, "a.jpg"));
    w.PushButtonMediaAdd->click();
    // A picture is added as one row, with its name and its full path.
    ASSERT_EQ(files().ListCount(), 1);
    EXPECT_EQ(files().Cell(0, 0), "a.jpg");
    EXPECT_EQ(files().Cell(0, 1), pictures + "/a.jpg");

    w.ListBoxMedia->setListIndex(rowNamed(w, "Sub"));
    w.PushButtonMediaAdd->click();
    // A folder is handed to a scan job, so the test waits until the latest scan reports finished.
    ASSERT_TRUE(runUntil([this] { return app_->state().latestScan() && app_->state().latestScan()->finished(); }));
    // The earlier a.jpg plus Sub's two pictures gives 3.
    EXPECT_EQ(files().ListCount(), 3);

    // After a fill no row is selected: Add is off and would take nothing.
    w.CheckBoxMedia->setChecked(true);
    ASSERT_TRUE(waitForFill(w));
    EXPECT_FALSE(w.PushButtonMediaAdd->isEnabled());
    // Forcing the button on shows that the click itself adds nothing without a selected row.
    w.PushButtonMediaAdd->setEnabled(true);
    w.PushButtonMediaAdd->click();
    EXPECT_EQ(files().ListCount(), 3);
}

TEST_F(MediaTest, AddSelectedHandsOverEveryCheckedRowAndKeepsTheMarks)
{
    WindowOptions &w = openListed();
    for (const char *name : {"a.jpg", "notes.txt", "Sub"})
        w.ListBoxMedia->setCellCheck(rowNamed(w, name), 0, true);
    // QCoro::waitFor runs the coroutine to its end before the checks.
    QCoro::waitFor(w.PushButtonMediaAddSelected_Action());
    ASSERT_TRUE(runUntil([this] { return app_->state().latestScan() && app_->state().latestScan()->finished(); }));
    QStringList added;
    for (int row = 0; row < files().ListCount(); ++row)
        added.append(files().Cell(row, 0));
    // Sorted so that the check does not depend on the order in which items arrive.
    added.sort();
    EXPECT_EQ(added, (QStringList{"a.jpg", "inner1.png", "inner2.png"}));
    EXPECT_TRUE(w.ListBoxMedia->CellCheck(rowNamed(w, "a.jpg"), 0)) << "the marks stay";
    EXPECT_FALSE(w.ListBoxMedia->CellCheck(rowNamed(w, "B.png"), 0));

    QCoro::waitFor(w.PushButtonMediaSelectAll_Action());
    for (int row = 0; row < w.ListBoxMedia->ListCount(); ++row)
        EXPECT_TRUE(w.ListBoxMedia->CellCheck(row, 0)) << row;
    // Select All checks boxes only; the selected row stays none.
    EXPECT_EQ(w.ListBoxMedia->ListIndex(), -1) << "the selection is not touched";
}

// Add Selected pressed while Select All still checks the rows takes every row: the click waits
// until Select All has ended.
TEST_F(MediaTest, AddSelectedClickedDuringSelectAllTakesEveryRow)
{
    // Enough rows that Select All is still working when the second click arrives.
    constexpr int Many = 200;
    for (int i = 0; i < Many; ++i)
        savePicture(pictures + QString("/m%1.png").arg(i), {4, 4});
    WindowOptions &w = openListed();
    // More than Many, since the items from SetUp are listed too.
    ASSERT_GT(w.ListBoxMedia->ListCount(), Many);
    w.TabPanelPages->setValue(4);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, Waiting::Deadline));

    for (QPushButton *button : {w.PushButtonMediaSelectAll, w.PushButtonMediaAddSelected})
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button->mapTo(&w, button->rect().center()));
    // Waits until the input hold is released and the latest scan has finished.
    ASSERT_TRUE(runUntil([this] {
        return !app_->inputHold().holding() && app_->state().latestScan() && app_->state().latestScan()->finished();
    })) << "the folder's row was not taken; rows added: " << files().ListCount();
    // 200 m pictures, a.jpg, B.png, and Sub's two pictures make Many + 4. notes.txt adds nothing.
    EXPECT_EQ(files().ListCount(), Many + 4) << "every picture, and the two of the folder";
}

TEST_F(MediaTest, ThumbnailSizes)
{
    const struct {
        QSize picture;
        QSize thumbnail;
    } cases[] = {
        {{2000, 1000}, {114, 57}}, {{1000, 2000}, {42, 84}}, {{1000, 1000}, {84, 84}},
        {{100, 50}, {114, 57}},    {{400, 300}, {114, 86}},  {{1330, 1000}, {114, 86}},
        {{1000, 1}, {114, 1}},     {{1, 1000}, {1, 84}},
    };
    // The cases fit the picture inside 114 x 84, round each side, and keep every side at least 1.
    // For example, 400 x 300 scales to 114 x 85.5, which rounds to 86. 1000 x 1 gives 114 x 0.114,
    // which becomes 1. 100 x 50 is enlarged to 114 x 57.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height());
        EXPECT_EQ(WindowOptions::MediaThumbnailSize(c.picture), c.thumbnail);
    }
    // Small pictures are enlarged; the well shows the thumbnail at its exact size.
    EXPECT_EQ(WindowOptions::MakeImageMedia(savePicture(path("t/small.png"), {100, 50})).size(), QSize(114, 57));
    EXPECT_EQ(WindowOptions::MakeImageMedia(savePicture(path("t/line.png"), {1000, 1})).size(), QSize(114, 1));
}

TEST_F(MediaTest, APictureWithASideOfZeroOrNoPictureGivesNoThumbnail)
{
    // A bitmap header that claims 10 x 0 pixels.
    QByteArray bmp("BM");
    // Appends v as four bytes, lowest first, as the bitmap format stores its numbers.
    const auto le32 = [&bmp](quint32 v) { for (int i = 0; i < 4; ++i) bmp.append(char((v >> (8 * i)) & 0xFF)); };
    // The same for a two-byte value.
    const auto le16 = [&bmp](quint16 v) { bmp.append(char(v & 0xFF)).append(char(v >> 8)); };
    le32(54); le32(0); le32(54);                       // file size, reserved, pixel offset
    le32(40); le32(10); le32(0); le16(1); le16(24);   // header size, width, height 0, planes, bits
    le32(0); le32(0); le32(2835); le32(2835); le32(0); le32(0);
    // A zero side, a file that is no picture, and a missing file each give a null image.
    EXPECT_TRUE(WindowOptions::MakeImageMedia(writeFile("t/zero.bmp", bmp)).isNull());
    EXPECT_TRUE(WindowOptions::MakeImageMedia(writeFile("t/words.png", "no picture")).isNull());
    EXPECT_TRUE(WindowOptions::MakeImageMedia(home() + "/t/missing.png").isNull());

    // Selecting such a file in the list empties the well and never divides by zero.
    writeFile("Pictures/zero.bmp", bmp);
    WindowOptions &w = openListed();
    w.ListBoxMedia->setListIndex(rowNamed(w, "a.jpg"));
    // A thumbnail is shown first, so the next selection has something to empty.
    ASSERT_FALSE(w.ImageWellMedia->Image().isNull());
    w.ListBoxMedia->setListIndex(rowNamed(w, "zero.bmp"));
    EXPECT_TRUE(w.ImageWellMedia->Image().isNull());
}

TEST_F(MediaTest, TheWellShowsAndTakesTheWatermarkPicture)
{
    const QString mark = savePicture(path("marks/logo.png"), {160, 80});
    root().SetString("WatermarkImage", mark);
    WindowOptions &w = openListed();
    // The Media well starts with the stored watermark picture at watermark-thumbnail size: 160 x
    // 80 gives 80 x 40.
    EXPECT_EQ(w.ImageWellMedia->Image().size(), QSize(80, 40));
    EXPECT_EQ(w.StaticTextImage->text(), "logo.png");

    const QString other = savePicture(path("marks/other.png"), {40, 80});
    const QImage mediaBefore = w.ImageWellMedia->Image();
    // A drop on the Media well takes the first item as the watermark picture.
    emit w.ImageWellMedia->DropObject({other, mark});
    EXPECT_EQ(root().GetString("WatermarkImage", ""), other);
    EXPECT_EQ(w.StaticTextImage->text(), "other.png");
    // The watermark well's thumbnail of the 40 x 80 picture keeps its size, since its longer side
    // is already 80.
    EXPECT_EQ(w.ImageWellWatermarkImage->Image().size(), QSize(40, 80));
    EXPECT_EQ(w.ImageWellMedia->Image(), mediaBefore) << "the Media well keeps its picture";

    // A dropped file that is no picture leaves the stored watermark as it was.
    emit w.ImageWellMedia->DropObject({pictures + "/notes.txt"});
    EXPECT_EQ(root().GetString("WatermarkImage", ""), other) << "no picture: nothing happens";
}

// The Media page listing a folder of photos, for a person to look at. Run on demand:
//   LC_SCREENSHOT_PHOTOS=<folder of photos> LC_SCREENSHOTS=<folder for the PNGs>
//   test_ui --gtest_also_run_disabled_tests --gtest_filter='*MediaScreenshot*'
TEST_F(MediaTest, DISABLED_MediaScreenshot)
{
    const QString photos = qEnvironmentVariable("LC_SCREENSHOT_PHOTOS");
    const QString out = qEnvironmentVariable("LC_SCREENSHOTS");
    // Skipped unless both variables name folders.
    if (photos.isEmpty() || out.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOT_PHOTOS and LC_SCREENSHOTS name the photos and the output folder";
    QDir().mkpath(out);
    root().SetString("SMediaWhere", photos);
    WindowOptions &w = openListed();
    w.TabPanelPages->setValue(4);
    w.show();
    ASSERT_GE(w.ListBoxMedia->ListCount(), 3);
    // Rows 0 and 2 checked and row 1 selected, so the picture shows both marks.
    w.ListBoxMedia->setCellCheck(0, 0, true);
    w.ListBoxMedia->setCellCheck(2, 0, true);
    w.ListBoxMedia->setListIndex(1);
    // Lets the listing, layout and thumbnail settle before the grab.
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(w.grab().save(out + "/options-media.png"));
}

// Qt reads whether a list's cell is on screen from its place in the view, which a hidden page
// keeps: the cells of the Media page count as off screen while another page shows (or the window
// is hidden), and as on screen while it shows, but for the column that is never seen.
TEST_F(MediaTest, CellsOfTheMediaListAreOffScreenWhileItsPageIsHidden)
{
    WindowOptions &w = openListed();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The page is chosen after the window is shown.
    w.TabPanelPages->setValue(4); // the list is laid out once it has been seen
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(w.ListBoxMedia)->tableInterface();
    ASSERT_NE(table, nullptr);
    // Waits until all five rows of the Pictures folder are known to accessibility.
    ASSERT_TRUE(runUntil([&] { return table->rowCount() == 5; })); // every row joined the view
    // Reads the invisible flag that a screen reader sees for one cell.
    const auto offScreen = [&](int row, int column) { return table->cellAt(row, column)->state().invisible; };
    const struct {
        const char *when;
        int page;
        bool shown;
    } cases[] = {{"Media page", 4, true}, {"Settings page", 0, false}, {"Watermark page", 2, false},
                 {"Media page again", 4, true}, {"window hidden", 4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        w.TabPanelPages->setValue(c.page);
        // Only the last case hides the window; the others keep it shown and switch pages.
        w.setVisible(std::string(c.when) != "window hidden");
        for (int row = 0; row < table->rowCount(); ++row) {
            // Columns 0 to 3 follow the page's visibility.
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(offScreen(row, column), !c.shown) << row << "," << column;
            EXPECT_TRUE(offScreen(row, 4)); // the item's path, never seen
        }
        // The list itself reports the same state as its cells.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ListBoxMedia)->state().invisible, !c.shown);
    }
}

// A screen reader names the Media list's check-box column and each of its boxes, and reads
// whether a box is checked.
TEST_F(MediaTest, TheCheckBoxColumnIsNamedAndTellsWhetherEachBoxIsChecked)
{
    WindowOptions &w = openListed();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.TabPanelPages->setValue(4);
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(w.ListBoxMedia)->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(runUntil([&] { return table->rowCount() == 5; }));
    // Only row 1 is checked, so each box must report its own state.
    w.ListBoxMedia->setCellCheck(1, 0, true);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(w.ListBoxMedia)->child(0); // the heading row comes first
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::ColumnHeader);
    // The heading of the check-box column carries the Add Selected name.
    EXPECT_EQ(heading->text(QAccessible::Name), "Add Selected");
    for (int row = 0; row < table->rowCount(); ++row) {
        QAccessibleInterface *box = table->cellAt(row, 0);
        EXPECT_EQ(box->text(QAccessible::Name), "Add Selected") << row;
        EXPECT_TRUE(box->state().checkable) << row;
        // Checked for row 1 only.
        EXPECT_EQ(box->state().checked, row == 1) << row;
    }
    w.ListBoxMedia->setCellCheck(1, 0, false);
    EXPECT_FALSE(table->cellAt(1, 0)->state().checked);
}
