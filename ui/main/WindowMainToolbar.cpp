// The toolbar of the main window: Save As, Clipboard, Send, Batch Convert and Options.
#include "ui/main/WindowMain.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "desktop/Forward.h"
#include "jobs/ExportFile.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

void WindowMain::connectToolbar()
{
    connect(ToolbarItemSaveAs, &QAction::triggered, this, &WindowMain::ToolbarItemSaveAs_Action);
    connect(ToolbarItemClipboard, &QAction::triggered, this, &WindowMain::ToolbarItemClipboard_Action);
    connect(ToolbarItemMail, &QAction::triggered, this, &WindowMain::ToolbarItemMail_Action);
    connect(ToolbarItemConvert, &QAction::triggered, this, &WindowMain::ToolbarItemConvert_Action);
    connect(ToolbarItemCustom, &QAction::triggered, this, &WindowMain::ToolbarItemCustom_Action);
}

// The save starts and runs on its own; this handler returns at its first suspension.
void WindowMain::ToolbarItemSaveAs_Action() { SaveAs(); }

void WindowMain::ToolbarItemClipboard_Action()
{
    if (PreviewPicture.isNull()) {
        hub_.desktop().message(this, QStringLiteral("No picture is available!"));
        return;
    }
    Forward::Play(hub_.context());
    // Copies the picture on show; nothing is rendered for the clipboard.
    QGuiApplication::clipboard()->setImage(PreviewPicture);
}

void WindowMain::ToolbarItemMail_Action()
{
    // The mail folder is prepared before the run.
    hub_.prepareMailFolder();
    runOnList(QStringLiteral("MailFiles"));
}

void WindowMain::ToolbarItemConvert_Action() { runOnList(QStringLiteral("ConvertFiles")); }

void WindowMain::runOnList(const QString &action)
{
    // With no rows or several rows, the action is recorded and the whole list goes to the batch
    // export.
    if (ListBoxFiles->ListCount() != 1) {
        hub_.state().setAction(action);
        hub_.ExportFile();
        return;
    }
    // One row: it is selected and saved at once, from the rendering its selection requests.
    const std::shared_ptr<ExportFile> previewBefore = hub_.state().latestPreview();
    const bool wasSelected = ListBoxFiles->ListIndex() == 0;
    ListBoxFiles->setListIndex(0);
    // Selecting row 0 can request a preview through the list's Change, and a new latest preview
    // shows that it did. Only when the row was newly selected and no preview was requested does
    // SaveOne render the row itself rather than reuse the picture on show.
    const bool previewRequested = hub_.state().latestPreview() != previewBefore;
    // Set before SaveOne, which reads the action when it starts.
    hub_.state().setAction(action);
    SaveOne(!wasSelected && !previewRequested);
}

void WindowMain::ToolbarItemCustom_Action()
{
    hub_.optionsWindow().togglePalette();
}
