#pragma once
// One renderer process, spoken to over a socket (PageTransfer.h). It does one piece of work at a
// time (a document's page count and sizes, or a page) and stays for the next. RendererHost makes
// renderers.
#include "renderer/PageTransfer.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>

#include <chrono>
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
        Document,   // the document's page count and sizes
        NoPage,     // a page or document it does not have, or one Poppler could not render or open
        OverBound,  // the work needed more memory than its bound allowed: the renderer ended
        OverTime,   // the work took more time than its bound: the renderer ended
        Died,       // the renderer ended otherwise (a crash, a kill from outside) or could not start
        Stopped,    // nobody wanted the work any more (PageRenders then ends the renderer)
    };
    struct Result {
        Outcome outcome = Outcome::Died;
        QImage page;
        QList<QSizeF> sizes;   // Document: every page's size in points
        FileIdentity opened;   // the file as the renderer opened it
        int messages = 0;      // the lines of Poppler's messages it passed on
    };

    // Asks it for the work; false when it has ended.
    bool ask(const PageRequest &request);
    // Its answer to the work asked for, when it comes within `milliseconds`; none while the work
    // goes on. A renderer that has not run at all for the work's time bound (stopped from
    // outside: it uses no processor time, so its own bound never comes) is ended, and the work
    // is over its time. Once it has answered it takes the next piece of work.
    std::optional<Result> answer(int milliseconds);
    // Whether it can take work: it is alive and has nothing to say.
    bool ready() const;
    // Kills it (the pidfd reaches this very process, also once its id is free again).
    void kill();
    int pid() const { return pid_; }
    // What it holds now beside its memory files (its proportional set size: what it shares with
    // its host and the other renderers counts once among them); -1 when it cannot be read.
    qint64 held() const;

private:
    // Whether it has not run for its time bound.
    bool stalled();

    const int pid_;
    const int pidfd_;
    const int socket_;
    QSize asked_;          // the size of the page asked for
    bool ended_ = false;
    std::chrono::milliseconds bound_{0};
    qint64 lastTicks_ = -1;
    std::chrono::steady_clock::time_point lastRun_;
};

} // namespace Renderer
