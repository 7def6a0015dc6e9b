// The watermark and destination controls, and which option changes ask for a preview.
#include "OptionsFixture.h"

#include "platform/SpecialFolders.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

namespace {
// Writes a solid picture of the given size, with the format chosen by Qt from the suffix. The path
// is returned for use inline.
QString writePicture(const QString &path, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(path);
    return path;
}
} // namespace

TEST_F(OptionsTest, EachPositionButtonStoresItsIndexWithOnePreview)
{
    WindowOptions &w = open();
    // The grid buttons are numbered 1 to 9.
    for (int index : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        // Counts restart for each click, so every click must account for exactly one preview.
        resetCounts();
        w.positionButton(index)->click();
        EXPECT_EQ(root().GetInteger("WatermarkPosition", -1), index);
        EXPECT_EQ(previews_, 1) << index;
        // Exactly one button is on after each click: the one just clicked.
        for (int other = 1; other <= 9; ++other)
            EXPECT_EQ(w.positionButton(other)->isChecked(), other == index);
    }
}

TEST_F(OptionsTest, AStoredPositionOutsideTheGridTurnsOnNoButton)
{
    // 12 lies outside the 1 to 9 grid.
    root().SetInteger("WatermarkPosition", 12);
    WindowOptions &w = open();
    for (int index = 1; index <= 9; ++index)
        EXPECT_FALSE(w.positionButton(index)->isChecked());
    // Opening leaves the stored value as it was, rather than overwriting it.
    EXPECT_EQ(root().GetInteger("WatermarkPosition", -1), 12);
}

TEST_F(OptionsTest, WhichChangesAskForAPreview)
{
    struct Case {
        const char *what;
        // Stored before the window opens, since some changes ask for a preview only while a
        // watermark is set.
        const char *kind; // SWatermark before the change
        std::function<void(WindowOptions &)> act;
        // For example, a watermark size of 3 asks nothing while typed and one preview once the
        // field is left, the case name saying it becomes 4. 12 asks at once. Text asks only on
        // leaving, and only with the Text kind.
        int previews;
    };
    // Wraps the fixture's leave so that the case lambdas can capture it by copy.
    const auto leaveField = [this](EditField *field) { leave(field); };
    const Case cases[] = {
        {"format", "None", [](WindowOptions &w) { w.PopupMenuFormat->setListIndex(1); }, 0},
        {"quality", "None", [](WindowOptions &w) { w.PopupMenuQuality->setListIndex(0); }, 0},
        {"target typed and left", "None", [=](WindowOptions &w) { w.EditFieldSizeTarget->setText("3"); leaveField(w.EditFieldSizeTarget); }, 0},
        {"pdf pages", "None", [](WindowOptions &w) { w.PopupMenuPDF->setListIndex(2); w.EditFieldPDFto->setText("4"); }, 0},
        {"rename", "None", [](WindowOptions &w) { w.PopupMenuRename->setListIndex(2); w.EditFieldPrefix->setText("x"); }, 0},
        {"destination", "None", [](WindowOptions &w) { w.PopupMenuWhere->setListIndex(3); }, 0},
        {"percentage", "None", [](WindowOptions &w) { w.EditFieldSizePercentage->setText("20"); }, 0},
        {"size pop-up", "None", [](WindowOptions &w) { w.PopupMenuSize->setListIndex(4); }, 1},
        {"size to original also sets the mode", "None", [](WindowOptions &w) { w.PopupMenuSize->setListIndex(0); }, 2},
        {"size mode", "None", [](WindowOptions &w) { w.PopupMenuSizeMode->setListIndex(0); }, 1},
        {"size typed: none until left", "None", [](WindowOptions &w) { w.EditFieldSizePixels->setText("900"); }, 0},
        {"size left", "None", [=](WindowOptions &w) { leaveField(w.EditFieldSizePixels); }, 1},
        {"crop pop-up", "None", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); }, 1},
        {"crop scale", "None", [](WindowOptions &w) { w.CheckBoxCropScale->setChecked(false); }, 1},
        {"crop ratio left", "None", [=](WindowOptions &w) { leaveField(w.EditFieldCropRatio2); }, 1},
        {"watermark kind", "None", [](WindowOptions &w) { w.PopupMenuWatermark->setListIndex(2); }, 1},
        {"font without a watermark", "None", [](WindowOptions &w) { w.PopupMenuWatermarkFont->setListIndex(1); }, 0},
        {"font with a watermark", "Date", [](WindowOptions &w) { w.PopupMenuWatermarkFont->setListIndex(1); }, 1},
        {"size 3 typed", "Date", [](WindowOptions &w) { w.EditFieldWatermarkSize->setText("3"); }, 0},
        {"size 3 left becomes 4", "Date", [=](WindowOptions &w) { w.EditFieldWatermarkSize->setText("3"); leaveField(w.EditFieldWatermarkSize); }, 1},
        {"size 12 typed", "Date", [](WindowOptions &w) { w.EditFieldWatermarkSize->setText("12"); }, 1},
        {"size typed without a watermark", "None", [](WindowOptions &w) { w.EditFieldWatermarkSize->setText("12"); }, 0},
        {"text typed", "Text", [](WindowOptions &w) { w.EditFieldWatermarkText->setText("abc"); }, 0},
        {"text left", "Text", [=](WindowOptions &w) { leaveField(w.EditFieldWatermarkText); }, 1},
        {"text left with the date kind", "Date", [=](WindowOptions &w) { leaveField(w.EditFieldWatermarkText); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store per case, named after it, so no earlier case leaves values behind.
        freshStore(QString(c.what) + ".plist"); // from the defaults
        root().SetString("SWatermark", c.kind);
        WindowOptions &w = open();
        // Previews asked for while opening are not counted.
        resetCounts();
        c.act(w);
        EXPECT_EQ(previews_, c.previews);
        // Closed so that the next case opens a new window from its own store.
        closeWindow();
    }
}

