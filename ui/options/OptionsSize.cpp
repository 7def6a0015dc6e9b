// Output size: the size and size-mode pop-ups, their caption, the custom pixel and percentage
// fields and the two summary labels.
#include "ui/options/WindowOptions.h"

#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"

#include <QGuiApplication>
#include <QScreen>

namespace K = PreferenceKeys;
using Numbers::Str;

namespace {
// Every caption test in this file goes through this case-insensitive comparison with a Latin-1
// caption.
bool same(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// These captions are indexed by the size-mode pop-up's row: 0, 1 and 2. Any other row has no
// caption.
const char *const kModeCaptions[] = {"max. width", "max. height", "max. size"};
} // namespace

void WindowOptions::PopupMenuSize_Open()
{
    // With no primary screen, the size is an empty QSize, whose width and height are -1, so those
    // two rows read "-1". With a 1920 by 1080 screen, they read "1920" and "1080".
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    PopupMenuSize->fill({QStringLiteral("Same as Original"), QStringLiteral("-"), QStringLiteral("320"), QStringLiteral("640"),
                         QStringLiteral("800"), QStringLiteral("1024"), QStringLiteral("-"), Str(std::int64_t(screenSize.width())),
                         Str(std::int64_t(screenSize.height())), QStringLiteral("-"), QStringLiteral("Percentage"),
                         QStringLiteral("-"), QStringLiteral("Custom")});
    PopupMenuSize->selectCaption(storedString(K::SSize)); // the first matching row, none when nothing matches
    showSizeLabels();
}

void WindowOptions::showSizeLabels()
{
    const QString text = PopupMenuSize->Text();
    StaticTextSize->setVisible(same(text, "Custom"));
    StaticTextPercentage->setVisible(same(text, "Percentage"));
}

void WindowOptions::PopupMenuSize_Change()
{
    const QString text = PopupMenuSize->Text();
    prefs().SetString(QString::fromLatin1(K::SSize), text);
    // "Same as Original" sends the mode pop-up back to row 0 before the labels and caption are
    // updated.
    const bool original = same(storedString(K::SSize), "Same as Original");
    if (original)
        PopupMenuSizeMode->setListIndex(0);
    showSizeLabels();
    // Percentage disables the mode pop-up and sets the caption to "scale". Any other size enables
    // it, except "Same as Original", and takes the caption from the mode row.
    if (same(text, "Percentage")) {
        PopupMenuSizeMode->setEnabled(false);
        StaticTextSizeText->setText(QStringLiteral("scale"));
    } else {
        PopupMenuSizeMode->setEnabled(!same(text, "Same as Original"));
        setSizeCaptionFromMode();
    }
    requestPreview();
}

void WindowOptions::setSizeCaptionFromMode()
{
    // When no row is selected (-1) or the row is past 2, the caption is left as it was.
    const int row = PopupMenuSizeMode->ListIndex();
    if (row >= 0 && row < 3)
        StaticTextSizeText->setText(QString::fromLatin1(kModeCaptions[row]));
}

void WindowOptions::PopupMenuSizeMode_Open()
{
    // The layout's rows stay; only the stored mode is selected.
    const QString mode = storedString(K::SSizeMode);
    // "Auto" also maps to row 2. An unrecognised stored mode selects nothing and leaves the
    // caption unchanged.
    int row = -1;
    if (same(mode, "Max. Width"))
        row = 0;
    else if (same(mode, "Max. Height"))
        row = 1;
    else if (same(mode, "Max. Size") || same(mode, "Auto"))
        row = 2;
    if (row < 0)
        return;
    PopupMenuSizeMode->setListIndex(row);
    StaticTextSizeText->setText(QString::fromLatin1(kModeCaptions[row]));
}

void WindowOptions::PopupMenuSizeMode_Change()
{
    prefs().SetString(QString::fromLatin1(K::SSizeMode), PopupMenuSizeMode->Text());
    setSizeCaptionFromMode();
    requestPreview();
}

void WindowOptions::EditFieldSizePixels_Open()
{
    setNumber(EditFieldSizePixels, storedInteger(K::CSizePixels));
    // Selecting the whole text means typing replaces the stored number rather than adding to it.
    selectAll(EditFieldSizePixels);
}

void WindowOptions::EditFieldSizePixels_TextChange()
{
    prefs().SetInteger(QString::fromLatin1(K::CSizePixels), Numbers::Val(EditFieldSizePixels->text()));
    // The pixel summary is rebuilt from the key just stored, not from the field.
    StaticTextSize_Open();
}

void WindowOptions::EditFieldSizePixels_LostFocus()
{
    // The 32-pixel floor is applied only when focus leaves. The preview is requested here rather
    // than on each keystroke.
    if (number(EditFieldSizePixels) < 32)
        EditFieldSizePixels->setText(QStringLiteral("32"));
    requestPreview();
}

void WindowOptions::EditFieldSizePercentage_Open() { setNumber(EditFieldSizePercentage, storedInteger(K::CPercentage)); }

void WindowOptions::EditFieldSizePercentage_TextChange()
{
    prefs().SetInteger(QString::fromLatin1(K::CPercentage), Numbers::Val(EditFieldSizePercentage->text()));
    // The label shows the stored key, so 50 shows as "50%".
    StaticTextPercentage->setText(Str(std::int64_t(storedInteger(K::CPercentage))) + QLatin1Char('%'));
}

void WindowOptions::StaticTextSize_Open()
{
    StaticTextSize->setText(Str(std::int64_t(storedInteger(K::CSizePixels))) + QStringLiteral(" pixels"));
}

void WindowOptions::StaticTextPercentage_Open()
{
    // The two size summaries share one place: the percentage label moves to the size label's left.
    StaticTextPercentage->move(280 - TabPanelPages->x(), StaticTextPercentage->y());
    StaticTextPercentage->setText(Str(std::int64_t(storedInteger(K::CPercentage))) + QLatin1Char('%'));
}
