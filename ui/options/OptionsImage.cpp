// Image adjustments: the rotation, brightness and contrast of the row selected in the main
// window's file list, written into that row's cells with a preview after each change.
#include "ui/options/WindowOptions.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

#include <QSignalBlocker>
#include <QSlider>

namespace K = PreferenceKeys;
using Numbers::Str;

namespace {
constexpr int kRotationCell = 2;
constexpr int kBrightnessCell = 3;
constexpr int kContrastCell = 4;
} // namespace

void WindowOptions::StaticTextBrightness_Open() { StaticTextBrightness->setText(Str(std::int64_t(storedInteger(K::IBrightness)))); }
void WindowOptions::StaticTextContrast_Open() { StaticTextContrast->setText(Str(std::int64_t(storedInteger(K::IContrast)))); }
void WindowOptions::SliderBrightness_Open() { StaticTextBrightness->setText(Str(std::int64_t(SliderBrightness->value()))); }
void WindowOptions::SliderContrast_Open() { StaticTextContrast->setText(Str(std::int64_t(SliderContrast->value()))); }

// The rotation pop-up builds the watermark font list at every creation of the window.
void WindowOptions::PopupMenuRotate_Open() { MakeFontList(); }

// Writes a cell of the selected file-list row; with no row selected nothing is written.
void WindowOptions::writeSelectedCell(int column, const QString &text)
{
    const int row = selectedFileRow();
    if (row >= 0)
        filesList()->setCell(row, column, text);
}

void WindowOptions::PopupMenuRotate_Change()
{
    const int row = PopupMenuRotate->ListIndex();
    writeSelectedCell(kRotationCell, row == 0 ? QStringLiteral("-") : PopupMenuRotate->Text());
    requestPreview();
}

void WindowOptions::SliderBrightness_ValueChanged()
{
    const QString value = Str(std::int64_t(SliderBrightness->value()));
    writeSelectedCell(kBrightnessCell, value);
    StaticTextBrightness->setText(value);
    requestPreview();
}

void WindowOptions::SliderContrast_ValueChanged()
{
    const QString value = Str(std::int64_t(SliderContrast->value()));
    writeSelectedCell(kContrastCell, value);
    StaticTextContrast->setText(value);
    requestPreview();
}

// Back to the original: the three controls are set with the preview gate closed (their own
// requests render nothing), then one preview.
void WindowOptions::PushButtonReset_Action() { ResetImage(); }

void WindowOptions::ResetImage()
{
    hub_.state().setShowsPreview(false);
    SliderBrightness->setValue(0);
    SliderContrast->setValue(0);
    PopupMenuRotate->setListIndex(0);
    hub_.state().setShowsPreview(true);
    requestPreview();
}

void WindowOptions::ShowRowRotation(const QString &rotationCell)
{
    const int row = PopupMenuRotate->findCaption(rotationCell);
    const QSignalBlocker blocker(PopupMenuRotate); // following the row is no change of it
    PopupMenuRotate->setListIndex(row > 0 ? row : 0);
}