TEST_F(OptionsTest, ColourPickerStoresAConfirmedColourAndAlwaysAsksForAPreview)
{
    WindowOptions &w = open();
    resetCounts();
    // With no answer set, the click still gives the swatch and the store a colour and asks for one
    // preview.
    desktop_->colorAnswer.reset();
    QTest::mouseClick(w.RectangleWatermarkColor, Qt::LeftButton);
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(220, 40, 20));
    EXPECT_EQ(root().GetColor("WatermarkTextColor", Qt::black), QColor(220, 40, 20));
    EXPECT_EQ(previews_, 1);
    // The picker is shown with this prompt and opens on black.
    EXPECT_EQ(desktop_->titles.value(0), "Select your favorite color");
    EXPECT_EQ(desktop_->pickerStart, QColor(Qt::black));

    desktop_->colorAnswer = QColor(10, 200, 30);
    QTest::mouseClick(w.RectangleWatermarkColor, Qt::LeftButton);
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(10, 200, 30));
    EXPECT_EQ(root().GetColor("WatermarkTextColor", Qt::black), QColor(10, 200, 30));
    // The second click counts a second preview, with the chosen colour stored.
    EXPECT_EQ(previews_, 2);
}

// Without a mouse: Space, Return or Enter on the focused swatch run what a click runs, the
// same prompt, the same preset colour, a preview whether or not a colour was confirmed; a held
// key opens the picker once. A click focuses the swatch too.
TEST_F(OptionsTest, TheColourSwatchIsChosenByKeyboardAsByAClick)
{
    WindowOptions &w = open();
    w.showPalette();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    w.TabPanelPages->setValue(2);
    w.PopupMenuWatermarkFont->setFocus(Qt::TabFocusReason);
    // Tab from the font pop-up must land on the swatch; the rest of the test relies on that focus.
    QTest::keyClick(w.PopupMenuWatermarkFont, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.RectangleWatermarkColor);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<QColor> answer;
    } keys[] = {
        {Qt::Key_Space, Qt::NoModifier, QColor(10, 200, 30)},
        {Qt::Key_Return, Qt::NoModifier, std::nullopt},
        {Qt::Key_Enter, Qt::KeypadModifier, QColor(40, 50, 60)},
    };
    // The colour the swatch should show. A key whose answer is empty leaves the previous one in
    // place.
    QColor shown = w.RectangleWatermarkColor->FillColor();
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        desktop_->titles.clear();
        desktop_->pickerStart = QColor();
        desktop_->colorAnswer = k.answer;
        resetCounts();
        QTest::keyClick(w.RectangleWatermarkColor, k.key, k.modifiers);
        EXPECT_EQ(desktop_->titles, QStringList{"Select your favorite color"});
        // The picker opens on black each time, whatever colour was stored before.
        EXPECT_EQ(desktop_->pickerStart, QColor(Qt::black));
        if (k.answer)
            shown = *k.answer;
        EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), shown);
        EXPECT_EQ(root().GetColor("WatermarkTextColor", Qt::black), shown);
        // One preview for every key, including Return, whose answer is empty.
        EXPECT_EQ(previews_, 1);
    }
    desktop_->titles.clear();
    // The last argument marks the press as an autorepeat, which must open no picker.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(w.RectangleWatermarkColor, &repeat);
    EXPECT_TRUE(desktop_->titles.isEmpty());
    // A key the swatch does not handle opens nothing.
    QTest::keyClick(w.RectangleWatermarkColor, Qt::Key_A); // no key of the swatch
    EXPECT_TRUE(desktop_->titles.isEmpty());

    // Focus is moved elsewhere first, so the click must be what gives the swatch focus.
    w.EditFieldWatermarkText->setFocus();
    QTest::mouseClick(w.RectangleWatermarkColor, Qt::LeftButton);
    EXPECT_EQ(desktop_->titles, QStringList{"Select your favorite color"});
    EXPECT_TRUE(w.RectangleWatermarkColor->hasFocus());
}

