// The PDF renderer: renders the pages the program asks for, one at a time, under a limit on its
// address space for each page, and hands each back in a memory file (PageTransfer.h). The
// program starts it (RendererProcess.h) with its own process id; it is not meant to be run by
// hand. It ends with the program, and at the end of its socket.
#include "renderer/PageTransfer.h"
#include "renderer/PopplerDocument.h"
#include "renderer/PopplerMessages.h"

#include <QByteArray>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <poll.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// Ends with the program, and leaves no core behind.
bool bindToProgram(const char *parent)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The program may have ended before the signal was set up.
    return QByteArray(parent).toLongLong() == qint64(getppid());
}

class PageLoop {
public:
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
        const QImage page = render(request);
        limit_.lift();
        return Renderer::sendPage(kSocket, page);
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
    Renderer::PopplerMessages messages_;
    std::unique_ptr<Renderer::PopplerDocument> document_;
    Renderer::PageRequest opened_;  // the request that opened the document
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || !bindToProgram(argv[1]))
        return 2;
    close_range(kSocket + 1, ~0U, 0);
    return PageLoop().run();
}
