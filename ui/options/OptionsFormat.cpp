// Format and quality: the two pop-ups, the target-size field and its summary label. Neither
// changes the previewed picture, so nothing here asks for a preview.
#include "ui/options/WindowOptions.h"

#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

namespace K = PreferenceKeys;

// Each opening fills the three format rows and then selects the row whose caption matches the
// stored format.
void WindowOptions::PopupMenuFormat_Open()
{
    PopupMenuFormat->fill({QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("PSD")});
    PopupMenuFormat->selectCaption(storedString(K::SFormat));
}

void WindowOptions::PopupMenuFormat_Change() { prefs().SetString(QString::fromLatin1(K::SFormat), PopupMenuFormat->Text()); }

void WindowOptions::PopupMenuQuality_Open()
{
    PopupMenuQuality->fill({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"), QStringLiteral("Lossless"),
                            QStringLiteral("-"), QStringLiteral("Target Size")});
    PopupMenuQuality->selectCaption(storedString(K::SQuality));
    // Opening and changing the quality both end here, so the target label's visibility always
    // follows the selected row.
    showTargetLabel();
}

void WindowOptions::PopupMenuQuality_Change()
{
    prefs().SetString(QString::fromLatin1(K::SQuality), PopupMenuQuality->Text());
    showTargetLabel();
}

void WindowOptions::showTargetLabel()
{
    // The match ignores case, so a stored "target size" also shows the label; every other row
    // hides it.
    StaticTextTarget->setVisible(PopupMenuQuality->Text().compare(QLatin1String("Target Size"), Qt::CaseInsensitive) == 0);
}

void WindowOptions::EditFieldSizeTarget_Open()
{
    setNumber(EditFieldSizeTarget, storedInteger(K::CTarget));
    // The label is built from the field's text after setNumber has written it, so both read alike.
    StaticTextTarget->setText(EditFieldSizeTarget->text() + QStringLiteral(" kb"));
}

void WindowOptions::EditFieldSizeTarget_TextChange()
{
    // Every keystroke stores the parsed number, even a value below the minimum of 8.
    prefs().SetInteger(QString::fromLatin1(K::CTarget), Numbers::Val(EditFieldSizeTarget->text()));
    StaticTextTarget->setText(EditFieldSizeTarget->text() + QStringLiteral(" kb")); // the text as typed
}

void WindowOptions::EditFieldSizeTarget_LostFocus()
{
    // The floor is enforced only when focus leaves; for example, 3 becomes "8" at that point.
    if (number(EditFieldSizeTarget) < 8)
        EditFieldSizeTarget->setText(QStringLiteral("8"));
}

void WindowOptions::StaticTextTarget_Open()
{
    // This label is built from the stored key, not from the field's text.
    StaticTextTarget->setText(Numbers::Str(std::int64_t(storedInteger(K::CTarget))) + QStringLiteral(" kb"));
}
