#pragma once
// Small helpers for the preferences store tests: file contents, libplist conversions, python's
// plistlib, a guard that makes a folder unwritable even when the tests run as root, and work done
// in a child process within a deadline.
#include "support/ChildProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <plist/plist.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <ostream>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An XML property list made binary (or the reverse) by libplist, as another program would write it.
inline QByteArray libplistBinary(const QByteArray &xml)
{
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    char *out = nullptr;
    uint32_t length = 0;
    if (node)
        plist_to_bin(node, &out, &length);
    QByteArray result = out ? QByteArray(out, qsizetype(length)) : QByteArray();
    plist_to_bin_free(out);
    plist_free(node);
    return result;
}

// The document node of a property-list file as libplist reads it (XML or binary); free with plist_free.
inline plist_t libplistRead(const QByteArray &bytes)
{
    plist_t node = nullptr;
    if (bytes.startsWith("bplist"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &node);
    return node;
}

inline QString libplistString(plist_t node)
{
    char *text = nullptr;
    if (node && plist_get_node_type(node) == PLIST_STRING)
        plist_get_string_val(node, &text);
    const QString result = text ? QString::fromUtf8(text) : QString();
    free(text);
    return result;
}

inline QString python() { return QStandardPaths::findExecutable(QStringLiteral("python3")); }

// True when python's plistlib reads the same values from both files.
inline bool plistlibReadsTheSame(const QString &a, const QString &b)
{
    QProcess p;
    p.start(python(), {QStringLiteral("-c"),
                       QStringLiteral("import plistlib, sys\n"
                                      "load = lambda f: plistlib.load(open(f, 'rb'))\n"
                                      "sys.exit(0 if load(sys.argv[1]) == load(sys.argv[2]) else 1)\n"),
                       a, b});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes a folder unwritable for the duration of a scope. Root ignores permission bits, so when
// the tests run as root the effective user is switched to "nobody" for that scope as well.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString &folder) : folder_(folder.toLocal8Bit())
    {
        chmod(folder_.constData(), 0555);
        if (geteuid() == 0)
            dropped_ = seteuid(65534) == 0;
    }
    ~UnwritableFolder()
    {
        if (dropped_)
            (void)seteuid(0);
        chmod(folder_.constData(), 0755);
    }
    // Prepares a file of the user's in a folder the guard is to make unwritable: `home` is made
    // reachable and, when the tests run as root, `file` is given to the user the guard runs as.
    static bool prepareUsersFile(const QString &home, const QString &file)
    {
        const auto byName = [](const QString &path) { return path.toLocal8Bit(); };
        return chmod(byName(home).constData(), 0755) == 0 && (geteuid() != 0 || chown(byName(file).constData(), 65534, 65534) == 0);
    }
    // False when nothing could stop this process from writing there (root without seteuid).
    bool effective() const
    {
        QFile probe(QString::fromLocal8Bit(folder_) + QStringLiteral("/.probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

private:
    QByteArray folder_;
    bool dropped_ = false;
};

// Runs `work` in a child process and gives its wait status, or nothing when the child had not
// ended within `milliseconds` (it is then killed): work that would wait for good (a read of a
// pipe) fails its test instead of holding up the suite. The child holds the write end of a pipe
// until it ends, so its end is waited on, not slept for.
inline std::optional<int> waitStatusWithin(const std::function<int()> &work, int milliseconds = 30'000)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ChildProcess::start([&] {
        ::close(ends[0]);
        return work();
    });
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return std::nullopt;
    }
    const QDeadlineTimer deadline(milliseconds);
    pollfd end{ends[0], POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&end, 1, int(deadline.remainingTime()));
    while (ready < 0 && errno == EINTR);
    ::close(ends[0]);
    if (ready <= 0)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ready > 0 ? std::optional<int>(status) : std::nullopt;
}
