// Sending the converted pictures on: revealing the output folder and the mail hand-off.
#include "app/App.h"

#include "desktop/MailLauncher.h"
#include "engine/Destinations.h"
#include "engine/Words.h"
#include "platform/FolderClearing.h"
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
    const QString where = Keys::readString(root(), Keys::SWhere);
    QString folder;
    if (Engine::sameWord(where, QStringLiteral("Same as Original"))) {
        if (source.isEmpty() || !QFileInfo::exists(source))
            return;
        folder = Engine::whereFolder(where, QString(), source);
    } else if (Engine::sameWord(where, QStringLiteral("Custom"))) {
        const QString path = Keys::readString(root(), Keys::Where);
        folder = Engine::whereFolder(where, path, source);
    } else if (Engine::sameWord(where, QStringLiteral("Default"))) {
        folder = Engine::whereFolder(where, QString(), source);
    } else {
        folder = SpecialFolders::Desktop();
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
    QDir().mkpath(folder);
    FolderClearing::clearDirectFiles(folder); // direct entries only; no link followed
}
