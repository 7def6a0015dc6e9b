#include "update/VersionFile.h"

#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>

namespace VersionFile {

QString name() { return QStringLiteral("LumenCrafterVersion.txt"); }

QString path() { return QDir(SpecialFolders::Preferences()).filePath(name()); }

double buildOf(const QByteArray &bytes)
{
    return Numbers::Val(QString::fromLatin1(bytes.right(6)));
}

std::optional<Contents> take()
{
    QFile file(path());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte is one character: the text is decoded as Latin-1, which keeps the digits and
    // every other byte as one character each.
    const QByteArray shown = file.read(MaximumShownSize);
    QByteArray last = shown.right(6);
    if (file.size() > shown.size() && file.seek(file.size() - 6))
        last = file.read(6);
    file.close();
    file.remove();
    return Contents{QString::fromLatin1(shown), buildOf(last)};
}

} // namespace VersionFile
