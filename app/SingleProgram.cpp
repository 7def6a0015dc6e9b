#include "app/SingleProgram.h"

#include "app/HandOverFrame.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// True when the program at the other end of a local socket runs as this user.
bool sameUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == geteuid();
}

// True while the sender has neither closed its end nor gone.
bool senderPresent(const QLocalSocket &socket)
{
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    pollfd entry{int(socket.socketDescriptor()), POLLRDHUP, 0};
    return poll(&entry, 1, 0) == 0;
}

} // namespace

SingleProgram::SingleProgram(QObject *parent) : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleProgram::accept);
}

bool SingleProgram::listen(const QString &endpoint)
{
    if (endpoint.isEmpty())
        return true; // a run without hand-over: nothing to listen at
    // The folder is this user's alone, so the socket needs no access rights of its own; an entry of
    // that name can only be a socket left behind, found dead under the start lock. The socket is
    // made and, at the end, removed through the folder held open.
    const QFileInfo socket(endpoint);
    folder_ = PrivateFolder::open(socket.path());
    if (!folder_.isOpen()) {
        error_ = socket.path() + QLatin1Char(' ') + folder_.problem();
        return false;
    }
    const QString address = folder_.reach(socket.fileName());
    QLocalServer::removeServer(address);
    const bool listening = server_.listen(address);
    error_ = listening ? QString() : server_.errorString();
    return listening;
}

void SingleProgram::close()
{
    server_.close();
    for (QLocalSocket *socket : server_.findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly))
        socket->abort();
}

void SingleProgram::accept()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket->socketDescriptor())) {
            socket->abort(); // only the same user's starts hand over documents
            continue;
        }
        // A silent or slow sender is dropped.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(ReadWait);
        auto message = std::make_shared<HandOverFrame::Reader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, message] { receive(*socket, *message); });
    }
}

void SingleProgram::receive(QLocalSocket &socket, HandOverFrame::Reader &message)
{
    using Status = HandOverFrame::Reader::Status;
    const Status status = message.readFrom(socket);
    if (status == Status::Incomplete)
        return;
    const QStringList paths = message.paths();
    disconnect(&socket, &QLocalSocket::readyRead, this, nullptr); // one message per connection
    // All or nothing: the answer goes out first, and the paths are taken only when it could.
    if (status != Status::Whole || !senderPresent(socket) || socket.write(&HandOverFrame::Taken, 1) != 1
        || !socket.flush() || socket.bytesToWrite() > 0) {
        socket.abort();
        return;
    }
    socket.disconnectFromServer();
    emit documentsReceived(paths);
}
