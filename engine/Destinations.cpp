#include "engine/Destinations.h"

#include "engine/OptionWords.h"
#include "platform/FolderMaking.h"
#include "platform/SpecialFolders.h"
#include "platform/UserSpace.h"

#include <QDir>
#include <QFileInfo>

namespace Engine {

namespace {

// What root makes in a user's folder is the user's (FolderMaking).
QString created(const QString &folder)
{
    FolderMaking::makePath(folder);
    return folder;
}

// A folder of the user's space that the user's settings name (the default output folder, the
// Desktop, the staging folder): made when missing and asked, and none where, as root with a
// user's home, it is not that user's (UserSpace says so once).
QString usersOwn(const QString &folder, FolderWalk::Missing missing = FolderWalk::Missing::Make)
{
    return UserSpace::refuses(folder, missing) ? QString() : folder;
}

} // namespace

QString defaultOutputFolder()
{
    return QDir(SpecialFolders::Pictures()).filePath(kOutputFolderName);
}

QString mailStagingFolder()
{
    return QDir(SpecialFolders::Preferences()).filePath(kMailFolderName);
}

QString whereFolder(Where where, const QString &wherePath, const QString &sourcePath)
{
    switch (where) {
    case Where::Default:
        return usersOwn(defaultOutputFolder());
    case Where::SameAsOriginal:
        return created(QFileInfo(sourcePath).absoluteDir().filePath(kOutputFolderName));
    case Where::Custom:
        if (!wherePath.isEmpty() && QFileInfo(wherePath).isDir())
            return QDir::cleanPath(wherePath);
        return usersOwn(defaultOutputFolder());
    case Where::Other:
        break;
    }
    return usersOwn(SpecialFolders::Desktop()); // any other word: the Desktop, as Reveal opens
}

QString whereFolder(const QString &where, const QString &wherePath, const QString &sourcePath)
{
    return whereFolder(whereOf(where), wherePath, sourcePath);
}

QString destinationFolder(const DestinationOptions &destination, const QString &sourcePath)
{
    switch (destination.action) {
    case Action::MailFiles:
        return usersOwn(mailStagingFolder(), FolderWalk::Missing::Fail);
    case Action::ConvertFiles:
        return whereFolder(destination.where, destination.wherePath, sourcePath);
    default:
        return {};
    }
}

} // namespace Engine
