#pragma once
// One renderer process, spoken to over a socket (PageTransfer.h). It does one piece of work at a
// time (a document's page count and sizes, or a page) and stays for the next. RendererHost makes
// renderers.
#include "renderer/PageTransfer.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>

#include <array>
#include <chrono>
#include <memory>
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
        Short,      // no renderer could be had, or its answer could not be taken, for want of a
                    // resource (a fork refused, descriptors short): PageRenders tries again
    };
    struct Result {
        Outcome outcome = Outcome::Died;
        QImage page;
        QList<QSizeF> sizes;   // Document: every page's size in points
        FileIdentity opened;   // the file as the renderer opened it
        int messages = 0;      // the lines of Poppler's messages it passed on
        int shortOf = 0;       // Short: the errno of the resource wanted; Died after such a want
                               // (PageRenders): the work failed for it, said on standard error
    };

    // Asks it for the work; false when it has ended. The request says whether the page it handed
    // over last is no longer read here. With a `cloneSocket` (one end of a socket pair) it first
    // makes a copy of itself, its open document and all it has learnt of it, that answers on that
    // socket: cloned() takes the copy from the other end.
    bool ask(PageRequest request, int cloneSocket = -1);
    // The copy of a renderer that answers on `socket` (ask's other end; taken), once it has said
    // who it is within `milliseconds`; none when it has not.
    static std::unique_ptr<RendererProcess> cloned(int socket, int milliseconds);
    // Its answer to the work asked for, when it comes within `milliseconds`; none while the work
    // goes on. The program bounds the work itself too, for a renderer whose own timer failed or
    // that lies: the work is over its time, and the renderer ended, once it has used its time
    // bound and a margin of processor time, once it has been stopped (its process state, from
    // outside or in a debugger, where its own clock never comes to the bound) for the bound, and
    // once it has been blocked for kBlockedTimes its bound (a read that hangs on a network or a
    // file system in user space uses no processor time). Time spent waiting for a processor
    // counts towards none: a loaded machine slows real pages, it does not end them. Once it has
    // answered it takes the next piece of work.
    std::optional<Result> answer(int milliseconds);
    // Whether it can take work: it is alive and has nothing to say.
    bool ready() const;
    // Whether one of its page files is free for its next page (the page handed over in it no
    // longer read here, or no page handed over in it): it makes its next page of that size in
    // that memory file, which costs the system less.
    bool pageReturned() const { return pagesReturned() != 0; }
    // The memory files it may keep, spare, after its work (its page files), until it has waited
    // idle for a moment: held() does not see them.
    qint64 pageKept() const;
    // Kills it (the pidfd reaches this very process, also once its id is free again).
    void kill();
    int pid() const { return pid_; }
    // What it holds now beside its memory files (its proportional set size: what it shares with
    // its host and the other renderers counts once among them); -1 when it cannot be read.
    qint64 held() const;
    // What held() read last, grown by what its resident memory beside its memory files grew since:
    // from counters the system keeps, so that it costs far less than held(), which walks its whole
    // memory (held() the first time); -1 when it cannot be read.
    qint64 heldSince() const;
    // What it holds has changed beyond what its resident memory tells (a copy of it now shares
    // its memory): heldSince() reads it whole next time.
    void heldChanged() { heldRead_ = -1; }

    // The processor time the program lets a renderer use beyond the work's bound before it ends
    // it: the renderer's own timer ends it at the bound.
    static constexpr std::chrono::milliseconds kTimeMargin{5'000};
    // How many times its processor bound the work may spend blocked: neither running nor waiting
    // for a processor (reading its file, waiting for memory).
    static constexpr int kBlockedTimes = 3;

private:
    // Whether the work has passed a bound the program keeps.
    bool pastBounds();
    // Its resident memory beside its memory files; -1 when it cannot be read.
    qint64 resident() const;

    const int pid_;
    const int pidfd_;
    const int socket_;
    QSize asked_;          // the size of the page asked for
    // Its page files whose page is no longer read here, one bit each.
    quint32 pagesReturned() const;
    struct HandedOver {
        std::shared_ptr<const std::atomic_bool> returned; // of the page it handed over last in it
        qint64 bytes = 0;
    };
    std::array<HandedOver, kPageFiles> pageFiles_;
    mutable qint64 heldRead_ = -1;     // what held() read last
    mutable qint64 residentThen_ = -1; // its resident memory then
    bool ended_ = false;
    std::chrono::milliseconds bound_{0};
    qint64 startTicks_ = -1;                        // its processor time as the work began
    std::chrono::steady_clock::time_point lastSeen_; // when its state was last read
    std::chrono::steady_clock::duration blocked_{};  // how long it has been blocked since
    std::chrono::steady_clock::duration stopped_{};  // and stopped
};

} // namespace Renderer
