#pragma once
// One renderer process: the program's own renderer executable, started without a shell and
// spoken to over a socket (PageTransfer.h). It renders one page at a time and stays for the next.
#include "renderer/PageTransfer.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>
#include <sys/types.h>

namespace Renderer {

class RendererProcess {
public:
    // Starts `program` (posix_spawn: never a fork of this threaded program); none when it cannot
    // start. The renderer ends when the thread that started it ends (PR_SET_PDEATHSIG), so the
    // caller's thread lives as long as the renderers it starts.
    static std::unique_ptr<RendererProcess> start(const QByteArray &program);
    // Ends the renderer (killed, so that a page it works on stops at once) and reaps it.
    ~RendererProcess();
    RendererProcess(const RendererProcess &) = delete;
    RendererProcess &operator=(const RendererProcess &) = delete;

    enum class Outcome {
        Made,       // the page
        NoPage,     // a page the document does not have, or one Poppler could not render
        OverBound,  // the page needed more memory than its bound allowed: the renderer ended
        Died,       // the renderer ended otherwise (a crash, a kill from outside) or could not start
        Stopped,    // nobody wanted the page any more (PageRenders then ends the renderer)
    };
    struct Result {
        Outcome outcome = Outcome::Died;
        QImage page;
    };

    // Asks it for a page; false when it has ended.
    bool ask(const PageRequest &request);
    // Its answer to the page asked for, when it comes within `milliseconds`; none while the page
    // is still being rendered. Once it has answered it takes the next page.
    std::optional<Result> answer(int milliseconds);
    // Whether it can take a page: it is alive and has nothing to say.
    bool ready() const;
    // Kills it, to be reaped when it goes: renderers killed together end side by side.
    void kill() const;
    pid_t pid() const { return pid_; }

private:
    RendererProcess(pid_t pid, int socket);
    Outcome end(bool kill);  // reaps it, killed first when asked; how it ended

    pid_t pid_;
    int socket_;
    QSize asked_;          // the size of the page asked for
    bool ended_ = false;
};

} // namespace Renderer
