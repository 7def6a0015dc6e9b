#include "platform/FolderClearing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FolderClearing {

void clearDirectFiles(const QString &folder)
{
    if (QFileInfo(QDir::cleanPath(folder)).isSymLink())
        return; // a linked folder is someone else's: nothing in it is ours to delete
    const QFileInfoList items = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (item->isSymLink() || item->isDir())
            continue;
        QFile::remove(item->absoluteFilePath());
    }
}

} // namespace FolderClearing
