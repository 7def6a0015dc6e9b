// The PDF renderer. The program starts it (RendererHost.h) with its own process id, as the host
// of the renderers: it sets Poppler up, then makes each renderer the program asks for as a fork
// of itself, handed the socket the program sent for it. A renderer renders the pages asked for,
// one at a time, under a limit on its address space for each page, and hands each back in a
// memory file (PageTransfer.h). The host ends with the program, each renderer with the host. Not
// meant to be run by hand.
#include "renderer/Allocations.h"
#include "renderer/PageTransfer.h"
#include "renderer/PopplerDocument.h"
#include "renderer/PopplerMessages.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
    void forPage(qint64 allowance) const { set(std::min<rlim_t>(rlim_t(addressSpace() + allowance), started_.rlim_cur)); }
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

class PageLoop {
public:
    explicit PageLoop(Renderer::PopplerMessages &messages)
        : messages_(messages)
    {
    }

    // Renders each page asked for until the program goes.
    int run()
    {
        while (const std::optional<Renderer::PageRequest> request = next()) {
            if (!answer(*request))
                return 0;
        }
        return 0;
    }

private:
    // The next page asked for. The memory the last page left goes back once no page follows at
    // once: a renderer that waits holds no more than its baseline, and pages that follow each
    // other reuse it rather than fault it in again.
    static std::optional<Renderer::PageRequest> next()
    {
        pollfd socket{kSocket, POLLIN, 0};
        if (poll(&socket, 1, kIdleMs) == 0)
            malloc_trim(0);
        return Renderer::receiveRequest(kSocket);
    }

    // Renders the page within its limit and hands it to the program; false once the program has gone.
    bool answer(const Renderer::PageRequest &request)
    {
        limit_.forPage(std::max<qint64>(request.allowance, 0));
        Allocations::expectPage(std::size_t(4) * std::size_t(request.pixels.width()) * std::size_t(request.pixels.height()));
        const QImage page = render(request);
        Allocations::expectPage(0);
        limit_.lift();
        return Renderer::sendPage(kSocket, page, Allocations::pageFile(page.constBits(), std::size_t(page.sizeInBytes())));
    }

    QImage render(const Renderer::PageRequest &request)
    {
        if (!document_ || request.path != opened_.path || request.file != opened_.file) {
            document_.reset();
            messages_.nextDocument();
            document_ = Renderer::PopplerDocument::open(request.path);
            opened_ = request;
        }
        return document_ ? document_->render(request.page, request.pixels) : QImage();
    }

    const AddressSpaceLimit limit_;
    Renderer::PopplerMessages &messages_;
    std::unique_ptr<Renderer::PopplerDocument> document_;
    Renderer::PageRequest opened_;  // the request that opened the document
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
    ~Renderers()
    {
        for (const pid_t renderer : running_)
            kill(renderer, SIGKILL);
        for (const pid_t renderer : running_)
            waitpid(renderer, nullptr, 0);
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
            _exit(PageLoop(messages).run());
        }
        close(socket);
        if (renderer > 0)
            renderers.add(renderer);
        const int pidfd = renderer > 0 ? int(syscall(SYS_pidfd_open, renderer, 0)) : -1;
        const bool answered = Renderer::sendRenderer(kSocket, pidfd >= 0 ? renderer : -1, pidfd);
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
    Renderer::PopplerMessages messages;
    warmUp();
    return host(messages);
}
