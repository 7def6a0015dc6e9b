#include "renderer/PageTransfer.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Renderer {

namespace {

constexpr quint32 kRequestMagic = 0x4c435251; // "LCRQ"
constexpr quint32 kAnswerMagic = 0x4c435241;  // "LCRA"
constexpr int kMaxPathChars = 32768;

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
    qint32 pathChars;
};

struct AnswerHeader {
    quint32 magic;
    qint32 made;
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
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
    if (!written || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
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

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    struct stat file;
    if (stat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return FileIdentity{quint64(file.st_dev), quint64(file.st_ino), qint64(file.st_size),
                        qint64(file.st_mtim.tv_sec) * 1'000'000'000 + file.st_mtim.tv_nsec};
}

bool sendRequest(int socket, const PageRequest &request)
{
    if (request.path.size() > kMaxPathChars)
        return false;
    const RequestHeader header{kRequestMagic, request.page, request.pixels.width(), request.pixels.height(),
                               request.allowance, request.file.device, request.file.inode, request.file.size,
                               request.file.modifiedNs, qint32(request.path.size())};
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
    request.file = {header.device, header.inode, header.size, header.modifiedNs};
    request.page = header.page;
    request.pixels = QSize(header.width, header.height);
    request.allowance = header.allowance;
    return request;
}

bool sendPage(int socket, const QImage &page)
{
    const int fd = page.isNull() ? -1 : pageFile(page);
    const AnswerHeader header{kAnswerMagic, fd >= 0, page.width(), page.height(), int(page.bytesPerLine())};
    iovec part{const_cast<AnswerHeader *>(&header), sizeof header};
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
    const ssize_t sent = retried([&] { return sendmsg(socket, &message, MSG_NOSIGNAL); });
    if (fd >= 0)
        close(fd);
    return sent == qint64(sizeof header);
}

Received receivePage(int socket, QSize pixels)
{
    AnswerHeader header{};
    iovec part{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = retried([&] { return recvmsg(socket, &message, MSG_CMSG_CLOEXEC); });
    int fd = -1;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)) && fd < 0)
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    }
    Received received;
    const bool whole = length == qint64(sizeof header) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        && header.magic == kAnswerMagic;
    if (whole && !header.made && fd < 0) {
        received.answer = Answer::NoPage;
    } else if (whole && header.made && fd >= 0) {
        received.page = mappedPage(fd, header, pixels);
        if (!received.page.isNull())
            received.answer = Answer::Page;
    }
    if (fd >= 0)
        close(fd);
    return received;
}

} // namespace Renderer
