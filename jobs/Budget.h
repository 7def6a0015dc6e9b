#pragma once
// One memory bound for the pixel work of every running batch: the pictures and PDF pages made
// ahead of their turn and the one made at its turn, of every job at once. App owns the one
// instance. Everything the budget holds at once (the estimates of the work running, and what
// finished work keeps in memory until its job takes it) stays within `bytes()`; the only
// exception is a picture at its turn that needs more than the whole budget: it runs alone, with
// nothing made beside it.
//
// The budget also keeps the watermark picture the work draws, decoded once for every picture and
// counted among what it holds.
//
// The budget also owns what the work made until a job takes it: the encoded files, which wait in
// temporary files in their folders. A job waiting on a piece when the program ends resumes only
// after the budget has gone, so the budget's end removes every temporary file that work made,
// whatever holds the piece.
#include "jobs/Lookahead.h"

#include "engine/KeptWatermark.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Engine {
class RenderSlots;
}

namespace Renderer {
class PageRenders;
}

namespace Lookahead {

// The pixel work of one picture or page, run on a worker thread. Once `stop` is set it ends after
// the step it is in, with nothing made.
using Work = std::function<Prepared(const std::atomic_bool &stop)>;

// One picture's or page's work as the budget holds it. Jobs keep it while they wait; the budget
// keeps what it made.
class Piece {
public:
    Piece(Work work, qint64 cost);
    Piece(const Piece &) = delete;
    Piece &operator=(const Piece &) = delete;

    qint64 cost() const { return cost_; }
    // Ready once the work has run, or once it never will (called off before it started, or the
    // budget went).
    QFuture<void> finished() const { return done_.future(); }
    bool isFinished() const;
    // What the work made; it leaves the budget. Nothing once called off. An error the work raised
    // is raised here, in the job that takes it.
    Prepared take();
    // Calls the work off: it ends after the step it is in, and what it made is dropped (its
    // temporary file removed).
    void callOff();

private:
    friend class Budget;
    enum class State { Waiting, Running, Finished, Gone };

    void setRunning();       // started on a pool
    void run();              // on a worker thread
    void announce();         // after run(): the piece's future is ready
    // After the budget's threads have ended: a piece cleared from its pool before it ran is
    // finished, and nothing it made is kept.
    void abandon();
    qint64 held() const;     // the memory it holds now, as the budget counts it
    bool wanted() const;     // not called off, not taken
    State state() const;

    Work work_;
    const qint64 cost_;
    std::atomic_bool stop_ = false;
    mutable std::mutex mutex_;
    State state_ = State::Waiting;
    bool calledOff_ = false;
    std::optional<Prepared> made_;
    std::exception_ptr error_;
    QPromise<void> done_;
};

using Handle = std::shared_ptr<Piece>;

class Budget {
public:
    // The bound the program uses. The estimates run somewhat high: this lets two or three large
    // progressive JPEGs be made at once beside small pictures, and keeps a batch's peak resident
    // memory, the program's own included, below 300 MB.
    static constexpr qint64 standardBytes = qint64(256) << 20;

    // What work made ahead spends its time on. A picture keeps its thread's processor busy. A PDF
    // page waits while a renderer draws it, and then encodes it: more pages than processors run
    // at once, so that one encodes while the renderers draw the next, and the renderers draw no
    // more pages at once than there are processors (renderSlots).
    enum class Kind { Picture, Page };

    // Pictures made ahead run on `threads` threads of the budget's own, PDF pages made ahead on
    // half as many more, and pictures at their turn on `threads` others, so that work made ahead
    // never holds one up.
    explicit Budget(qint64 bytes = standardBytes, int threads = QThread::idealThreadCount());
    // Calls off all work, waits for the work still running (each piece ends after its step),
    // and drops everything made and not taken: no temporary file made by the work is left.
    ~Budget();
    Budget(const Budget &) = delete;
    Budget &operator=(const Budget &) = delete;

