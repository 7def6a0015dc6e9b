// Sending the converted pictures on: revealing the output folder and the mail hand-off.
#include "app/App.h"

#include "desktop/MailLauncher.h"
#include "engine/Destinations.h"
#include "engine/Words.h"
#include "platform/FolderClearing.h"
#include "platform/SpecialFolders.h"
#include "platform/StagedFiles.h"
#include "platform/UserSpace.h"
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
    if (!folder.isEmpty()) // none where, as root, the folder is not the user's
        desktop().openUrl(QUrl::fromLocalFile(folder));
}

void App::OpenWithMail()
{
    const QString folder = Engine::mailStagingFolder();
    QStringList files;
    for (const QString &name : StagedFiles::names(UserSpace::open(folder, FolderWalk::Missing::Fail).fd, kMailLimit))
        files.append(QDir(folder).filePath(name));
    const QString sendTo = Keys::readString(root(), Keys::SendTo);
    if (const std::optional<MailLauncher::Launch> launch = MailLauncher::launchFor(sendTo, files))
        desktop().startDetached(launch->program, launch->arguments);
}

void App::prepareMailFolder()
{
    // As root with a user's home, only a staging folder of that user's is made and emptied.
    const QString folder = Engine::mailStagingFolder();
    if (!UserSpace::refuses(folder, FolderWalk::Missing::Make))
        FolderClearing::clearDirectFiles(folder); // direct entries only; no link followed
}
