#include "app/DisplayFailure.h"

#include "app/HandOverLock.h"

#include <QByteArrayList>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>
#include <utility>

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// What the message handler works with: Qt takes a plain function, so it lives here.
struct Holding {
    QMutex mutex;
    int lockFolder = -1;    // the start lock's folder and its name there
    QByteArray lockName;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> messages;
};

Holding &holding()
{
    static Holding state;
    return state;
}

// The display the start was given, as the one line names it.
QByteArray displayNamed()
{
    QByteArrayList named;
    for (const char *variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            named.append(variable + QByteArray("=") + value);
    }
    return named.isEmpty() ? QByteArray("neither DISPLAY nor WAYLAND_DISPLAY is set") : named.join(", ");
}

void writeOut(const QByteArray &bytes) { (void)!write(STDERR_FILENO, bytes.constData(), size_t(bytes.size())); }

// A message as Qt's own handler would write it (QT_MESSAGE_PATTERN), on a line of its own.
QByteArray formatted(QtMsgType type, const QByteArray &category, const QString &text)
{
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit();
    if (!line.endsWith('\n'))
        line += '\n';
    return line;
}

// The one line, then what Qt said on the way and its own diagnosis, which names the plug-in it
// could not find or load and the plug-ins it has.
[[noreturn]] void noDisplay(const Holding &state, const QMessageLogContext &context, const QString &diagnosis)
{
    writeOut("LumenCrafter 2: no display could be opened (" + displayNamed() + "); not started\n");
    for (const HeldMessage &message : state.messages)
        writeOut(formatted(message.type, message.category, message.text));
    writeOut(formatted(QtFatalMsg, QByteArray(context.category), diagnosis));
    if (state.lockFolder >= 0)
        unlinkat(state.lockFolder, state.lockName.constData(), 0);
    _exit(1);
}

void hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    Holding &state = holding();
    QMutexLocker locker(&state.mutex);
    if (type == QtFatalMsg)
        noDisplay(state, context, text);
    state.messages.append({type, QByteArray(context.category), text});
}

} // namespace

DisplayFailure::DisplayFailure(const HandOverLock &startLock)
{
    Holding &state = holding();
    QMutexLocker locker(&state.mutex);
    state.lockFolder = startLock.folderFd();
    state.lockName = startLock.name();
    state.previous = qInstallMessageHandler(hold);
}

DisplayFailure::~DisplayFailure()
{
    Holding &state = holding();
    QList<HeldMessage> messages;
    {
        QMutexLocker locker(&state.mutex);
        qInstallMessageHandler(state.previous);
        messages = std::exchange(state.messages, {});
        state.lockFolder = -1;
    }
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        state.previous(message.type, context, message.text);
    }
}