// The focus is marked by a ring around the swatch's border; the fill keeps its colour.
TEST_F(OptionsTest, TheSwatchsFocusMarkLeavesItsFillAsItIs)
{
    WindowOptions &w = open();
    w.showPalette();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    w.TabPanelPages->setValue(2);
    ColorSwatch &swatch = *w.RectangleWatermarkColor;
    const QColor fill = swatch.FillColor();
    // Sets the focus as asked, confirms it took, then grabs the swatch as drawn.
    const auto picture = [&](bool focused) {
        if (focused)
            swatch.setFocus(Qt::TabFocusReason);
        else
            w.EditFieldWatermarkText->setFocus();
        EXPECT_EQ(swatch.hasFocus(), focused);
        return swatch.grab().toImage();
    };
    const QImage plain = picture(false), marked = picture(true);
    // Inset by the ring plus one on every side, leaving only pixels inside the ring and border.
    // Each of these must show the fill, whether or not the swatch has focus.
    const QRect inner = swatch.rect().adjusted(ColorSwatch::kFocusRing + 1, ColorSwatch::kFocusRing + 1,
                                               -ColorSwatch::kFocusRing - 1, -ColorSwatch::kFocusRing - 1);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            ASSERT_EQ(plain.pixelColor(x, y), fill) << x << "," << y;
            ASSERT_EQ(marked.pixelColor(x, y), fill) << x << "," << y;
        }
    // Unfocused, the corner pixel is the border colour. Focused, the ring in the highlight colour
    // takes the corner, and the border shows just inside it.
    EXPECT_EQ(plain.pixelColor(0, 0), swatch.BorderColor());
    EXPECT_EQ(marked.pixelColor(0, 0), swatch.palette().color(QPalette::Highlight));
    EXPECT_EQ(marked.pixelColor(ColorSwatch::kFocusRing, ColorSwatch::kFocusRing), swatch.BorderColor());
}

TEST_F(OptionsTest, ThumbnailsHaveALongerSideOf80AndNeverDivideByZero)
{
    struct Case {
        QSize picture;
        QSize thumbnail;
    };
    const Case cases[] = {
        {{1600, 1200}, {80, 60}}, {{1200, 1600}, {60, 80}}, {{500, 500}, {80, 80}},
        {{40, 30}, {80, 60}},     {{4000, 10}, {80, 1}},    {{10, 4000}, {1, 80}},
    };
    // Each case scales the longer side to 80, enlarging small pictures too. For example, 1600 x
    // 1200 gives 80 x 60, and 40 x 30 gives 80 x 60. 4000 x 10 gives 80 x 0.2, kept at 1.
    for (const Case &c : cases) {
        const QString file = writePicture(path("thumb.png"), c.picture);
        EXPECT_EQ(WindowOptions::MakeImage(file).size(), c.thumbnail) << c.picture.width() << "x" << c.picture.height();
    }
    // An empty file, a text file and a folder each give a null image.
    EXPECT_TRUE(WindowOptions::MakeImage(writeFile("empty.png", "")).isNull());
    EXPECT_TRUE(WindowOptions::MakeImage(writeFile("notes.txt", "no picture")).isNull());
    EXPECT_TRUE(WindowOptions::MakeImage(home()).isNull());
}

