// App as the jobs' host and the windows' hub: each call reaches the one window that holds what
// it asks for.
#include "app/App.h"

#include "app/MenuBar1.h"
#include "platform/Numbers.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "desktop/Desktop.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowProgress.h"
#include "prefs/plist.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QUrl>

#include <algorithm>

// ---- The picture list ---------------------------------------------------------------------------

int App::rowCount() const { return main_ ? main_->ListBoxFiles->ListCount() : 0; }
// Without a main window, these readers answer as an empty list (0 rows, an empty cell, no
// selection as -1) and never create it, whereas removeRow, clearSelection and fileList go through
// mainWindow() and create it.
QString App::cell(int row, int column) const { return main_ ? main_->ListBoxFiles->Cell(row, column) : QString(); }
void App::removeRow(int row) { mainWindow().ListBoxFiles->RemoveRow(row); }
int App::selectedRow() const { return main_ ? main_->ListBoxFiles->ListIndex() : -1; }
void App::clearSelection() { mainWindow().ListBoxFiles->setListIndex(-1); }
ListBox &App::fileList() { return *mainWindow().ListBoxFiles; }

// ---- The main window ----------------------------------------------------------------------------

void App::showInfo(const QString &info) { mainWindow().StaticTextInfo->setText(info); }
void App::showPicture(const QImage &picture, const QString &settings) { mainWindow().ShowCanvas(picture, settings); }

void App::showItemCounter(const QString &text)
{
    mainWindow().StaticTextItems->setTextAndRefresh(text);
}

int App::chosenPresetRow() { return mainWindow().PopupMenuPresets->ListIndex(); }
void App::dockOptionsWindow() { mainWindow().dockOptionsWindow(); }

// The pop-up is rebuilt before the choice, so chosenRow indexes the freshly loaded presets.
void App::reloadPresets(int chosenRow)
{
    WindowMain &main = mainWindow();
    main.createPopupmenuPresets();
    main.choosePreset(chosenRow);
}

void App::closeMainWindow() { mainWindow().close(); }
QMenuBar &App::menuBar() { return MenuBar1(); }

// ---- The progress window ------------------------------------------------------------------------

void App::openProgress(std::function<void()> cancelled)
{
    // The batch flag clears before the job's own callback runs, so that callback already sees the
    // batch stopped; an empty callback is skipped.
    const auto cancel = [this, cancelled = std::move(cancelled)] {
        state_.setBatchRunning(false);
        if (cancelled)
            cancelled();
    };
    // The bar starts with the current row count as its end.
    WindowProgress::instance(mainWindow(), rowCount(), cancel).show();
}

void App::showProgressFile(const QString &name)
{
    // With no progress window open, these progress updates do nothing.
    if (WindowProgress *progress = WindowProgress::existing(mainWindow()))
        progress->StaticTextFile->setText(name);
}

void App::showProgressRow(int done)
{
    WindowProgress *progress = WindowProgress::existing(mainWindow());
    if (!progress)
        return;
    // Rows added during the batch are converted too; the bar grows with them instead of
    // running past its end.
    QProgressBar &bar = *progress->ProgressBarRows;
    // E.g. maximum 10, two rows added so rowCount is 12, done 11: maximum becomes 12, value 11;
    // done also counts, so the value never exceeds the end.
    bar.setMaximum(std::max({bar.maximum(), rowCount(), done}));
    bar.setValue(done);
}

void App::closeProgress()
{
    if (WindowProgress *progress = WindowProgress::existing(mainWindow()))
        progress->close();
}

// ---- The options window's fields ----------------------------------------------------------------

OptionsFields App::readOptionsFields()
{
    // A missing options window is created invisible here, so the fields then hold that new
    // window's contents.
    const WindowOptions &options = optionsWindow();
    return {options.PopupMenuCrop->ListIndex(), options.CheckBoxCropScale->isChecked(),
            options.EditFieldPrefix->text(), options.EditFieldSuffix->text()};
}

void App::repairCropFields()
{
    const WindowOptions &options = optionsWindow();
    // Each crop field paired with the text it gets back when its value is unusable.
    const struct {
        EditField *field;
        const char *repaired;
    } fields[] = {
        {options.EditFieldCropWidth, "400"},
        {options.EditFieldCropHeight, "400"},
        {options.EditFieldCropRatio1, "1"},
        {options.EditFieldCropRatio2, "1"},
    };
    for (const auto &entry : fields) {
        // E.g. a width of 0 or -3 becomes "400", a ratio of "0.5" becomes "1"; values of 1 or more
        // stay.
        if (Numbers::Val(entry.field->text()) < 1)
            entry.field->setText(QLatin1String(entry.repaired)); // its change handler stores the key
    }
}

// ---- Services -----------------------------------------------------------------------------------

void App::openFolder(const QString &folder) { desktop().openUrl(QUrl::fromLocalFile(folder)); }
// Needs Event_Open to have run first, since prefs is created there.
void App::savePreferences() { prefs->Save(); }
