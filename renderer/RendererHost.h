#pragma once
// The host of the renderers: the renderer program, started once without a shell (posix_spawn:
// never a fork of this threaded program), which sets Poppler up and then makes each renderer as
// a fork of itself, a single-threaded process. A new renderer so costs a fork, not a program's
// start and Poppler's set-up: the pages of a document render side by side from the first. A
// renderer may also make a copy of itself (PageRenders), which the host takes as its own.
#include "renderer/RendererProcess.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <mutex>

namespace Renderer {

class RendererHost {
public:
    // How long the host has to make a renderer: a fork takes milliseconds. A host that does not
    // answer in time (stopped, frozen) is taken for gone.
    static constexpr std::chrono::milliseconds kAnswerTime{2000};

    // Starts the host; none when it cannot start. It ends when the thread that started it ends
    // (PR_SET_PDEATHSIG), so the caller's thread lives as long as the host may, and its renderers
    // end with it.
    static std::unique_ptr<RendererHost> start(const QByteArray &program);
    // Ends the host, and with it every renderer it made: it ends them itself once its socket
    // closes, and is killed when it has not ended within a moment; its process is reaped here.
    ~RendererHost();
    RendererHost(const RendererHost &) = delete;
    RendererHost &operator=(const RendererHost &) = delete;

    struct Made {
        std::unique_ptr<RendererProcess> renderer;
        // No renderer, and the host is gone, or did not answer in time: it is to be replaced.
        // Otherwise the host lives and refused a fork (EAGAIN, ENOMEM), or this process had no
        // descriptors for the renderer: it stays.
        bool hostGone = false;
        int error = 0; // no renderer for want of this resource (its errno)
    };
    // A new renderer, within kAnswerTime.
    Made make();
    // Any thread: a make() waiting for the host's answer returns now, and every later one at once.
    void interrupt();

private:
    RendererHost(int pid, int pidfd, int socket);

    const int pid_;
    const int pidfd_;
    const int socket_;
    std::mutex mutex_;  // one renderer made at a time
};

} // namespace Renderer
