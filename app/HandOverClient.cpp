#include "app/HandOverClient.h"

#include "app/HandOverFrame.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Waits until the socket is ready for `events`; false at the deadline. A signal that does not end
// the start only makes the wait go on.
bool waitFor(int socket, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{socket, events, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = poll(&entry, 1, left < 0 ? -1 : int(qMin<qint64>(left, 60000)));
        if (ready > 0)
            return true; // ready, or an error or hang-up that the next call reports
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && deadline.hasExpired())
            return false;
    }
}

// The time left as a socket timeout; none for a deadline that never comes.
timeval timeLeft(const QDeadlineTimer &deadline)
{
    if (deadline.isForever())
        return {0, 0};
    const qint64 left = qMax<qint64>(deadline.remainingTime(), 1);
    return {time_t(left / 1000), suseconds_t(left % 1000 * 1000)};
}

} // namespace

HandOverClient::~HandOverClient()
{
    if (socket_ >= 0)
        close(socket_);
}

HandOverClient::Connection HandOverClient::connect(const QString &path, QDeadlineTimer deadline)
{
    // The socket is reached through its folder, held open, as the program listens.
    const QFileInfo socketFile(path);
    const PrivateFolder folder = PrivateFolder::open(socketFile.path());
    if (!folder.isOpen()) {
        error_ = socketFile.path() + QLatin1Char(' ') + folder.problem();
        return Connection::Failed;
    }
    const QByteArray name = QFile::encodeName(folder.reach(socketFile.fileName()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        error_ = QString::fromLocal8Bit(strerror(ENAMETOOLONG));
        return Connection::Failed;
    }
    memcpy(address.sun_path, name.constData(), name.size());

    socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        error_ = QString::fromLocal8Bit(strerror(errno));
        return Connection::Failed;
    }
    // A program that takes no connections (stopped, frozen) leaves them waiting in its queue; a full
    // queue makes connect wait, for as long as the send timeout allows.
    const timeval wait = timeLeft(deadline);
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int result;
    do
        result = ::connect(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result != 0 && errno == EINTR && !deadline.hasExpired());
    if (result != 0) {
        switch (errno) {
        case ENOENT:
        case ECONNREFUSED:
            return Connection::NobodyListens;
        case EAGAIN:
        case EINPROGRESS:
        case EINTR:
            return Connection::NoAnswer;
        default:
            error_ = QString::fromLocal8Bit(strerror(errno));
            return Connection::Failed;
        }
    }

    // The user of the program at the other end, as it was when that program began to listen.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(socket_, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        close(socket_);
        socket_ = -1;
        return Connection::ForeignProgram;
    }
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    return Connection::Connected;
}

HandOverClient::Delivery HandOverClient::deliver(const QByteArray &message, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < message.size()) {
        if (!waitFor(socket_, POLLOUT, deadline))
            return Delivery::NoAnswer;
        const ssize_t written = ::send(socket_, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (written > 0)
            sent += written;
        else if (errno != EAGAIN && errno != EINTR)
            return Delivery::Closed;
    }
    for (;;) {
        if (!waitFor(socket_, POLLIN, deadline))
            return Delivery::NoAnswer;
        char answer = 0;
        const ssize_t read = ::recv(socket_, &answer, 1, 0);
        if (read == 1)
            return answer == HandOverFrame::Taken ? Delivery::Taken : Delivery::Closed;
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            return Delivery::Closed;
    }
}
