#include "renderer/PageTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>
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
// More descriptors than a message may carry fit in the control buffer, so that every one sent
// arrives and is closed, rather than being cut off unseen.
constexpr int kDescriptorsSeen = 8;

// A memory file of the renderer can no longer shrink or grow, so that a mapping of it stays whole.
constexpr int kFileSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// AnswerHeader::made
constexpr qint32 kNoPage = 0;
constexpr qint32 kPage = 1;
constexpr qint32 kOverBound = 2;
constexpr qint32 kDocument = 3;
constexpr qint32 kOverTime = 4;

// RequestHeader::kind
constexpr qint32 kPageKind = 0;
constexpr qint32 kDocumentKind = 1;

struct Identity {
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modifiedNs;
    qint64 changedNs;

    static Identity of(const FileIdentity &file)
    {
        return {file.device, file.inode, file.size, file.modifiedNs, file.changedNs};
    }
    FileIdentity file() const { return {device, inode, size, modifiedNs, changedNs}; }
};

struct RequestHeader {
    quint32 magic;
    qint32 kind;
    qint32 page;
    qint32 width;
    qint32 height;
    qint32 messages;
    quint32 pagesReturned;
    qint32 pagesFollow;
    qint64 allowance;
    qint64 timeMs;
    Identity file;
    qint32 pathChars;
};

struct AnswerHeader {
    quint32 magic;
    qint32 made;
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 pages;      // kDocument: how many sizes the memory file holds
    qint32 messages;
    qint32 pageFile;   // kPage: which of the renderer's page files holds it; -1: a copy
    Identity opened;
};

struct ForkHeader {
    quint32 magic;
    qint32 pid;
    qint32 error;
};

// A page's mapping, unmapped with the last picture that uses it; then the page is returned.
struct Mapping {
    void *address;
    size_t length;
    std::shared_ptr<std::atomic_bool> returned;
};

void unmap(void *info)
{
    const Mapping *mapping = static_cast<Mapping *>(info);
    munmap(mapping->address, mapping->length);
    *mapping->returned = true;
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

// The descriptors a received message carries, in every control message of it.
std::vector<int> descriptorsOf(msghdr &message)
{
    std::vector<int> fds;
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len < CMSG_LEN(0))
            continue;
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            fds.push_back(fd);
        }
    }
    return fds;
}

