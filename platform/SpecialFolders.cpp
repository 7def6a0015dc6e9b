/*
 * Gives the platform's special folders as cleaned absolute paths, taking each user folder from
 * QStandardPaths and falling back to a fixed folder in the home when Qt names none.
 */
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace SpecialFolders {

namespace {
QString location(QStandardPaths::StandardLocation which, const QString &fallbackInHome)
{
    const QString path = QStandardPaths::writableLocation(which);
    // cleanPath drops a trailing separator, so "/home/u/Pictures/" becomes "/home/u/Pictures".
    return QDir::cleanPath(path.isEmpty() ? QDir::home().filePath(fallbackInHome) : path);
}
} // namespace

QString Preferences() { return location(QStandardPaths::GenericConfigLocation, QStringLiteral(".config")); }
QString Pictures() { return location(QStandardPaths::PicturesLocation, QStringLiteral("Pictures")); }
QString Desktop() { return location(QStandardPaths::DesktopLocation, QStringLiteral("Desktop")); }
QString Home() { return QDir::cleanPath(QDir::homePath()); }
QString System() { return QStringLiteral("/"); }

QString Application()
{
    // applicationDirPath needs a QCoreApplication; before one exists, the current folder is given
    // instead.
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(QDir::currentPath());
}

} // namespace SpecialFolders
