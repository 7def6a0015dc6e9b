// Saving the picture of the selected row alone: Save As and the one-row save.
#include "ui/main/WindowMain.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "jobs/ExportFile.h"
#include "jobs/Budget.h"
#include "jobs/JobOptions.h"
#include "jobs/Pools.h"
#include "engine/Destinations.h"
#include "engine/OutputNames.h"
#include "engine/RowCells.h"
#include "engine/SaveFile.h"
#include "engine/Words.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/StaticText.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace Keys = PreferenceKeys;

QString WindowMain::GetName(const QString &file)
{
    const Engine::ExportOptions output = JobOptions::readExport(hub_);
    return Engine::getName(QFileInfo(file).fileName(), JobOptions::readNaming(hub_), output.format);
}

QString WindowMain::SaveWhere(const QString &file, Engine::Action action)
{
    plistDict &root = hub_.root();
    const QString where = Keys::readString(root, Keys::SWhere);
    const QString path = Keys::readString(root, Keys::Where);
    const QString folder = Engine::whereFolder(where, path, file);
    // The staging folder as a batch's Send takes it: none where it is not the user's.
    if (action == Engine::Action::MailFiles)
        return Engine::destinationFolder({.action = action}, file);
    return folder;
}

QString WindowMain::rowSettings(int row) const
{
    QStringList cells;
    for (int column = 0; column < 10; ++column)
        cells.append(ListBoxFiles->Cell(row, column));
    return Engine::rowSettingsString(cells);
}

int WindowMain::rowWithSettings(const QString &settings, int near) const
{
    if (rowSettings(near) == settings)
        return near;
    for (int row = 0; row < ListBoxFiles->ListCount(); ++row)
        if (rowSettings(row) == settings)
            return row;
    return -1;
}

QCoro::Task<QImage> WindowMain::rowRendering(QString settings, int row, bool ownRendering)
{
    QPointer<WindowMain> self(this);
    // A preview on its way is the rendering of the row with the options of now; a later one
    // may start while it is awaited.
    for (;;) {
        const std::shared_ptr<ExportFile> pending = hub_.state().latestPreview();
        if (!pending || pending->finished())
            break;
        co_await pending->whenFinished();
        if (!self)
            co_return QImage();
    }
    // A copy: QCoro's co_return moves from an lvalue it is given.
    if (!ownRendering && !PreviewPicture.isNull() && previewSettings_ == settings)
        co_return QImage(PreviewPicture);
    // The row as it was named; rows before it may have gone meanwhile.
    row = rowWithSettings(settings, row);
    if (row < 0)
        co_return QImage();
    const auto renderer = std::make_shared<ExportFile>(QStringLiteral("ShowPreview"), hub_);
    const std::optional<Engine::Rendered> rendered = co_await renderer->renderRow(row);
    if (!self || !rendered)
        co_return QImage();
    // Shown while it is the selected row's.
    if (rowSettings(ListBoxFiles->ListIndex()) == renderer->WhatSettings) {
        if (!rendered->info.isEmpty())
            StaticTextInfo->setText(rendered->info);
        ShowCanvas(rendered->picture, renderer->WhatSettings);
    }
    co_return QImage(rendered->picture);
}

QCoro::Task<> WindowMain::SaveAs()
{
    QPointer<WindowMain> self(this);
    const int row = ListBoxFiles->ListIndex();
    if (row < 0)
        co_return;
    // The row as it is now: the list may change beneath the prompt.
    const QString settings = rowSettings(row);
    const QString source = ListBoxFiles->Cell(row, 1);
    const QString chosen =
        hub_.desktop().chooseSaveFile(this, QFileInfo(source).absolutePath(), GetName(source));
    if (!self || chosen.isEmpty())
        co_return;
    // The dialog's "Replace?" does not cover the original picture: refused, and said so.
    if (Engine::isSameFile(chosen, source)) {
        hub_.desktop().message(this, SaveOverSourceRefused);
        co_return;
    }
    // The row the dialog named, whatever the picture on show renders; never another row's.
    const QImage picture = co_await rowRendering(settings, row, false);
    if (!self)
        co_return;
    if (picture.isNull()) {
        if (rowWithSettings(settings, row) < 0)
            hub_.desktop().message(this, SaveRowRemoved);
        co_return;
    }
    // The format of SFormat, whatever extension the chosen name has; never over the source.
    // Encoded and written on a worker, as the batch writes.
    co_await QtConcurrent::run(&hub_.pools().work(), &Engine::writePicture, picture, JobOptions::readExport(hub_), chosen,
                               source, hub_.budget().bands());
}

QCoro::Task<> WindowMain::SaveOne(bool ownRendering)
{
    QPointer<WindowMain> self(this);
    // As the toolbar set it; later previews change the run state's.
    const Engine::Action action = Engine::actionOf(hub_.state().action());
    const int row = ListBoxFiles->ListIndex();
    const QString source = row >= 0 ? ListBoxFiles->Cell(row, 1) : QString();
    QImage picture;
    if (row >= 0)
        picture = co_await rowRendering(rowSettings(row), row, ownRendering);
    if (!self)
        co_return;
    QString folder;
    if (!source.isEmpty() && !picture.isNull()) {
        folder = SaveWhere(source, action);
        const QString name = GetName(source);
        if (!folder.isEmpty() && Engine::isSafeFileName(name)) {
            co_await QtConcurrent::run(&hub_.pools().work(), &Engine::writePicture, picture,
                                       JobOptions::readExport(hub_), Engine::fileInFolder(folder, name), source,
                                       hub_.budget().bands());
            if (!self)
                co_return;
        }
    }
    // The end steps of a batch that belong to no job.
    plistDict &root = hub_.root();
    if (Keys::readBoolean(root, Keys::ShowWhenDone) && action == Engine::Action::ConvertFiles &&
        !folder.isEmpty())
        hub_.desktop().openUrl(QUrl::fromLocalFile(folder));
    if (action == Engine::Action::MailFiles)
        hub_.OpenWithMail();
    if (Keys::readBoolean(root, Keys::QuitWhenDone))
        close();
}
