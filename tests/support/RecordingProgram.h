#pragma once
// A program for the tests of programs started on the user's behalf: a small shell script that
// writes who runs it (ids and groups), what of its environment matters, its working folder, whether
// it holds a descriptor it should not (number 47) and its arguments, one line each, to a record
// renamed into place once complete. A test waits for the record by watching its folder (inotify),
// never by sleeping. Also a variable of the environment set for a while.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <optional>
#include <string>
#include <vector>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// The descriptor a test leaves open (without close-on-exec) to see that it is not handed over.
inline constexpr int kHeldFd = 47;

// The lines of a record: each key with its values in order, as standard strings, which a
// failing test prints.
using Values = std::vector<std::string>;

inline Values texts(const QStringList &list)
{
    Values values;
    for (const QString &text : list)
        values.push_back(text.toStdString());
    return values;
}

struct Record {
    std::map<std::string, Values> lines;

    Values of(const std::string &key) const
    {
        const auto found = lines.find(key);
        return found == lines.end() ? Values{} : found->second;
    }
    // The one value of `key`; empty when there is none.
    std::string one(const std::string &key) const
    {
        const Values values = of(key);
        return values.size() == 1 ? values.front() : std::string();
    }
};

class RecordingProgram {
public:
    // Writes the script at `script` (mode 0755) and makes `recordFolder` (mode 0777: whoever the
    // program runs as can write there), watched from now on.
    RecordingProgram(const QString &script, const QString &recordFolder)
        : script_(script), record_(QDir(recordFolder).filePath(QFileInfo(script).fileName() + ".record"))
    {
        QDir().mkpath(QFileInfo(script).absolutePath());
        QDir().mkpath(recordFolder);
        QFile::setPermissions(recordFolder, QFileDevice::Permissions(0x7777));
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(text(record_));
        file.close();
        QFile::setPermissions(script, QFileDevice::Permissions(0x7755));
        watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch_ >= 0)
            ::inotify_add_watch(watch_, QFile::encodeName(recordFolder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    RecordingProgram(const RecordingProgram &) = delete;
    RecordingProgram &operator=(const RecordingProgram &) = delete;
    ~RecordingProgram()
    {
        if (watch_ >= 0)
            ::close(watch_);
    }

    QString path() const { return script_; }
    // Removes the record of an earlier run.
    void forget() const { QFile::remove(record_); }
    bool recorded() const { return QFile::exists(record_); }

    // The record once the program has written it; none when it did not within `milliseconds`.
    std::optional<Record> wait(int milliseconds = 30'000) const
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!recorded()) {
            pollfd changed{watch_, POLLIN, 0};
            if (watch_ < 0 || deadline.hasExpired() || ::poll(&changed, 1, int(deadline.remainingTime())) < 0)
                return std::nullopt;
            char events[4096];
            while (::read(watch_, events, sizeof events) > 0) {
            }
        }
        QFile file(record_);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        Record record;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                record.lines[line.left(equals).toStdString()].push_back(line.mid(equals + 1).toStdString());
        }
        return record;
    }

private:
    static QByteArray text(const QString &record)
    {
        const QByteArray out = QFile::encodeName(record);
        return "#!/bin/sh\n"
               "{\n"
               "  echo \"uid=$(id -u)\"\n"
               "  echo \"gid=$(id -g)\"\n"
               "  echo \"groups=$(id -G)\"\n"
               "  echo \"home=$HOME\"\n"
               "  echo \"user=${USER-none}\"\n"
               "  echo \"runtime=${XDG_RUNTIME_DIR-none}\"\n"
               "  echo \"bus=${DBUS_SESSION_BUS_ADDRESS-none}\"\n"
               "  echo \"xauthority=${XAUTHORITY-none}\"\n"
               "  echo \"folder=$(pwd -P)\"\n"
               "  if [ -L /proc/$$/fd/47 ]; then echo held=yes; else echo held=no; fi\n"
               "  for argument in \"$@\"; do echo \"argument=$argument\"; done\n"
               "} > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n";
    }

    QString script_;
    QString record_;
    int watch_ = -1;
};

// An environment variable set (or, given a null value, unset) for the object's life.
class EnvironmentValue {
public:
    EnvironmentValue(const char *name, const QByteArray &value) : name_(name), saved_(qgetenv(name))
    {
        set(value);
    }
    EnvironmentValue(const EnvironmentValue &) = delete;
    EnvironmentValue &operator=(const EnvironmentValue &) = delete;
    ~EnvironmentValue() { set(saved_); }

private:
    void set(const QByteArray &value) const
    {
        if (value.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, value);
    }

    const char *name_;
    QByteArray saved_;
};

// The warnings the program says while the object lives (standard error, where they go otherwise).
class SaidWarnings {
public:
    SaidWarnings() : before_(qInstallMessageHandler(keep)) { said().clear(); }
    SaidWarnings(const SaidWarnings &) = delete;
    SaidWarnings &operator=(const SaidWarnings &) = delete;
    ~SaidWarnings() { qInstallMessageHandler(before_); }

    QString text() const { return said().join('\n'); }

private:
    static QStringList &said()
    {
        static QStringList lines;
        return lines;
    }
    static void keep(QtMsgType, const QMessageLogContext &, const QString &line) { said().append(line); }

    QtMessageHandler before_;
};
