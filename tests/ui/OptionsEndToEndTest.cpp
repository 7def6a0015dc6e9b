// Each page's options, changed in the window, change the next conversion: the options are read
// the way the conversion job reads them (the keys, and the crop, scale and prefix and suffix
// controls by name) and the picture goes through the real pipeline into a real file.
#include "OptionsFixture.h"

#include "engine/Destinations.h"
#include "engine/Pipeline.h"
#include "prefs/PreferenceKeys.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"
#include "ui/options/RadioButtonPosition.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace {
// Compares red, green and blue separately, each within the tolerance, and ignores alpha. With the
// default 24, (240, 250, 255) is near white, and (200, 255, 255) is not.
bool near(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
} // namespace

// Fixture that builds the conversion request from the window and the store, then runs it through
// Engine::convertPicture as a real conversion.
class OptionsEndToEndTest : public OptionsTest {
protected:
    // A picture in the list, selected; returns its path.
    QString addPicture(const QString &name, QSize size, QColor colour = Qt::gray)
    {
        // Format_RGB32 has no alpha, so the saved source picture is fully opaque in the given
        // colour.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString file = path("sources/" + name);
        picture.save(file);
        app_->addFile(file);
        // Selects the last row of the list, which request() then reads through ListIndex().
        list().setListIndex(list().ListCount() - 1);
        return file;
    }

    ListBox &list() { return *app_->mainWindow().ListBoxFiles; }

    // The request for the selected row, read as the conversion job reads it.
    Engine::PictureRequest request()
    {
        // Most fields come from the store, each with the default used when its key is absent. The
        // crop pop-up row, the scale check box and the prefix and suffix text come straight from
        // the window's controls.
        WindowOptions &w = app_->optionsWindow();
        plistDict &r = root();
        Engine::PictureRequest q;
        const int row = list().ListIndex();
        QStringList cells;
        // The selected row's first five cells describe the source file for the request.
        for (int column = 0; column < 5; ++column)
            cells.append(list().Cell(row, column));
        q.row = Engine::RowCells::fromCells(cells);
        // How the stored size caption becomes a size depends on the primary screen's size.
        q.size.size = Engine::sizeRowOf(r.GetString("SSize", "640"), QGuiApplication::primaryScreen()->size());
        q.size.percentage = r.GetInteger("CPercentage", 50);
        q.size.customPixels = r.GetInteger("CSizePixels", 640);
        q.size.sizeMode = Engine::sizeModeOf(r.GetString("SSizeMode", "Auto"));
        q.crop.popupIndex = w.PopupMenuCrop->ListIndex();
        q.crop.scaleChecked = w.CheckBoxCropScale->isChecked();
        // Both the check box state and the stored CropScale flag go into the request.
        q.crop.scaleStored = r.GetBoolean("CropScale", true);
        q.crop.kind = Engine::cropKindOf(r.GetString("SCrop", "No Cropping"));
        q.crop.width = r.GetInteger("CCropWidth", 400);
        q.crop.height = r.GetInteger("CCropHeight", 400);
        q.crop.ratio1 = r.GetInteger("CCropRatio1", 1);
        q.crop.ratio2 = r.GetInteger("CCropRatio2", 1);
        q.watermark.kind = Engine::watermarkKindOf(r.GetString("SWatermark", "None"));
        q.watermark.text = r.GetString("WatermarkText", QString::fromLatin1(PreferenceKeys::EngineWatermarkText));
        q.watermark.font = r.GetString("WatermarkFont", "Helvetica");
        q.watermark.size = r.GetInteger("WatermarkSize", 10);
        q.watermark.color = r.GetColor("WatermarkTextColor", QColor(220, 40, 20));
        q.watermark.position = r.GetInteger("WatermarkPosition", 9);
        q.watermark.imagePath = r.GetString("WatermarkImage", desktopDir());
        q.output.format = r.GetString("SFormat", "JPG");
        q.output.quality = r.GetString("SQuality", "High");
        q.output.target = r.GetInteger("CTarget", 50);
        q.naming.rename = Engine::renameOf(r.GetString("SRename", "Same as Original"));
        q.naming.prefix = w.EditFieldPrefix->text();
        q.naming.suffix = w.EditFieldSuffix->text();
        q.destination.where = Engine::whereOf(r.GetString("SWhere", "Default"));
        q.destination.wherePath = r.GetString("Where", desktopDir());
        return q;
    }

    // Converts the selected row; the saved file's path, empty when nothing was saved.
    QString convert()
    {
        const Engine::Conversion result = Engine::convertPicture(request());
        // Any status other than Saved gives an empty path. A QImage or QImageReader built from
        // that path then finds no file, so the checks fail instead of crashing.
        return result.saved.status == Engine::SaveStatus::Saved ? result.saved.file : QString();
    }
};

