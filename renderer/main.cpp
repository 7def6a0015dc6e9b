// The PDF renderer. The program starts it (RendererHost.h) with its own process id, as the host
// of the renderers: it sets Poppler up, then makes each renderer the program asks for as a fork
// of itself, handed the socket the program sent for it; a renderer may make a copy of itself,
// which comes to the host too. A renderer reads the page counts and sizes of documents and
// renders the pages asked for, one piece of work at a time, each under a limit on its address
// space and on its processor time, and hands each page back in a memory file (PageTransfer.h).
// The host ends with the program, each renderer with the host. Not meant to be run by hand.
#include "renderer/Allocations.h"
#include "renderer/PageTransfer.h"
#include "renderer/PopplerDocument.h"
#include "renderer/PopplerMessages.h"

#include <QByteArray>
#include <QFile>

#include "platform/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstdio>
#include <malloc.h>
#include <poll.h>
#include <memory>
#include <set>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSocket = 3; // the program's end, as RendererProcess hands it over
constexpr int kIdleMs = 100;
// How long a renderer keeps a document whose later pages are still to come once no work has come:
// past it, a page that comes after all opens the document again.
constexpr int kFollowIdleMs = 10'000;
// Blocks of this size and more are mapped of their own and go back to the system as they are
// freed. Below it, what the work left free stays in the heap for the next page, up to
// kKeptFreeBytes (a page of a book leaves about 2 MB free): memory given back is cleared again,
// a fault for every 4 KiB, when the next page takes it.
constexpr int kMappedBlockBytes = 16 << 20;
constexpr std::size_t kKeptFreeBytes = std::size_t(8) << 20;

// What the work left free in the heap goes back to the system once it is more than the next page
// would use again, so that what the program counts for this renderer is what it holds.
void returnFreeMemory()
{
    if (mallinfo2().fordblks > kKeptFreeBytes)
        malloc_trim(0);
}

// The address space the process holds now.
qint64 addressSpace()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return qint64(pages) * sysconf(_SC_PAGESIZE);
}

// The limit on the address space the renderer was started with (none, unless its user set one),
// and the limit of each page within it: what the renderer holds before the page, and the page's
// allowance.
class AddressSpaceLimit {
public:
    AddressSpaceLimit() { getrlimit(RLIMIT_AS, &started_); }
    void forWork(qint64 allowance) const { set(std::min<rlim_t>(rlim_t(addressSpace() + allowance), started_.rlim_cur)); }
    void lift() const { set(started_.rlim_cur); }

private:
    void set(rlim_t soft) const
    {
        const rlimit limit{soft, started_.rlim_max};
        setrlimit(RLIMIT_AS, &limit);
    }
    rlimit started_;
};

// Ends with its parent process.
bool endWith(pid_t parent)
{
    // The parent may have ended before the signal was set up.
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

// The processor time of each piece of work, bounded: past it the renderer answers OverTime and
// ends, as it ends past its memory. A timer on the process's processor clock, so that time spent
// waiting for the processor does not count, nor a stop from outside (the program watches for that).
class TimeLimit {
public:
    TimeLimit()
    {
        renew();
    }
    // A forked process has no timer of its parent's: a copy makes its own.
    void renew()
    {
        struct sigaction action {};
        action.sa_handler = overTime;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        made_ = timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) == 0;
    }
    ~TimeLimit()
    {
        if (made_)
            timer_delete(timer_);
    }
    TimeLimit(const TimeLimit &) = delete;
    TimeLimit &operator=(const TimeLimit &) = delete;

    // From now on the work may take `time` (none: no bound).
    void forWork(std::chrono::milliseconds time) const
    {
        const auto ms = std::max<std::chrono::milliseconds::rep>(time.count(), 0);
        set({time_t(ms / 1000), long(ms % 1000) * 1'000'000});
    }
    void lift() const { set({0, 0}); }

private:
    void set(timespec after) const
    {
        const itimerspec once{{0, 0}, after};
        if (made_)
            timer_settime(timer_, 0, &once, nullptr);
    }
    static void overTime(int)
    {
        Renderer::sayOverTime(kSocket);
        _exit(Renderer::kOverTimeStatus);
    }
    timer_t timer_{};
    bool made_ = false;
};

// The document a renderer has open: kept for the next piece of work only while the file it was
// opened from stays that very version, which the program also shares work by.
class OpenDocument {
public:
    // The document of the request's path as it is now; null when it is not one.
    Renderer::PopplerDocument *forPath(const QString &path)
    {
        if (document_ && path == path_ && FileIdentity::of(path) == std::optional<FileIdentity>(file_))
            return document_.get();
        drop();
        // Only a file whose last change lies in an earlier tick of the clock than the opening is
        // known to be the version opened, and may be kept.
        const qint64 start = FileIdentity::coarseNow();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        const std::optional<FileIdentity> opened = FileIdentity::of(fd);
        document_ = opened ? Renderer::PopplerDocument::open(fd) : nullptr;
        ::close(fd);
        path_ = path;
        file_ = opened.value_or(FileIdentity());
        keep_ = opened && opened->settledBefore(start);
        return document_.get();
    }
    // The file the last document came from, as it was opened.
    const FileIdentity &file() const { return file_; }
    // After a piece of work: a document that may not be kept goes.
    void settle()
    {
        if (!keep_)
            drop();
    }
    void drop()
    {
        document_.reset();
        path_.clear();
        file_ = {};
        keep_ = false;
    }

private:
    std::unique_ptr<Renderer::PopplerDocument> document_;
    QString path_;
    FileIdentity file_;
    bool keep_ = false;
};

