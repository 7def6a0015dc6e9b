#include "app/SingleProgram.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ConnectWait = 2000;   // ms for a running program to accept the connection
constexpr int AnswerWait = 10000;   // ms for it to confirm; it may be busy with a picture
constexpr int LockWait = 10000;     // ms for another start to finish its own check
const char Taken = '1';

// The user id of the program at the other end of a local socket, or -1.
long peerUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

} // namespace

SingleProgram::SingleProgram(const QString &preferencesFolder, QObject *parent)
    : QObject(parent)
    , endpoint_(endpoint(preferencesFolder))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleProgram::accept);
}

QString SingleProgram::endpoint(const QString &preferencesFolder)
{
    // The runtime folder belongs to the user alone; the name tells preferences folders apart.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray key = QDir::cleanPath(QFileInfo(preferencesFolder).absoluteFilePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("lumencrafter2-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash)));
}

bool SingleProgram::handOver(const QStringList &documents)
{
    // Two starts at the same moment take turns, so that exactly one of them listens.
    QLockFile lock(endpoint_ + QStringLiteral(".lock"));
    lock.tryLock(LockWait);

    QLocalSocket socket;
    socket.connectToServer(endpoint_);
    if (socket.waitForConnected(ConnectWait)) {
        QStringList absolute;
        for (const QString &document : documents)
            absolute.append(QFileInfo(document).absoluteFilePath());
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << absolute;
        socket.write(message);
        socket.flush();
        // A program that accepted the connection has the documents once it answers; one that is
        // busy for longer reads them when it is free. Either way this start is not needed.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(AnswerWait)) {
        }
        socket.waitForReadyRead(AnswerWait);
        return true;
    }
    // Nobody answers: a socket file left there by a program that ended abruptly goes.
    QLocalServer::removeServer(endpoint_);
    server_.listen(endpoint_);
    return false;
}

void SingleProgram::accept()
{
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (peerUser(socket->socketDescriptor()) != long(getuid())) {
            socket->abort();  // only the same user's starts hand over documents
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QStringList documents;
            in >> documents;
            if (!in.commitTransaction())
                return;  // the rest is still on its way
            socket->write(&Taken, 1);
            socket->disconnectFromServer();
            emit documentsReceived(documents);
        });
    }
}