TEST_F(OptionsTest, WatermarkPictureFromTheStoreADropAndTheSelectButton)
{
    const QString first = writePicture(path("pictures/first.png"), {160, 120});
    const QString second = writePicture(path("pictures/second.png"), {100, 200});
    const QString text = writeFile("pictures/readme.txt", "no picture");
    root().SetString("WatermarkImage", first);
    WindowOptions &w = open();
    // 160 x 120 is shown as 80 x 60, and the label shows only the file name.
    EXPECT_EQ(w.ImageWellWatermarkImage->Image().size(), QSize(80, 60));
    EXPECT_EQ(w.StaticTextImage->text(), "first.png");
    EXPECT_TRUE(w.ImageWellWatermarkImage->acceptDrops());

    resetCounts();
    // A drop: the first item counts; a file that is no picture changes nothing.
    emit w.ImageWellWatermarkImage->DropObject({text, second});
    // A first item that is no picture rejects the whole drop, even with a picture after it.
    EXPECT_EQ(root().GetString("WatermarkImage", ""), first);
    emit w.ImageWellWatermarkImage->DropObject({second, text});
    EXPECT_EQ(root().GetString("WatermarkImage", ""), second);
    EXPECT_EQ(w.StaticTextImage->text(), "second.png");
    // 100 x 200 becomes 40 x 80.
    EXPECT_EQ(w.ImageWellWatermarkImage->Image().size(), QSize(40, 80));

    // Select: cancel and a non-picture change nothing; a picture is taken.
    desktop_->fileAnswer.clear();
    // An empty file answer acts as cancel.
    w.PushButtonWatermarkSelectImage->click();
    desktop_->fileAnswer = text;
    w.PushButtonWatermarkSelectImage->click();
    EXPECT_EQ(root().GetString("WatermarkImage", ""), second);
    desktop_->fileAnswer = first;
    w.PushButtonWatermarkSelectImage->click();
    EXPECT_EQ(root().GetString("WatermarkImage", ""), first);
    EXPECT_EQ(w.StaticTextImage->text(), "first.png");
    EXPECT_EQ(desktop_->titles.value(0), "Select an image file");
    // None of these asked for a preview, and the kind stays None: taking a picture does not switch
    // the watermark on.
    EXPECT_EQ(previews_, 0);
    EXPECT_EQ(root().GetString("SWatermark", ""), "None");
}

TEST_F(OptionsTest, AStoredWatermarkPathThatIsNoPictureShowsNothingAndStays)
{
    // A folder, a missing file and a text file in turn.
    for (const QString &stored : {SpecialFolders::System(), home() + "/gone/away.png", writeFile("x.txt", "text")}) {
        root().SetString("WatermarkImage", stored);
        WindowOptions &w = open();
        EXPECT_TRUE(w.ImageWellWatermarkImage->Image().isNull());
        EXPECT_EQ(w.StaticTextImage->text(), "");
        // The stored path is kept even though nothing is shown for it.
        EXPECT_EQ(root().GetString("WatermarkImage", ""), stored);
        closeWindow();
    }
}

TEST_F(OptionsTest, FontsComeFromTheSystemAndAStoredFontNotInstalledShowsItsSubstitute)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // The first case depends on Helvetica being absent.
    ASSERT_FALSE(families.contains("Helvetica")); // the default font is not installed here
    // Helvetica stands in as Nimbus Sans (fonts-urw-base35); an unknown name as the default face.
    const struct {
        const char *stored, *shown;
    } cases[] = {
        {"Helvetica", "Nimbus Sans"},
        {"No Such Font Anywhere", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        root().SetString("WatermarkFont", c.stored);
        WindowOptions &w = open();
        // The pop-up offers exactly the system's families.
        EXPECT_EQ(w.PopupMenuWatermarkFont->ListCount(), families.size());
        ASSERT_GE(w.PopupMenuWatermarkFont->ListIndex(), 0);
        const QString shown = w.PopupMenuWatermarkFont->Text();
        // The list may name a family with its foundry, as "Nimbus Sans [urw]".
        EXPECT_TRUE(shown.startsWith(c.shown ? QString(c.shown) : QFontInfo(QFont(c.stored)).family())) << shown.toStdString();
        // Showing a substitute does not write it into the store.
        EXPECT_EQ(root().GetString("WatermarkFont", ""), c.stored); // kept until another is chosen
        // Choosing another font stores it.
        const int other = w.PopupMenuWatermarkFont->ListIndex() == 0 ? 1 : 0;
        w.PopupMenuWatermarkFont->setListIndex(other);
        // The stored name is the family as the system spells it.
        EXPECT_EQ(root().GetString("WatermarkFont", ""), families[other]);
        closeWindow();
    }

    // An installed font stored in another letter case is selected and stored as the list spells it.
    const QString font = families.last();
    // The stored name differs from the list only in letter case.
    root().SetString("WatermarkFont", font.toUpper());
    WindowOptions &again = open();
    // It is matched without regard to case and stored again in the list's spelling.
    EXPECT_EQ(again.PopupMenuWatermarkFont->Text(), font);
    EXPECT_EQ(root().GetString("WatermarkFont", ""), font);
}

