#pragma once
// The host of the renderers: the renderer program, started once without a shell (posix_spawn:
// never a fork of this threaded program), which sets Poppler up and then makes each renderer as
// a fork of itself, a single-threaded process. A new renderer so costs a fork, not a program's
// start and Poppler's set-up: the pages of a document render side by side from the first.
#include "renderer/RendererProcess.h"

#include <QByteArray>

#include <memory>
#include <mutex>

namespace Renderer {

class RendererHost {
public:
    // Starts the host; none when it cannot start. It ends when the thread that started it ends
    // (PR_SET_PDEATHSIG), so the caller's thread lives as long as the host may, and its renderers
    // end with it.
    static std::unique_ptr<RendererHost> start(const QByteArray &program);
    // Ends the host, and with it every renderer it made: it ends them and waits for them once its
    // socket closes (killed when it has not ended within a second).
    ~RendererHost();
    RendererHost(const RendererHost &) = delete;
    RendererHost &operator=(const RendererHost &) = delete;

    // A new renderer; none when the host has ended.
    std::unique_ptr<RendererProcess> make();

private:
    RendererHost(int pid, int socket);

    const int pid_;
    const int socket_;
    std::mutex mutex_;  // one renderer made at a time
};

} // namespace Renderer
