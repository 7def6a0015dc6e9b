// Sending the converted pictures on: revealing the output folder and the mail hand-off.
#include "app/App.h"

#include "desktop/MailLauncher.h"
#include "engine/Destinations.h"
#include "engine/Words.h"
#include "platform/FolderClearing.h"
#include "platform/FolderMaking.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace Keys = PreferenceKeys;

namespace {
constexpr int kMailLimit = 1000; // files handed over in one hand-off
}

void App::ShowFinder()
{
    const ListBox &list = *mainWindow().ListBoxFiles;
    const int row = list.ListIndex();
    const QString source = row >= 0 ? list.Cell(row, 1) : QString();
    const Engine::Where where = Engine::whereOf(Keys::readString(root(), Keys::SWhere));
    QString folder;
    switch (where) {
    case Engine::Where::SameAsOriginal:
        if (source.isEmpty() || !QFileInfo::exists(source))
            return;
        folder = Engine::whereFolder(where, QString(), source);
        break;
    case Engine::Where::Custom:
        folder = Engine::whereFolder(where, Keys::readString(root(), Keys::Where), source);
        break;
    case Engine::Where::Default:
        folder = Engine::whereFolder(where, QString(), source);
        break;
    case Engine::Where::Other:
        folder = SpecialFolders::Desktop();
        break;
    }
    desktop().openUrl(QUrl::fromLocalFile(folder));
}

void App::OpenWithMail()
{
    // The pictures the mail conversion wrote: plain files only, so that a link placed in the
    // folder never attaches a file from elsewhere.
    QStringList files;
    const QFileInfoList items =
        QDir(Engine::mailStagingFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &item : items.mid(0, kMailLimit))
        files.append(item.absoluteFilePath());
    const QString sendTo = Keys::readString(root(), Keys::SendTo);
    if (const std::optional<MailLauncher::Launch> launch = MailLauncher::launchFor(sendTo, files))
        desktop().startDetached(launch->program, launch->arguments);
}

void App::prepareMailFolder()
{
    const QString folder = Engine::mailStagingFolder();
    FolderMaking::makePath(folder); // the user's, when root makes it in the user's home
    FolderClearing::clearDirectFiles(folder); // direct entries only; no link followed
}
