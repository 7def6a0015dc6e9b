// Cropping: the crop pop-up and its summary, the crop size and ratio fields and the
// scale-before-crop check box.
#include "ui/options/WindowOptions.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

#include <QCheckBox>

namespace K = PreferenceKeys;
using Numbers::Str;

namespace {
bool same(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
} // namespace

void WindowOptions::PopupMenuCrop_Open()
{
    // Restored from its key like every other pop-up, so that the row the conversion reads and
    // the crop it applies agree after the window was closed and made again. The rows stay.
    PopupMenuCrop->selectCaption(storedString(K::SCrop));
}

void WindowOptions::PopupMenuCrop_Change()
{
    const QString text = PopupMenuCrop->Text();
    prefs().SetString(QString::fromLatin1(K::SCrop), text);
    if (same(text, "No Cropping")) {
        PopupMenuSize->setEnabled(true);
        PopupMenuSizeMode->setEnabled(true);
        StaticTextCrop->setVisible(false);
    } else if (same(text, "Crop by Size")) {
        PopupMenuSize->setEnabled(false);
        PopupMenuSizeMode->setEnabled(false);
        StaticTextCrop->setVisible(true);
        StaticTextCrop->setText(Str(std::int64_t(storedInteger(K::CCropWidth))) + QStringLiteral(" x ") +
                                Str(std::int64_t(storedInteger(K::CCropHeight))));
    } else if (same(text, "Crop by Ratio")) {
        PopupMenuSize->setEnabled(false);
        PopupMenuSizeMode->setEnabled(false);
        StaticTextCrop->setVisible(true);
        StaticTextCrop->setText(Str(std::int64_t(storedInteger(K::CCropRatio1))) + QStringLiteral(" : ") +
                                Str(std::int64_t(storedInteger(K::CCropRatio2))));
    }
    requestPreview();
}

void WindowOptions::EditFieldCropWidth_Open() { setNumber(EditFieldCropWidth, storedInteger(K::CCropWidth)); }
void WindowOptions::EditFieldCropHeight_Open() { setNumber(EditFieldCropHeight, storedInteger(K::CCropHeight)); }
void WindowOptions::EditFieldCropRatio1_Open() { setNumber(EditFieldCropRatio1, storedInteger(K::CCropRatio1)); }
void WindowOptions::EditFieldCropRatio2_Open() { setNumber(EditFieldCropRatio2, storedInteger(K::CCropRatio2)); }

// A crop size field's TextChange: stores the number; in "Crop by Size" mode the summary shows
// the stored size, joined by the field's own separator ("x" for the width, " x " for the height).
void WindowOptions::cropSizeTextChange(EditField *field, const char *key, const char *separator)
{
    prefs().SetInteger(QString::fromLatin1(key), Numbers::Val(field->text()));
    if (same(PopupMenuCrop->Text(), "Crop by Size"))
        StaticTextCrop->setText(Str(std::int64_t(storedInteger(K::CCropWidth))) + QLatin1String(separator) +
                                Str(std::int64_t(storedInteger(K::CCropHeight))));
}

void WindowOptions::cropRatioTextChange(EditField *field, const char *key)
{
    prefs().SetInteger(QString::fromLatin1(key), Numbers::Val(field->text()));
    if (same(PopupMenuCrop->Text(), "Crop by Ratio"))
        StaticTextCrop->setText(Str(std::int64_t(storedInteger(K::CCropRatio1))) + QStringLiteral(" : ") +
                                Str(std::int64_t(storedInteger(K::CCropRatio2))));
}

// Leaving a crop size field raises it to 32 and lets the box's longer side choose the size
// mode: a wide box "Max. Width", a tall one "Max. Height"; a square one the other side's mode.
void WindowOptions::cropSizeLostFocus(bool widthField)
{
    EditField *field = widthField ? EditFieldCropWidth : EditFieldCropHeight;
    if (number(field) < 32)
        field->setText(QStringLiteral("32"));
    const int w = number(EditFieldCropWidth);
    const int h = number(EditFieldCropHeight);
    const int row = widthField ? (h < w ? 0 : 1) : (w < h ? 1 : 0);
    PopupMenuSizeMode->setListIndex(row);
    requestPreview();
}

void WindowOptions::cropRatioLostFocus(EditField *field)
{
    if (number(field) < 1)
        field->setText(QStringLiteral("1"));
    requestPreview();
}

// A click on the summary turns the ratio round (4 : 3 becomes 3 : 4) with one preview, then
// leads to the crop fields.
void WindowOptions::StaticTextCrop_MouseDown()
{
    hub_.state().setShowsPreview(false);
    const QString first = EditFieldCropRatio1->text();
    const QString second = EditFieldCropRatio2->text();
    EditFieldCropRatio1->setText(second);
    EditFieldCropRatio2->setText(first);
    hub_.state().setShowsPreview(true);
    requestPreview();
    showCustomPage(EditFieldCropWidth);
}

void WindowOptions::CheckBoxCropScale_Open()
{
    CheckBoxCropScale->setChecked(K::readBoolean(prefs(), K::CropScale));
}

void WindowOptions::CheckBoxCropScale_Action()
{
    prefs().SetBoolean(QString::fromLatin1(K::CropScale), CheckBoxCropScale->isChecked());
    requestPreview();
}