    qint64 bytes() const { return bytes_; }
    // A smaller or larger bound, for the work started from now on.
    void setBytes(qint64 bytes)
    {
        bytes_ = bytes;
        tellRenderersRoom();
    }
    // Estimated memory held now: the work running (its estimate, also when called off, until its
    // step ends), finished work not yet taken (the encoded bytes it keeps in memory), the kept
    // watermark picture and what the PDF renderers hold beyond their baseline (a document kept
    // for its later pages), as read after their last work.
    qint64 held() const;
    // Where the work keeps the watermark picture it draws (WatermarkOptions::kept).
    const std::shared_ptr<Engine::KeptWatermark> &keptWatermark() const { return watermark_; }
    // The most held at once since the budget was made, counted when work starts, and how many
    // pieces of work it started.
    qint64 peak() const { return peak_; }
    int started() const { return started_; }
    // Whether work made ahead of this estimated memory may start now: one of the budget's threads
    // for its kind is free for it, no picture waits for its turn, and it fits beside everything
    // held.
    bool fits(qint64 cost, Kind kind = Kind::Picture) const;
    // Every thread for work made ahead of this kind has work: more would only wait in line.
    bool busy(Kind kind = Kind::Picture) const;
    // How many pieces of work of this kind may run ahead at once.
    int threads(Kind kind) const;
    // Pieces made ahead that still wait for their turn (running or finished), not called off.
    int ahead() const;
    // How many of the budget's threads run work now, called off or not.
    int workers() const { return aheadPool_.activeThreadCount() + turnPool_.activeThreadCount(); }
    // The threads a PNG's bands are deflated on (Engine::encodePng), for every encode of the
    // program: work that never waits, one thread per core; none when none could start (the bands
    // are then deflated one after another by the encode).
    QThreadPool *bands() { return bands_; }
    // The work of a request (prepareUnlessStopped), a PDF page under `pageBytes`, its PNG bands
    // deflated on bands().
    Work preparing(const Engine::PictureRequest &request, qint64 pageBytes = 0);
    // The renderer processes that render the PDF pages of every job and preview, one kept for
    // each processor's thread that makes work ahead and one for a page at its turn.
    const std::shared_ptr<Renderer::PageRenders> &renderers() const { return renderers_; }
    // The pages those renderers draw at once, one for each processor's thread that makes work
    // ahead (Engine::PdfDocument::open).
    const std::shared_ptr<Engine::RenderSlots> &renderSlots() const { return renderSlots_; }

    // Starts work made ahead on one of the budget's threads; the caller checked fits().
    Handle startAhead(Work work, qint64 cost);
    // The work of a picture or page whose turn has come. It starts at once when it fits beside
    // everything held, else as soon as it does, or, when it needs more than the whole budget, as
    // soon as no other work runs; pictures of other jobs waiting for their turn go first.
    Handle atTurn(Work work, qint64 cost);
    // Claims a piece made ahead for its turn: it no longer counts among the pieces ahead.
    void claim(const Handle &piece);
    // Calls `call` on this thread whenever a piece has finished and memory may have come free,
    // for as long as `guard` lives.
    void whenFinished(std::weak_ptr<void> guard, std::function<void()> call);

private:
    struct Entry {
        Handle piece;
        bool ahead = false;    // made ahead, on the budget's own threads
        bool claimed = false;  // taken for its turn since
    };
    void start(const Entry &entry);
    const Entry &entryOf(const Handle &piece) const;
    void finished();              // on this thread, after any piece finished
    void startWaiting();
    void sweep();
    bool running() const;
    // What the work holds, the renderers aside.
    qint64 workHeld() const;
    // Tells the renderers the room the work leaves them, as work starts and ends: what a new
    // renderer walks of a long document's page tree must fit there.
    void tellRenderersRoom();

    qint64 bytes_;
    const int threads_;
    qint64 peak_ = 0;
    int started_ = 0;
    std::vector<Entry> entries_;  // every piece started or waiting and not yet gone
    std::vector<Handle> waiting_; // pictures at their turn waiting for room, first come first
    struct Listener {
        std::weak_ptr<void> guard;
        std::function<void()> call;
    };
    std::vector<Listener> listeners_;
    const std::shared_ptr<Engine::KeptWatermark> watermark_ = std::make_shared<Engine::KeptWatermark>();
    QThreadPool bandPool_;        // made before the pools whose work uses it, and gone after them
    QThreadPool aheadPool_;
    QThreadPool turnPool_;
    QThreadPool *bands_ = nullptr; // bandPool_ once a thread of it started
    std::vector<QFuture<void>> turns_; // the pictures at their turn
    QObject context_;             // receives the workers' notices on this thread
    std::shared_ptr<Renderer::PageRenders> renderers_;
    std::shared_ptr<Engine::RenderSlots> renderSlots_;
};

} // namespace Lookahead