// Receives one message of exactly `size` bytes and the one descriptor it may carry (-1: none; the
// caller's to close). False at the end of the connection, for a message of another size, and for
// one that carries more than one descriptor, all of which are closed. `cut` tells a whole message
// whose descriptor this process had no room for (its limit on descriptors reached).
bool receiveWith(int socket, void *data, size_t size, int &fd, bool *cut = nullptr)
{
    iovec part{data, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kDescriptorsSeen * sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = retried([&] { return recvmsg(socket, &message, MSG_CMSG_CLOEXEC); });
    fd = -1;
    const std::vector<int> fds = length >= 0 ? descriptorsOf(message) : std::vector<int>();
    const bool whole = length == ssize_t(size) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && fds.size() <= 1;
    if (cut)
        *cut = length == ssize_t(size) && !(message.msg_flags & MSG_TRUNC) && (message.msg_flags & MSG_CTRUNC) && fds.empty();
    if (whole && fds.size() == 1)
        fd = fds.front();
    else
        for (const int extra : fds)
            close(extra);
    return whole;
}

// A memory file of `total` bytes from `bytes`, which can no longer shrink or grow.
int sealedFile(const char *bytes, qsizetype total)
{
    const int fd = memfd_create("lumencrafter2-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    bool written = ftruncate(fd, total) == 0;
    for (qsizetype at = 0; written && at < total;) {
        const ssize_t done = retried([&] { return pwrite(fd, bytes + at, size_t(total - at), at); });
        written = done > 0;
        at += written ? done : 0;
    }
    if (!written || fcntl(fd, F_ADD_SEALS, kFileSeals) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A mapping of `length` bytes of a sealed memory file; null when the file is not what it said.
// `populated`: its pages are read in at once, as a page's pixels are all used.
void *mappedFile(int fd, size_t length, int protection, bool populated)
{
    struct stat file;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (fstat(fd, &file) != 0 || file.st_size < 0 || size_t(file.st_size) < length || seals < 0 || !(seals & F_SEAL_SHRINK))
        return nullptr;
    void *address = mmap(nullptr, length, protection, MAP_SHARED | (populated ? MAP_POPULATE : 0), fd, 0);
    return address == MAP_FAILED ? nullptr : address;
}

// The picture of a page file whose answer said its size; null when the file is not what it said.
QImage mappedPage(int fd, const AnswerHeader &header, QSize pixels, const std::shared_ptr<std::atomic_bool> &returned)
{
    if (QSize(header.width, header.height) != pixels || qint64(header.bytesPerLine) != 4 * qint64(pixels.width()))
        return {};
    const size_t length = size_t(header.bytesPerLine) * size_t(header.height);
    void *address = mappedFile(fd, length, PROT_READ | PROT_WRITE, true);
    if (!address)
        return {};
    return QImage(static_cast<uchar *>(address), header.width, header.height, header.bytesPerLine, QImage::Format_RGB32,
                  unmap, new Mapping{address, length, returned});
}

// A page size as the renderer sent it: a finite positive size, or none.
QSizeF pageSizeOf(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

// The page sizes of a document's answer, as widths and heights in points one after another. An
// answer of more pages than a document may have is refused before anything is mapped.
std::optional<QList<QSizeF>> mappedSizes(int fd, const AnswerHeader &header)
{
    if (header.pages < 0 || header.pages > kMaxPages)
        return std::nullopt;
    QList<QSizeF> sizes;
    if (header.pages == 0)
        return sizes;
    const size_t length = size_t(header.pages) * 2 * sizeof(double);
    void *address = fd >= 0 ? mappedFile(fd, length, PROT_READ, false) : nullptr;
    if (!address)
        return std::nullopt;
    const auto *values = static_cast<const double *>(address);
    sizes.reserve(header.pages);
    for (qint32 page = 0; page < header.pages; ++page)
        sizes.append(pageSizeOf(values[2 * page], values[2 * page + 1]));
    munmap(address, length);
    return sizes;
}

AnswerHeader answerHeader(qint32 made, const Opened &opened)
{
    AnswerHeader header{};
    header.magic = kAnswerMagic;
    header.made = made;
    header.pageFile = -1;
    header.messages = opened.messages;
    header.opened = Identity::of(opened.file);
    return header;
}

} // namespace

std::chrono::milliseconds PageRequest::timeBound() const
{
    const double pixelsAsked = kind == Kind::Page && !pixels.isEmpty() ? double(pixels.width()) * pixels.height() : 0;
    // At most a day, whatever size is asked: no overflow.
    const double share = std::min(pixelsAsked / 1e6 * double(kTimePerMegapixel.count()), 86'400'000.0);
    return std::max(time, std::chrono::milliseconds(0)) + std::chrono::milliseconds(qint64(share));
}

bool sendRequest(int socket, const PageRequest &request, int cloneSocket)
{
    if (request.path.size() > kMaxPathChars)
        return false;
    const RequestHeader header{kRequestMagic,
                               request.kind == PageRequest::Kind::Document ? kDocumentKind : kPageKind,
                               request.page,
                               request.pixels.width(),
                               request.pixels.height(),
                               request.messages,
                               request.pagesReturned,
                               request.pagesFollow ? 1 : 0,
                               request.allowance,
                               qint64(request.time.count()),
                               Identity::of(request.file),
                               qint32(request.path.size())};
    QByteArray message(reinterpret_cast<const char *>(&header), sizeof header);
    message.append(reinterpret_cast<const char *>(request.path.utf16()), request.path.size() * qsizetype(sizeof(char16_t)));
    return sendWith(socket, message.constData(), size_t(message.size()), cloneSocket);
}

std::optional<PageRequest> receiveRequest(int socket, int *cloneSocket)
{
    QByteArray message(qsizetype(sizeof(RequestHeader) + kMaxPathChars * sizeof(char16_t)), Qt::Uninitialized);
    iovec part{message.data(), size_t(message.size())};
    msghdr received{};
    received.msg_iov = &part;
    received.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kDescriptorsSeen * sizeof(int))] = {};
    received.msg_control = control;
    received.msg_controllen = sizeof control;
    const ssize_t length = retried([&] { return recvmsg(socket, &received, MSG_CMSG_CLOEXEC); });
    // At most one descriptor, the socket of a copy, and only for a caller that takes it.
    std::vector<int> fds = length >= 0 ? descriptorsOf(received) : std::vector<int>();
    const bool oneSocket = cloneSocket && fds.size() == 1 && !(received.msg_flags & MSG_CTRUNC);
    if (cloneSocket)
        *cloneSocket = oneSocket ? fds.front() : -1;
    for (const int extra : fds) {
        if (!oneSocket)
            close(extra);
    }
    const auto refused = [&] {
        if (oneSocket)
            close(std::exchange(*cloneSocket, -1));
        return std::nullopt;
    };
    if (length < qint64(sizeof(RequestHeader)) || (received.msg_flags & MSG_TRUNC))
        return refused();
    RequestHeader header;
    std::memcpy(&header, message.constData(), sizeof header);
    if (header.magic != kRequestMagic || (header.kind != kPageKind && header.kind != kDocumentKind) || header.pathChars < 0
        || header.pathChars > kMaxPathChars || length != qint64(sizeof header + size_t(header.pathChars) * sizeof(char16_t)))
        return refused();
    PageRequest request;
    request.kind = header.kind == kDocumentKind ? PageRequest::Kind::Document : PageRequest::Kind::Page;
    request.path = QString(reinterpret_cast<const QChar *>(message.constData() + sizeof header), header.pathChars);
    request.file = header.file.file();
    request.page = header.page;
    request.pixels = QSize(header.width, header.height);
    request.allowance = header.allowance;
    request.time = std::chrono::milliseconds(header.timeMs);
    request.messages = header.messages;
    request.pagesReturned = header.pagesReturned;
    request.pagesFollow = header.pagesFollow != 0;
    return request;
}

bool sendPage(int socket, const QImage &page, const Opened &opened, int file, int pageFile)
{
    // A memory file handed over before is sealed already.
    const bool own = file < 0
        || (fcntl(file, F_ADD_SEALS, kFileSeals) != 0 && (fcntl(file, F_GET_SEALS) & kFileSeals) != kFileSeals);
    const int fd = page.isNull() ? -1
        : own                    ? sealedFile(reinterpret_cast<const char *>(page.constBits()), page.sizeInBytes())
                                 : file;
    AnswerHeader header = answerHeader(fd >= 0 ? kPage : kNoPage, opened);
    header.width = page.width();
    header.height = page.height();
    header.bytesPerLine = int(page.bytesPerLine());
    header.pageFile = own ? -1 : pageFile;
    const bool sent = sendWith(socket, &header, sizeof header, fd);
    if (fd >= 0 && own)
        close(fd);
    return sent;
}

bool sendDocument(int socket, const QList<QSizeF> &sizes, const Opened &opened)
{
    std::vector<double> values;
    values.reserve(size_t(sizes.size()) * 2);
    for (const QSizeF &size : sizes) {
        values.push_back(size.width());
        values.push_back(size.height());
    }
    const int fd = values.empty() ? -1
                                  : sealedFile(reinterpret_cast<const char *>(values.data()),
                                               qsizetype(values.size() * sizeof(double)));
    if (!values.empty() && fd < 0)
        return sendNothing(socket, opened);
    AnswerHeader header = answerHeader(kDocument, opened);
    header.pages = qint32(sizes.size());
    const bool sent = sendWith(socket, &header, sizeof header, fd);
    if (fd >= 0)
        close(fd);
    return sent;
}

bool sendNothing(int socket, const Opened &opened)
{
    const AnswerHeader header = answerHeader(kNoPage, opened);
    return sendWith(socket, &header, sizeof header, -1);
}

namespace {

// An answer without a memory file, sent from where nothing may be allocated (a failed allocation,
// a signal handler): send() alone.
void sayOnly(int socket, qint32 made)
{
    const AnswerHeader header{kAnswerMagic, made, 0, 0, 0, 0, 0, -1, {}};
    send(socket, &header, sizeof header, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The answers that carry no memory file.
constexpr struct {
    qint32 made;
    Answer answer;
} kBareAnswers[] = {{kNoPage, Answer::NoPage}, {kOverBound, Answer::OverBound}, {kOverTime, Answer::OverTime}};

} // namespace

void sayOverBound(int socket) { sayOnly(socket, kOverBound); }

void sayOverTime(int socket) { sayOnly(socket, kOverTime); }

Received receiveAnswer(int socket, QSize pixels)
{
    AnswerHeader header{};
    int fd = -1;
    Received received;
    bool cut = false;
    const bool whole = receiveWith(socket, &header, sizeof header, fd, &cut);
    if (cut && header.magic == kAnswerMagic) {
        received.answer = Answer::Short;
        received.shortOf = EMFILE;
    }
    if (whole && header.magic == kAnswerMagic) {
        received.opened = header.opened.file();
        received.messages = std::max(header.messages, 0);
        switch (header.made) {
        case kPage:
            if (fd >= 0) {
                auto returned = std::make_shared<std::atomic_bool>(false);
                errno = 0;
                received.page = mappedPage(fd, header, pixels, returned);
                if (!received.page.isNull()) {
                    received.answer = Answer::Page;
                    received.returned = std::move(returned);
                    received.pageFile = header.pageFile >= 0 && header.pageFile < kPageFiles ? header.pageFile : -1;
                } else if (errno == ENOMEM) {
                    // No address space left here to map the page: the page is made again once
                    // some comes free.
                    received.answer = Answer::Short;
                    received.shortOf = ENOMEM;
                }
            }
            break;
        case kDocument:
            if (std::optional<QList<QSizeF>> sizes = mappedSizes(fd, header)) {
                received.sizes = std::move(*sizes);
                received.answer = Answer::Document;
            }
            break;
        default:
            for (const auto &bare : kBareAnswers)
                if (header.made == bare.made && fd < 0)
                    received.answer = bare.answer;
            break;
        }
    }
    if (fd >= 0)
        close(fd);
    return received;
}

bool askForRenderer(int host, int socket)
{
    const ForkHeader header{kForkMagic, 0, 0};
    return sendWith(host, &header, sizeof header, socket);
}

Forked receiveRenderer(int host)
{
    ForkHeader header{};
    Forked forked;
    bool cut = false;
    const bool received = receiveWith(host, &header, sizeof header, forked.pidfd, &cut) && header.magic == kForkMagic;
    if (received && header.pid > 0 && forked.pidfd >= 0) {
        forked.pid = header.pid;
        return forked;
    }
    if (forked.pidfd >= 0)
        close(std::exchange(forked.pidfd, -1));
    // A refusal names its reason, and a renderer whose pidfd this process had no room for was
    // made in vain for want of descriptors (it ends as its socket closes); anything else is a
    // host that is gone or not itself.
    if (cut && header.magic == kForkMagic)
        forked.error = EMFILE;
    else
        forked.error = received && header.pid <= 0 && header.error > 0 ? header.error : 0;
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
    const ForkHeader header{kForkMagic, pid, 0};
    return sendWith(host, &header, sizeof header, pidfd);
}

bool sendRefusal(int host, int error)
{
    const ForkHeader header{kForkMagic, -1, error > 0 ? error : EAGAIN};
    return sendWith(host, &header, sizeof header, -1);
}

} // namespace Renderer