class PageLoop {
public:
    PageLoop(Renderer::PopplerMessages &messages, pid_t host)
        : messages_(messages)
        , host_(host)
    {
    }

    // Does each piece of work asked for until the program goes. A copy of this renderer made for
    // a request goes on here with its own work, and leaves the request to this one.
    int run()
    {
        int cloneSocket = -1;
        while (const std::optional<Renderer::PageRequest> request = next(cloneSocket)) {
            if (cloneSocket >= 0 && cloneOnto(std::exchange(cloneSocket, -1)))
                continue;
            if (!answer(*request))
                return 0;
        }
        return 0;
    }

private:
    // The next piece of work asked for. The spare page memory goes once no work follows at once,
    // and so does the document unless its later pages are still to come, so that a renderer that
    // waits holds no more than its baseline and what it keeps for those pages; pages that follow
    // each other use them rather than make them again. A document whose pages were to come goes
    // too once none has come for kFollowIdleMs. (The memory the work left went back after each
    // piece.)
    std::optional<Renderer::PageRequest> next(int &cloneSocket)
    {
        if (!arrives(kIdleMs)) {
            if (!pagesFollow_)
                document_.drop();
            Allocations::keepSparePages(0, 0);
            malloc_trim(0);
            if (pagesFollow_ && !arrives(kFollowIdleMs)) {
                document_.drop();
                malloc_trim(0);
            }
        }
        std::optional<Renderer::PageRequest> request = Renderer::receiveRequest(kSocket, &cloneSocket);
        pagesFollow_ = request && request->pagesFollow;
        return request;
    }
    // Whether work arrives within `milliseconds`.
    static bool arrives(int milliseconds)
    {
        pollfd socket{kSocket, POLLIN, 0};
        return poll(&socket, 1, milliseconds) != 0;
    }

    // Does the work within its bounds and hands the result to the program; false once the
    // program has gone.
    bool answer(const Renderer::PageRequest &request)
    {
        const bool page = request.kind == Renderer::PageRequest::Kind::Page;
        const std::size_t pageBytes = std::size_t(4) * std::size_t(request.pixels.width()) * std::size_t(request.pixels.height());
        // A spare page file serves a page of its size once the program no longer reads the page
        // made in it. It, and what the heap holds free, lie within the address space the renderer
        // has already: the work's allowance counts them as taken.
        const qint64 spare = qint64(Allocations::keepSparePages(page ? pageBytes : 0, request.pagesReturned));
        const qint64 free = qint64(mallinfo2().fordblks);
        limit_.forWork(std::max<qint64>(request.allowance - spare - free, 0));
        time_.forWork(request.timeBound());
        messages_.allow(request.messages);
        if (page)
            Allocations::expectPage(pageBytes);
        Renderer::PopplerDocument *document = document_.forPath(request.path);
        QList<QSizeF> sizes;
        const QImage rendered = page && document ? document->render(request.page, request.pixels) : QImage();
        if (!page && document)
            sizes = document->pageSizes(Renderer::kMaxPages + 1);
        Allocations::expectPage(0);
        time_.lift();
        limit_.lift();
        const Renderer::Opened opened{document_.file(), messages_.passed()};
        document_.settle();
        returnFreeMemory();
        if (page) {
            const Allocations::PageFile file = Allocations::handOver(rendered.constBits(), std::size_t(rendered.sizeInBytes()));
            return Renderer::sendPage(kSocket, rendered, opened, file.fd, file.index);
        }
        // A document of more pages than any may have is one the system cannot open.
        const bool counted = document && sizes.size() <= Renderer::kMaxPages;
        return counted ? Renderer::sendDocument(kSocket, sizes, opened) : Renderer::sendNothing(kSocket, opened);
    }

