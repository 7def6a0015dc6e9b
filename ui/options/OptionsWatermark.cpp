// Watermark: the kind pop-up, the nine position buttons, the text, font, size and colour, and
// the picture well with its Select button; the font list and the well's thumbnail.
#include "ui/options/WindowOptions.h"

#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/ColorSwatch.h"
#include "desktop/Desktop.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "engine/FileKind.h"
#include "engine/PictureLoader.h"
#include "ui/options/RadioButtonPosition.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalBlocker>

namespace K = PreferenceKeys;

bool WindowOptions::watermarkKindIs(const QString &kind) const
{
    return storedString(K::SWatermark).compare(kind, Qt::CaseInsensitive) == 0;
}

void WindowOptions::PopupMenuWatermark_Open()
{
    PopupMenuWatermark->fill({QStringLiteral("None"), QStringLiteral("-"), QStringLiteral("Date"), QStringLiteral("Time"),
                              QStringLiteral("Date and Time"), QStringLiteral("Filename"), QStringLiteral("-"),
                              QStringLiteral("Text"), QStringLiteral("Image")});
    PopupMenuWatermark->selectCaption(storedString(K::SWatermark));
}

void WindowOptions::PopupMenuWatermark_Change()
{
    prefs().SetString(QString::fromLatin1(K::SWatermark), PopupMenuWatermark->Text());
    requestPreview();
}

void WindowOptions::RadioButtonPosition_Open(RadioButtonPosition *button)
{
    // Turning on the button that is already on raises nothing; a stored value outside 1 to 9
    // turns on none.
    if (button->index() == storedInteger(K::WatermarkPosition))
        button->setChecked(true);
}

void WindowOptions::RadioButtonPosition_Action(RadioButtonPosition *button)
{
    prefs().SetInteger(QString::fromLatin1(K::WatermarkPosition), button->index());
    requestPreview();
}

void WindowOptions::EditFieldWatermarkText_Open()
{
    EditFieldWatermarkText->setText(storedString(K::WatermarkText));
    EditFieldWatermarkText->setCursorPosition(0); // a long text shows its beginning
}

void WindowOptions::EditFieldWatermarkText_TextChange()
{
    prefs().SetString(QString::fromLatin1(K::WatermarkText), EditFieldWatermarkText->text());
}

void WindowOptions::EditFieldWatermarkText_LostFocus()
{
    if (watermarkKindIs(QStringLiteral("Text")))
        requestPreview();
}

void WindowOptions::EditFieldWatermarkSize_Open() { setNumber(EditFieldWatermarkSize, storedInteger(K::WatermarkSize)); }

void WindowOptions::EditFieldWatermarkSize_TextChange()
{
    prefs().SetInteger(QString::fromLatin1(K::WatermarkSize), Numbers::Val(EditFieldWatermarkSize->text()));
    if (!watermarkKindIs(QStringLiteral("None")) && number(EditFieldWatermarkSize) > 3)
        requestPreview();
}

void WindowOptions::EditFieldWatermarkSize_LostFocus()
{
    if (number(EditFieldWatermarkSize) < 4)
        EditFieldWatermarkSize->setText(QStringLiteral("4"));
}

void WindowOptions::PopupMenuWatermarkFont_Open()
{
    if (PopupMenuWatermarkFont->ListCount() < 10)
        MakeFontList();
}

void WindowOptions::PopupMenuWatermarkFont_Change()
{
    prefs().SetString(QString::fromLatin1(K::WatermarkFont), PopupMenuWatermarkFont->Text());
    if (!watermarkKindIs(QStringLiteral("None")))
        requestPreview();
}

