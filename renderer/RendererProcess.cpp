#include "renderer/RendererProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Renderer {

RendererProcess::RendererProcess(int pid, int pidfd, int socket)
    : pid_(pid)
    , pidfd_(pidfd)
    , socket_(socket)
{
}

RendererProcess::~RendererProcess()
{
    kill();
    close(socket_);
    close(pidfd_);
}

void RendererProcess::kill()
{
    syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    ended_ = true;
}

bool RendererProcess::ready() const
{
    // An idle renderer never speaks: anything to read, or a closed socket, means it has ended.
    pollfd idle{socket_, POLLIN, 0};
    return !ended_ && poll(&idle, 1, 0) == 0;
}

bool RendererProcess::ask(const PageRequest &request)
{
    asked_ = request.pixels;
    if (!ended_ && sendRequest(socket_, request))
        return true;
    kill();
    return false;
}

std::optional<RendererProcess::Result> RendererProcess::answer(int milliseconds)
{
    if (ended_)
        return Result{Outcome::Died, {}};
    pollfd answer{socket_, POLLIN, 0};
    const int ready = poll(&answer, 1, milliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return std::nullopt;
    Received received = ready > 0 ? receivePage(socket_, asked_) : Received();
    switch (received.answer) {
    case Answer::Page:
        return Result{Outcome::Made, std::move(received.page)};
    case Answer::NoPage:
        return Result{Outcome::NoPage, {}};
    case Answer::OverBound:
        kill(); // it ends by itself; no page follows
        return Result{Outcome::OverBound, {}};
    case Answer::Broken:
        break;
    }
    // It ended (its socket closed with it), or it said something else: ended either way.
    kill();
    return Result{Outcome::Died, {}};
}

} // namespace Renderer
