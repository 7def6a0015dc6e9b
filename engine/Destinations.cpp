#include "engine/Destinations.h"

#include "engine/Words.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace Engine {

namespace {

QString created(const QString &folder)
{
    QDir().mkpath(folder);
    return folder;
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

QString whereFolder(const QString &where, const QString &wherePath, const QString &sourcePath)
{
    if (sameWord(where, QStringLiteral("Default")))
        return created(defaultOutputFolder());
    if (sameWord(where, QStringLiteral("Same as Original")))
        return created(QFileInfo(sourcePath).absoluteDir().filePath(kOutputFolderName));
    if (sameWord(where, QStringLiteral("Custom"))) {
        if (!wherePath.isEmpty() && QFileInfo(wherePath).isDir())
            return QDir::cleanPath(wherePath);
        return created(defaultOutputFolder());
    }
    return created(SpecialFolders::Desktop()); // any other word: the Desktop, as Reveal opens
}

QString destinationFolder(const DestinationOptions &destination, const QString &sourcePath)
{
    if (sameWord(destination.action, QStringLiteral("MailFiles")))
        return mailStagingFolder();
    if (!sameWord(destination.action, QStringLiteral("ConvertFiles")))
        return {};
    return whereFolder(destination.where, destination.wherePath, sourcePath);
}

} // namespace Engine