TEST_F(OptionsEndToEndTest, SettingsPageSizeFormatRenameAndDestination)
{
    WindowOptions &w = open();
    addPicture("wide.png", {640, 480});
    const QString before = convert();
    // With untouched defaults, the output is JPG in the default output folder and keeps the
    // source's base name.
    EXPECT_EQ(QFileInfo(before).fileName(), "wide.jpg");
    EXPECT_EQ(QFileInfo(before).absolutePath(), Engine::defaultOutputFolder());

    const QString custom = path("exports");
    QDir().mkpath(custom);
    // Set before the click, so the folder request that the Where button makes is answered with
    // this folder.
    desktop_->folderAnswer = custom;
    w.PushButtonWhere->click();
    w.PopupMenuWhere->selectCaption("Custom");
    w.PopupMenuSize->selectCaption("320");
    w.PopupMenuSizeMode->selectCaption("Max. Width");
    w.PopupMenuFormat->selectCaption("PNG");
    w.PopupMenuRename->selectCaption("Prefix");
    const QString after = convert();
    EXPECT_EQ(QFileInfo(after).absolutePath(), custom);
    // Rename "Prefix" with the prefix field left at its default gives "tmb" plus the original base
    // name.
    EXPECT_EQ(QFileInfo(after).fileName(), "tmbwide.png");
    // Max. Width 320 on a 640×480 source keeps the aspect ratio, so the result is 320×240.
    EXPECT_EQ(QImageReader(after).size(), QSize(320, 240));
    EXPECT_EQ(QImageReader(after).format(), "png");
}

TEST_F(OptionsEndToEndTest, CustomPageFieldsSizeCropAndPrefix)
{
    WindowOptions &w = open();
    addPicture("photo.png", {600, 400});
    w.PopupMenuFormat->selectCaption("PNG");
    w.PopupMenuSize->selectCaption("Custom");
    w.EditFieldSizePixels->setText("300");
    // Leaving the field applies its minimum. 300 is above it, so the value stays.
    leave(w.EditFieldSizePixels);
    w.PopupMenuSizeMode->selectCaption("Max. Width");
    // 600×400 limited to width 300 gives 300×200.
    EXPECT_EQ(QImageReader(convert()).size(), QSize(300, 200));

    w.PopupMenuCrop->selectCaption("Crop by Size");
    w.EditFieldCropWidth->setText("120");
    w.EditFieldCropHeight->setText("90");
    // Crop by size overrides the scaled size, so the output is exactly the typed 120×90.
    EXPECT_EQ(QImageReader(convert()).size(), QSize(120, 90));

    w.PopupMenuRename->selectCaption("Prefix and Suffix");
    w.EditFieldPrefix->setText("p_");
    w.EditFieldSuffix->setText("_s");
    EXPECT_EQ(QFileInfo(convert()).fileName(), "p_photo_s.png");
}

TEST_F(OptionsEndToEndTest, WatermarkPageKindPositionAndPicture)
{
    WindowOptions &w = open();
    addPicture("plain.png", {200, 200}, Qt::white);
    w.PopupMenuFormat->selectCaption("PNG");
    w.PopupMenuSize->selectCaption("Same as Original");
    QImage plain(convert());
    ASSERT_FALSE(plain.isNull());
    // Before any watermark, the corner of the all-white source stays white.
    EXPECT_TRUE(near(plain.pixelColor(5, 5), Qt::white));

    QImage mark(40, 40, QImage::Format_RGB32);
    mark.fill(Qt::black);
    const QString markFile = path("marks/mark.png");
    mark.save(markFile);
    // Emitting the well's drop signal with the file path stands in for a drag of the mark file
    // onto the well.
    emit w.ImageWellWatermarkImage->DropObject({markFile});
    w.PopupMenuWatermark->selectCaption("Image");
    // Position button 1 is top left and 9 is bottom right. A 40×40 black mark then covers (10, 10)
    // in one case and (190, 190) in the other.
    w.positionButton(1)->click();
    QImage marked(convert());
    ASSERT_FALSE(marked.isNull());
    EXPECT_TRUE(near(marked.pixelColor(10, 10), Qt::black)) << "top left carries the mark";
    EXPECT_TRUE(near(marked.pixelColor(190, 190), Qt::white));

    w.positionButton(9)->click();
    QImage moved(convert());
    EXPECT_TRUE(near(moved.pixelColor(10, 10), Qt::white));
    EXPECT_TRUE(near(moved.pixelColor(190, 190), Qt::black)) << "bottom right carries the mark";
}

TEST_F(OptionsEndToEndTest, ImagePageRotationBrightnessAndReset)
{
    WindowOptions &w = open();
    addPicture("tall.png", {60, 20}, QColor(100, 100, 100));
    w.PopupMenuFormat->selectCaption("PNG");
    w.PopupMenuSize->selectCaption("Same as Original");
    w.PopupMenuRotate->selectCaption("Left");
    w.SliderBrightness->setValue(40);
    QImage turned(convert());
    // Turning a 60×20 picture left swaps its sides to 20×60.
    EXPECT_EQ(turned.size(), QSize(20, 60));
    // Brightness 40 lifts the grey 100 channel well above 150.
    EXPECT_GT(turned.pixelColor(5, 5).red(), 150);

    // QAbstractButton::click does nothing on a disabled button, so the button is enabled first.
    w.PushButtonReset->setEnabled(true);
    w.PushButtonReset->click();
    QImage original(convert());
    EXPECT_EQ(original.size(), QSize(60, 20));
    // After the reset, rotation and brightness are back to neutral. Size and the grey value come
    // through unchanged, within 2.
    EXPECT_TRUE(near(original.pixelColor(5, 5), QColor(100, 100, 100), 2));
}