TEST_F(OptionsTest, DestinationFolderButtonAndPathLabel)
{
    const QString chosen = path("out/Holiday");
    QDir().mkpath(chosen);
    root().SetString("SWhere", "Custom");
    WindowOptions &w = open();
    // Before any folder is chosen, the summary reads Desktop.
    EXPECT_EQ(w.StaticTextWhere->text(), "Desktop");

    resetCounts();
    desktop_->folderAnswer = chosen;
    w.PushButtonWhere->click();
    EXPECT_EQ(root().GetString("Where", ""), chosen);
    EXPECT_EQ(w.StaticTextWhereValue->text(), chosen);
    // The summary shows only the folder's own name, while the path label shows the full path.
    EXPECT_EQ(w.StaticTextWhere->text(), "Holiday");

    // The path label opens the folder it shows.
    QTest::mouseClick(w.StaticTextWhereValue, Qt::LeftButton);
    // The folder is opened as a file URL.
    EXPECT_EQ(desktop_->opened, QStringList{QUrl::fromLocalFile(chosen).toString()});

    // Cancel stores the Desktop folder.
    desktop_->folderAnswer.clear();
    w.PushButtonWhere->click();
    // Cancelling stores the Desktop folder, not the earlier choice.
    EXPECT_EQ(root().GetString("Where", ""), SpecialFolders::Desktop());
    EXPECT_EQ(w.StaticTextWhere->text(), "Desktop");
    EXPECT_EQ(previews_, 0);
    // Neither choice asked for a preview or changed the mode.
    EXPECT_EQ(root().GetString("SWhere", ""), "Custom");

    // In "Default" mode a chosen folder leaves the summary alone.
    w.PopupMenuWhere->setListIndex(0);
    desktop_->folderAnswer = chosen;
    w.PushButtonWhere->click();
    // The summary keeps naming the default output folder, whatever folder is chosen.
    EXPECT_EQ(w.StaticTextWhere->text(), "LumenCrafter Pictures");
}

TEST_F(OptionsTest, ThePathLabelOpensOnlyAFolder)
{
    struct Case {
        QString stored;
        bool opens;
    };
    // An existing folder, the one case that must open.
    const QString folder = path("dest/here");
    QDir().mkpath(folder);
    const Case cases[] = {
        {folder, true},
        {writeFile("dest/script.sh", "#!/bin/sh\n"), false}, // a file named in the preferences
        {home() + "/gone/folder", false},                  // shows the Desktop instead, which opens
    };
    for (const Case &c : cases) {
        root().SetString("Where", c.stored);
        WindowOptions &w = open();
        desktop_->opened.clear();
        QTest::mouseClick(w.StaticTextWhereValue, Qt::LeftButton);
        const QString shown = w.StaticTextWhereValue->text();
        if (c.opens)
            EXPECT_EQ(desktop_->opened, QStringList{QUrl::fromLocalFile(c.stored).toString()});
        // Whatever opened, if anything, is a folder; a stored file is never opened.
        for (const QString &url : desktop_->opened)
            EXPECT_TRUE(QFileInfo(QUrl(url).toLocalFile()).isDir()) << url.toStdString();
        // The label shows the stored path or the Desktop folder.
        EXPECT_EQ(shown == c.stored || shown == SpecialFolders::Desktop(), true);
        closeWindow();
    }
}

TEST_F(OptionsTest, ACustomFolderThatNoLongerResolvesShowsTheDesktop)
{
    root().SetString("SWhere", "Custom");
    root().SetString("Where", home() + "/gone/deeper/folder");
    WindowOptions &w = open();
    // With even the parent missing, both labels show the Desktop.
    EXPECT_EQ(w.StaticTextWhere->text(), "Desktop");
    EXPECT_EQ(w.StaticTextWhereValue->text(), SpecialFolders::Desktop());
    // The stored path itself is left as it was.
    EXPECT_EQ(root().GetString("Where", ""), home() + "/gone/deeper/folder");
    closeWindow();
    // The parent exists but the folder does not: its own name in the summary.
    root().SetString("Where", home() + "/Missing");
    WindowOptions &again = open();
    // With the parent present, the summary still names the missing folder, while the path label
    // shows the Desktop.
    EXPECT_EQ(again.StaticTextWhere->text(), "Missing");
    EXPECT_EQ(again.StaticTextWhereValue->text(), SpecialFolders::Desktop());
}