    // Makes a copy of this renderer that answers on `socket`, with the document it keeps and all
    // Poppler has learnt of it (a long document's page tree), shared with this one until either
    // writes: a renderer for later pages that need not walk the page tree again. The copy is a
    // child of the host, as every renderer is: it is forked from a process that ends at once, so
    // that the host, the subreaper of its renderers, takes it; it then ends with the host, and
    // not with this renderer. True in the copy, which has said who it is on its socket.
    bool cloneOnto(int socket)
    {
        const pid_t between = fork();
        if (between != 0) {
            close(socket);
            while (between > 0 && waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        if (fork() != 0)
            _exit(0);
        if (!becomeCopy(socket))
            _exit(2);
        return true;
    }
    // In the copy: once the host has taken it, its socket in place of this renderer's, none of
    // this renderer's page files, a timer of its own, and its process id and pidfd said.
    bool becomeCopy(int socket)
    {
        if (const pid_t parent = getppid(); parent != host_) {
            const int between = int(syscall(SYS_pidfd_open, parent, 0));
            pollfd ended{between, POLLIN, 0};
            if (between >= 0) {
                poll(&ended, 1, 2000);
                close(between);
            }
        }
        if (!endWith(host_) || dup2(socket, kSocket) != kSocket)
            return false;
        close(socket);
        Allocations::keepSparePages(0, 0);
        time_.renew();
        const int self = int(syscall(SYS_pidfd_open, getpid(), 0));
        const bool said = self >= 0 && Renderer::sendRenderer(kSocket, getpid(), self);
        if (self >= 0)
            close(self);
        return said;
    }

    const AddressSpaceLimit limit_;
    TimeLimit time_;
    Renderer::PopplerMessages &messages_;
    const pid_t host_;
    OpenDocument document_;
    bool pagesFollow_ = false; // the last work said later pages of its document are to come
};

// Poppler's set-up, its fonts found: what every renderer forked from the host shares. A page of
// one letter, in a document made whole (its cross-reference table) so that Poppler says nothing.
void warmUp()
{
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R /Resources "
        "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
        "<< /Length 28 >>\nstream\nBT /F1 8 Tf 0 0 Td (x) Tj ET\nendstream",
    };
    QByteArray document("%PDF-1.4\n");
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (int i = 0; i < 4; ++i) {
        table += QByteArray::number(document.size()).rightJustified(10, '0') + " 00000 n \n";
        document += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(document.size());
    document += table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
    Renderer::PopplerDocument::warmUp(document);
}

// The renderers the host made: reaped as they end, so that what they spent counts as the
// host's, and through it the program's; ended with the host.
class Renderers {
public:
    Renderers()
    {
        sigemptyset(&child_);
        sigaddset(&child_, SIGCHLD);
        sigprocmask(SIG_BLOCK, &child_, nullptr);
        ended_ = signalfd(-1, &child_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    // Ends them without waiting: one in an uninterruptible read (a hung network file) dies only
    // when the kernel lets it, and whoever inherits it then reaps it.
    ~Renderers()
    {
        for (const pid_t renderer : running_)
            kill(renderer, SIGKILL);
    }
    int endedFd() const { return ended_; }
    void add(pid_t renderer) { running_.insert(renderer); }
    void reap()
    {
        signalfd_siginfo notice;
        while (read(ended_, &notice, sizeof notice) == sizeof notice) {
        }
        for (pid_t renderer; (renderer = waitpid(-1, nullptr, WNOHANG)) > 0;)
            running_.erase(renderer);
    }
    // In a renderer just forked: signals as the host found them.
    void leave() const
    {
        close(ended_);
        sigprocmask(SIG_UNBLOCK, &child_, nullptr);
    }

private:
    sigset_t child_;
    int ended_ = -1;
    std::set<pid_t> running_;
};

// Makes a renderer for each socket the program sends, until the program closes the host's.
int host(Renderer::PopplerMessages &messages)
{
    const pid_t self = getpid();
    // A renderer's copy (PageLoop::cloneOnto) comes to the host when its maker's short-lived child ends.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    Renderers renderers;
    for (;;) {
        pollfd wanted[] = {{kSocket, POLLIN, 0}, {renderers.endedFd(), POLLIN, 0}};
        if (poll(wanted, 2, -1) < 0 && errno != EINTR)
            return 0;
        if (wanted[1].revents)
            renderers.reap();
        if (!wanted[0].revents)
            continue;
        const int socket = Renderer::receiveRendererSocket(kSocket);
        if (socket < 0)
            return 0;
        const pid_t renderer = fork();
        if (renderer == 0) {
            renderers.leave();
            if (!endWith(self) || dup2(socket, kSocket) != kSocket) // its socket in place of the host's
                _exit(2);
            close(socket);
            _exit(PageLoop(messages, self).run());
        }
        const int forkError = renderer < 0 ? errno : 0;
        close(socket);
        if (renderer > 0)
            renderers.add(renderer);
        const int pidfd = renderer > 0 ? int(syscall(SYS_pidfd_open, renderer, 0)) : -1;
        const int pidfdError = errno;
        if (renderer > 0 && pidfd < 0)
            kill(renderer, SIGKILL); // the program could not end it safely; reaped as it ends
        // A refused fork (EAGAIN under RLIMIT_NPROC, ENOMEM) is no end of the host: it says why.
        const bool answered = pidfd >= 0 ? Renderer::sendRenderer(kSocket, renderer, pidfd)
                                         : Renderer::sendRefusal(kSocket, renderer < 0 ? forkError : pidfdError);
        if (pidfd >= 0)
            close(pidfd);
        if (!answered)
            return 0;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || !endWith(pid_t(QByteArray(argv[1]).toLongLong())))
        return 2;
    const rlimit noCore{0, 0}; // a renderer that crashes leaves no core behind
    setrlimit(RLIMIT_CORE, &noCore);
    close_range(kSocket + 1, ~0U, 0);
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
    Renderer::PopplerMessages messages;
    warmUp();
    return host(messages);
}