// The installed fonts in the system's order; the stored font, when installed, is selected
// (the last of several matches), which stores its name as the list spells it. A stored font
// that is not installed shows as the font that stands in for it when text is drawn (the
// system's substitute, e.g. Nimbus Sans for Helvetica): that row is selected quietly, and the
// stored name stays until the user chooses another font.
void WindowOptions::MakeFontList()
{
    PopupMenuWatermarkFont->DeleteAllRows();
    const QString stored = storedString(K::WatermarkFont);
    const QStringList families = QFontDatabase::families();
    const auto lastRowOf = [&](const QString &family) {
        int match = -1;
        for (int row = 0; row < families.size(); ++row)
            if (families[row].compare(family, Qt::CaseInsensitive) == 0)
                match = row;
        return match;
    };
    for (const QString &family : families)
        PopupMenuWatermarkFont->AddRow(family);
    if (const int match = lastRowOf(stored); match >= 0) {
        PopupMenuWatermarkFont->setListIndex(match);
    } else if (const int substitute = lastRowOf(QFontInfo(QFont(stored)).family()); substitute >= 0) {
        const QSignalBlocker quiet(PopupMenuWatermarkFont);
        PopupMenuWatermarkFont->setListIndex(substitute);
    }
}

void WindowOptions::RectangleWatermarkColor_Open()
{
    const QString key = QString::fromLatin1(K::WatermarkTextColor);
    RectangleWatermarkColor->setFillColor(prefs().GetColor(key, K::defaultColor(key)));
}

void WindowOptions::RectangleWatermarkColor_MouseDown()
{
    // The picker starts at black; the preview follows whether or not a colour was chosen.
    const std::optional<QColor> chosen =
        hub_.desktop().chooseColorPrompted(this, Qt::black, QStringLiteral("Select your favorite color"));
    if (chosen) {
        RectangleWatermarkColor->setFillColor(*chosen);
        prefs().SetColor(QString::fromLatin1(K::WatermarkTextColor), *chosen);
    }
    requestPreview();
}

namespace {

// Longer side 80 pixels; a very long, thin picture still gives a thumbnail one pixel across.
QSize watermarkThumbnailSize(QSize picture)
{
    const double w = picture.width();
    const double h = picture.height();
    int width = 80;
    int height = 80;
    if (h < w)
        height = Numbers::toInt32(80.0 / (w / h));
    else
        width = Numbers::toInt32((w / h) * 80.0);
    return {std::max(1, width), std::max(1, height)};
}

} // namespace

QImage WindowOptions::MakeImage(const QString &path)
{
    // Decoded through the engine's gate, reduced where the format allows it: a picture too large
    // to decode gives no thumbnail, as an unreadable one.
    return Engine::loadPicture(path, watermarkThumbnailSize);
}

bool WindowOptions::showWatermarkPicture(const QString &path)
{
    if (!Engine::isPictureFile(path))
        return false;
    const QImage thumbnail = MakeImage(path);
    if (thumbnail.isNull())
        return false;
    ImageWellWatermarkImage->setImage(thumbnail);
    StaticTextImage->setText(QFileInfo(path).fileName());
    return true;
}

void WindowOptions::ImageWellWatermarkImage_Open()
{
    ImageWellWatermarkImage->setAcceptFiles(true);
    if (!showWatermarkPicture(storedString(K::WatermarkImage))) {
        ImageWellWatermarkImage->setImage(QImage());
        StaticTextImage->setText(QString());
    }
}

void WindowOptions::ImageWellWatermarkImage_DropObject(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString path = QFileInfo(paths.first()).absoluteFilePath(); // only the first item counts
    if (!showWatermarkPicture(path))
        return;
    prefs().SetString(QString::fromLatin1(K::WatermarkImage), path);
    update();
}

void WindowOptions::PushButtonWatermarkSelectImage_Action()
{
    const QString chosen = hub_.desktop().chooseOpenFileTitled(this, SpecialFolders::Home(),
                                                                           QStringLiteral("Select an image file"));
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (showWatermarkPicture(path))
        prefs().SetString(QString::fromLatin1(K::WatermarkImage), path);
}
