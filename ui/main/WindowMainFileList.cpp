// The picture list of the main window: drops, selection, keys and double-click.
#include "ui/main/WindowMain.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "jobs/Jobs.h"
#include "ui/controls/InputHold.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"

#include <QFileInfo>
#include <QUrl>

QCoro::Task<> WindowMain::DropObject(QStringList paths)
{
    QPointer<WindowMain> self(this);
    try {
        if (ListBoxFiles->ListCount() > 0)
            ListBoxFiles->setListIndex(-1);
        for (const QString &path : paths) {
            hub_.addFile(path);
            co_await Jobs::turn();
            if (!self)
                co_return;
        }
        hub_.CheckItems();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
}

void WindowMain::ListBoxFiles_Change()
{
    if (!hub_.state().showsPreview())
        return;
    hub_.ShowPreview();
    hub_.CountItems();
}

void WindowMain::ListBoxFiles_KeyDown(int key, const QString &text, bool &handled)
{
    handled = false; // the list's own handling of the key follows
    // Backspace and the forward Delete key both remove the selected rows.
    const bool deletes = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    // A key that types no text (a modifier alone, an arrow, a function key) changes nothing
    // here: an arrow's move of the selection previews through Change.
    if (text.isEmpty() && !deletes)
        return;
    hub_.state().setShowsPreview(false);
    if (deletes) {
        removeSelectedRows();
        return;
    }
    hub_.state().setShowsPreview(true);
    hub_.ShowPreview();
    hub_.CountItems();
}

QCoro::Task<> WindowMain::removeSelectedRows()
{
    QPointer<WindowMain> self(this);
    const InputHold::Walk walk = hub_.inputHold().walk(); // the next command acts on the list as left
    deleting_ = true;
    try {
        // With the gate closed, the selection changes of the removal request no preview.
        for (int row = ListBoxFiles->ListCount() - 1; row >= 0; --row) {
            if (ListBoxFiles->Selected(row))
                ListBoxFiles->RemoveRow(row);
            co_await Jobs::turn();
            if (!self)
                co_return;
        }
        hub_.state().setShowsPreview(true);
        hub_.ShowPreview();
        hub_.CountItems();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
    if (self)
        deleting_ = false;
}

void WindowMain::ListBoxFiles_DoubleClick()
{
    const int row = ListBoxFiles->ListIndex();
    if (row < 0)
        return;
    const QFileInfo file(ListBoxFiles->Cell(row, 1));
    if (!file.isFile())
        return;
    hub_.desktop().openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
