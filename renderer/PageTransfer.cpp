#include "renderer/PageTransfer.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Renderer {

namespace {

constexpr quint32 kRequestMagic = 0x4c435251; // "LCRQ"
constexpr quint32 kAnswerMagic = 0x4c435241;  // "LCRA"
constexpr quint32 kForkMagic = 0x4c435246;    // "LCRF"
constexpr int kMaxPathChars = 32768;

// A page's memory file can no longer shrink or grow, so that a mapping of it stays whole.
constexpr int kPageSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// AnswerHeader::made
constexpr qint32 kNoPage = 0;
constexpr qint32 kPage = 1;
constexpr qint32 kOverBound = 2;

struct RequestHeader {
    quint32 magic;
    qint32 page;
    qint32 width;
    qint32 height;
    qint64 allowance;
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modifiedNs;
    qint64 changedNs;
    qint32 pathChars;
};

struct AnswerHeader {
    quint32 magic;
    qint32 made;
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
};

struct ForkHeader {
    quint32 magic;
    qint32 pid;
};

// The page's mapping, unmapped with the last picture that uses it.
struct Mapping {
    void *address;
    size_t length;
};

void unmap(void *info)
{
    const Mapping *mapping = static_cast<Mapping *>(info);
    munmap(mapping->address, mapping->length);
    delete mapping;
}

// A system call, again while a signal interrupts it.
template <typename Call>
ssize_t retried(Call call)
{
    ssize_t done;
    do
        done = call();
    while (done < 0 && errno == EINTR);
    return done;
}

// Sends one message, with a descriptor when `fd` is one.
bool sendWith(int socket, const void *data, size_t size, int fd)
{
    iovec part{const_cast<void *>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    return retried([&] { return sendmsg(socket, &message, MSG_NOSIGNAL); }) == ssize_t(size);
}

// Receives one message of exactly `size` bytes and the descriptor it carries (-1: none; the
// caller's to close). False at the end of the connection or for a message of another size.
bool receiveWith(int socket, void *data, size_t size, int &fd)
{
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = retried([&] { return recvmsg(socket, &message, MSG_CMSG_CLOEXEC); });
    fd = -1;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    }
    return length == ssize_t(size) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
}

// A page in a memory file that can no longer shrink or grow, so that a mapping of it stays whole.
int pageFile(const QImage &page)
{
    const int fd = memfd_create("lumencrafter2-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const auto *bytes = reinterpret_cast<const char *>(page.constBits());
    const qsizetype total = page.sizeInBytes();
    bool written = ftruncate(fd, total) == 0;
    for (qsizetype at = 0; written && at < total;) {
        const ssize_t done = retried([&] { return pwrite(fd, bytes + at, size_t(total - at), at); });
        written = done > 0;
        at += written ? done : 0;
    }
    if (!written || fcntl(fd, F_ADD_SEALS, kPageSeals) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The picture of a page file whose answer said its size; null when the file is not what it said.
QImage mappedPage(int fd, const AnswerHeader &header, QSize pixels)
{
    if (QSize(header.width, header.height) != pixels || qint64(header.bytesPerLine) != 4 * qint64(pixels.width()))
        return {};
    const size_t length = size_t(header.bytesPerLine) * size_t(header.height);
    struct stat file;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (fstat(fd, &file) != 0 || file.st_size < 0 || size_t(file.st_size) < length || seals < 0 || !(seals & F_SEAL_SHRINK))
        return {};
    void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (address == MAP_FAILED)
        return {};
    return QImage(static_cast<uchar *>(address), header.width, header.height, header.bytesPerLine, QImage::Format_RGB32,
                  unmap, new Mapping{address, length});
}

} // namespace

bool sendRequest(int socket, const PageRequest &request)
{
    if (request.path.size() > kMaxPathChars)
        return false;
    const RequestHeader header{kRequestMagic, request.page, request.pixels.width(), request.pixels.height(),
                               request.allowance, request.file.device, request.file.inode, request.file.size,
                               request.file.modifiedNs, request.file.changedNs, qint32(request.path.size())};
    QByteArray message(reinterpret_cast<const char *>(&header), sizeof header);
    message.append(reinterpret_cast<const char *>(request.path.utf16()), request.path.size() * qsizetype(sizeof(char16_t)));
    const ssize_t sent = retried([&] { return send(socket, message.constData(), size_t(message.size()), MSG_NOSIGNAL); });
    return sent == message.size();
}

std::optional<PageRequest> receiveRequest(int socket)
{
    QByteArray message(qsizetype(sizeof(RequestHeader) + kMaxPathChars * sizeof(char16_t)), Qt::Uninitialized);
    iovec part{message.data(), size_t(message.size())};
    msghdr received{};
    received.msg_iov = &part;
    received.msg_iovlen = 1;
    const ssize_t length = retried([&] { return recvmsg(socket, &received, MSG_CMSG_CLOEXEC); });
    if (length < qint64(sizeof(RequestHeader)) || (received.msg_flags & MSG_TRUNC))
        return std::nullopt;
    RequestHeader header;
    std::memcpy(&header, message.constData(), sizeof header);
    if (header.magic != kRequestMagic || header.pathChars < 0 || header.pathChars > kMaxPathChars
        || length != qint64(sizeof header + size_t(header.pathChars) * sizeof(char16_t)))
        return std::nullopt;
    PageRequest request;
    request.path = QString(reinterpret_cast<const QChar *>(message.constData() + sizeof header), header.pathChars);
    request.file = {header.device, header.inode, header.size, header.modifiedNs, header.changedNs};
    request.page = header.page;
    request.pixels = QSize(header.width, header.height);
    request.allowance = header.allowance;
    return request;
}

bool sendPage(int socket, const QImage &page, int file)
{
    const bool own = file < 0 || fcntl(file, F_ADD_SEALS, kPageSeals) != 0;
    const int fd = page.isNull() ? -1 : own ? pageFile(page) : file;
    const AnswerHeader header{kAnswerMagic, fd >= 0 ? kPage : kNoPage, page.width(), page.height(), int(page.bytesPerLine())};
    const bool sent = sendWith(socket, &header, sizeof header, fd);
    if (fd >= 0 && own)
        close(fd);
    return sent;
}

void sayOverBound(int socket)
{
    static constexpr AnswerHeader header{kAnswerMagic, kOverBound, 0, 0, 0};
    send(socket, &header, sizeof header, MSG_NOSIGNAL | MSG_DONTWAIT);
}

Received receivePage(int socket, QSize pixels)
{
    AnswerHeader header{};
    int fd = -1;
    Received received;
    if (receiveWith(socket, &header, sizeof header, fd) && header.magic == kAnswerMagic) {
        if (header.made == kPage && fd >= 0)
            received.page = mappedPage(fd, header, pixels);
        if (!received.page.isNull())
            received.answer = Answer::Page;
        else if (header.made == kNoPage && fd < 0)
            received.answer = Answer::NoPage;
        else if (header.made == kOverBound && fd < 0)
            received.answer = Answer::OverBound;
    }
    if (fd >= 0)
        close(fd);
    return received;
}

bool askForRenderer(int host, int socket)
{
    const ForkHeader header{kForkMagic, 0};
    return sendWith(host, &header, sizeof header, socket);
}

Forked receiveRenderer(int host)
{
    ForkHeader header{};
    Forked forked;
    if (receiveWith(host, &header, sizeof header, forked.pidfd) && header.magic == kForkMagic && header.pid > 0
        && forked.pidfd >= 0)
        forked.pid = header.pid;
    else if (forked.pidfd >= 0)
        close(std::exchange(forked.pidfd, -1));
    return forked;
}

int receiveRendererSocket(int host)
{
    ForkHeader header{};
    int fd = -1;
    if (receiveWith(host, &header, sizeof header, fd) && header.magic == kForkMagic && fd >= 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

bool sendRenderer(int host, int pid, int pidfd)
{
    const ForkHeader header{kForkMagic, pid};
    return sendWith(host, &header, sizeof header, pidfd);
}

} // namespace Renderer
