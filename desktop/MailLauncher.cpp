/*
 * Turns a SendTo name into a program path and arguments, started without a shell. The default name
 * gets an --attach pair for each file. Any other name is looked up as a desktop entry, by file
 * name and then by its Name key, whose Exec line gives the program and its fixed arguments;
 * failing that, it is a program on PATH. The files always follow any fixed arguments.
 */
#include "desktop/MailLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

namespace MailLauncher {
namespace {

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The keys of a desktop entry's [Desktop Entry] group that matter here.
struct DesktopEntry {
    QString name;
    QString exec;
};

// Only the first Name= and Exec= inside the [Desktop Entry] group count; an unreadable file gives
// an entry with both empty.
DesktopEntry readEntry(const QString &file)
{
    DesktopEntry entry;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream lines(&input);
    bool inGroup = false;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        // Any group header resets the flag, so keys of every other group are ignored.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.startsWith(QLatin1String("Name=")) && entry.name.isEmpty())
            entry.name = line.mid(5);
        else if (inGroup && line.startsWith(QLatin1String("Exec=")) && entry.exec.isEmpty())
            entry.exec = line.mid(5);
    }
    return entry;
}

// The desktop entry whose id (file name) or Name is `name`.
std::optional<DesktopEntry> findEntry(const QString &name)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        // Every folder is searched by id before any Name scan, so a matching file name wins over a
        // matching Name.
        const QString byId = QDir(folder).filePath(name.endsWith(QLatin1String(".desktop")) ? name : name + QLatin1String(".desktop"));
        if (QFileInfo(byId).isFile())
            return readEntry(byId);
    }
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            DesktopEntry entry = readEntry(file.absoluteFilePath());
            if (same(entry.name, name))
                return entry;
        }
    }
    return std::nullopt;
}

// The program of an Exec line with its fixed arguments; the field codes (%f, %U, ...) go.
std::optional<Launch> fromExec(const QString &exec)
{
    QStringList words = QProcess::splitCommand(exec);
    // Two-character words starting with % go, such as %U or %f; a longer word starting with %
    // stays.
    words.removeIf([](const QString &word) { return word.size() == 2 && word.startsWith(QLatin1Char('%')); });
    if (words.isEmpty())
        return std::nullopt;
    // A missing executable gives none here, and launchFor then tries the name itself on PATH.
    const QString program = QStandardPaths::findExecutable(words.takeFirst());
    if (program.isEmpty())
        return std::nullopt;
    return Launch{program, words};
}

} // namespace

std::optional<Launch> launchFor(const QString &sendTo, const QStringList &files)
{
    QString name = sendTo.trimmed();
    // A name of only ".app" ends up empty and gives none.
    if (name.endsWith(QLatin1String(".app"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return std::nullopt;
    if (same(name, kDefaultSendTo)) {
        const QString program = QStandardPaths::findExecutable(kDefaultSendTo);
        if (program.isEmpty())
            return std::nullopt;
        QStringList arguments;
        for (const QString &file : files)
            arguments << QStringLiteral("--attach") << file;
        return Launch{program, arguments};
    }
    std::optional<Launch> launch;
    // A name containing a slash is taken as a path, so no desktop entry is looked up for it.
    if (!name.contains(QLatin1Char('/'))) {
        if (const std::optional<DesktopEntry> entry = findEntry(name))
            launch = fromExec(entry->exec);
    }
    if (!launch) {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty())
            return std::nullopt;
        launch = Launch{program, {}};
    }
    // For example, Exec "x -a %F" with files f and g gives the path of x with arguments -a f g.
    launch->arguments += files;
    return launch;
}

} // namespace MailLauncher
