#pragma once
// One renderer process, spoken to over a socket (PageTransfer.h). It renders one page at a time
// and stays for the next. RendererHost makes renderers.
#include "renderer/PageTransfer.h"

#include <QImage>
#include <QSize>

#include <optional>

namespace Renderer {

class RendererProcess {
public:
    // The renderer of process `pid`, known by `pidfd`, which it answers on `socket`; takes both.
    RendererProcess(int pid, int pidfd, int socket);
    // Ends the renderer: killed, so that a page it works on stops at once. Its host reaps it.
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
    // Kills it (the pidfd reaches this very process, also once its id is free again).
    void kill();
    int pid() const { return pid_; }

private:
    const int pid_;
    const int pidfd_;
    const int socket_;
    QSize asked_;          // the size of the page asked for
    bool ended_ = false;
};

} // namespace Renderer
