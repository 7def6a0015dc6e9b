#pragma once
// The temporary files this process holds in a folder, named or not: the hidden files of the
// program's own naming there, and every file the process holds open in the folder (a temporary
// file without a name shows there as "#<inode> (deleted)"). Outputs are never held open, so an
// open file in a destination is a temporary file.
#include <QDir>
#include <QFileInfo>
#include <QStringList>

inline QStringList temporaryFiles(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QDir dir(canonical.isEmpty() ? folder : canonical);
    QStringList found;
    for (const QString &name : dir.entryList({".lumencrafter-*"}, QDir::Files | QDir::Hidden | QDir::System))
        found.append(dir.filePath(name));
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = descriptor.symLinkTarget();
        if (!canonical.isEmpty() && QFileInfo(target).path() == canonical && !found.contains(target))
            found.append(target);
    }
    return found;
}
