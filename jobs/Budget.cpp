#include "jobs/Budget.h"
#include "jobs/Pools.h"

#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>
#include <utility>

namespace Lookahead {

// ---- Piece ------------------------------------------------------------------------------------

Piece::Piece(Work work, qint64 cost)
    : work_(std::move(work))
    , cost_(cost)
{
    done_.start();
}

Piece::State Piece::state() const
{
    const std::lock_guard lock(mutex_);
    return state_;
}

bool Piece::isFinished() const
{
    const State now = state();
    return now == State::Finished || now == State::Gone;
}

void Piece::run()
{
    std::optional<Prepared> made;
    std::exception_ptr error;
    try {
        made = work_(stop_);
    } catch (...) {
        error = std::current_exception(); // for the job that takes the work
    }
    const std::lock_guard lock(mutex_);
    work_ = nullptr;
    if (calledOff_) {
        made.reset(); // its temporary file goes before the piece counts as gone
        state_ = State::Gone;
        return;
    }
    made_ = std::move(made);
    error_ = error;
    state_ = State::Finished;
}

void Piece::announce() { done_.finish(); }

qint64 Piece::held() const
{
    const std::lock_guard lock(mutex_);
    switch (state_) {
    case State::Running:
        return cost_;
    case State::Finished:
        return made_ ? made_->encoded.bytesHeld() : 0;
    case State::Waiting:
    case State::Gone:
        break;
    }
    return 0;
}

Prepared Piece::take()
{
    std::unique_lock lock(mutex_);
    if (state_ != State::Finished)
        return {};
    state_ = State::Gone;
    if (const std::exception_ptr error = std::exchange(error_, nullptr)) {
        lock.unlock();
        std::rethrow_exception(error);
    }
    Prepared taken = made_ ? std::move(*made_) : Prepared();
    made_.reset();
    return taken;
}

void Piece::callOff()
{
    stop_ = true;
    std::optional<Prepared> dropped;
    bool settled = false;
    {
        const std::lock_guard lock(mutex_);
        calledOff_ = true;
        dropped = std::move(made_);
        made_.reset();
        error_ = nullptr;
        // Running work keeps its place until its step has ended: it still holds its memory.
        settled = state_ == State::Waiting;
        if (state_ != State::Running)
            state_ = State::Gone;
    }
    if (settled)
        done_.finish();
}

void Piece::setRunning()
{
    const std::lock_guard lock(mutex_);
    state_ = State::Running;
}

bool Piece::wanted() const
{
    const std::lock_guard lock(mutex_);
    return !calledOff_ && state_ != State::Gone;
}

void Piece::abandon()
{
    bool settled = false;
    {
        const std::lock_guard lock(mutex_);
        work_ = nullptr;
        made_.reset();
        error_ = nullptr;
        settled = state_ == State::Running; // cleared from its pool before it ran
        state_ = State::Gone;
    }
    if (settled)
        done_.finish();
}

// ---- Budget -----------------------------------------------------------------------------------

// The threads for pages made ahead: half as many again as the processors, as a page waits for its
// renderer about two thirds of its time.
namespace {
int pageThreads(int threads) { return threads + (threads + 1) / 2; }
} // namespace

Budget::Budget(qint64 bytes, int threads)
    : bytes_(bytes)
    , threads_(std::max(threads, 1))
    , renderers_(std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), threads_ + 1))
    , renderSlots_(std::make_shared<Engine::RenderSlots>(threads_))
{
    bandPool_.setMaxThreadCount(std::max(QThread::idealThreadCount(), 1));
    aheadPool_.setMaxThreadCount(pageThreads(threads_));
    turnPool_.setMaxThreadCount(threads_);
    // Where the limits leave room for few threads, the pictures at their turn come first, then
    // the work made ahead (none starts in a pool that has no thread: busy()), then the bands.
    // Every pool is capped to the threads it started, so that none starts one later, when the
    // descriptor its event loop needs may be gone.
    if (Jobs::startThreads(turnPool_) == 0)
        Jobs::startOneThread(turnPool_);
    Jobs::startThreads(aheadPool_);
    if (Jobs::startThreads(bandPool_) > 0)
        bands_ = &bandPool_;
    tellRenderersRoom();
}

Budget::~Budget()
{
    for (const Entry &entry : entries_)
        entry.piece->callOff();
    aheadPool_.clear();
    aheadPool_.waitForDone();
    turnPool_.waitForDone();
    for (QFuture<void> &turn : turns_)
        turn.waitForFinished(); // run here when its pool has not started it
    for (const Entry &entry : entries_)
        entry.piece->abandon();
}

Work Budget::preparing(const Engine::PictureRequest &request, qint64 pageBytes)
{
    return [request, bands = bands_, pageBytes](const std::atomic_bool &stop) {
        return prepareUnlessStopped(request, stop, bands, pageBytes);
    };
}

qint64 Budget::held() const { return workHeld() + renderers_->heldBeyondBaseline(); }

qint64 Budget::workHeld() const
{
    return std::accumulate(entries_.begin(), entries_.end(), watermark_->bytes(),
                           [](qint64 sum, const Entry &entry) { return sum + entry.piece->held(); });
}

// The renderers may hold beyond their baseline what the budget leaves beside the work held now,
// or a full set of pieces like the largest held (one on each processor's thread, and one at its
// turn) when that is more, and one such piece besides: what a renderer walks of a page tree then
// leaves the batch's own pages their room, and no renderer is ended for the next page at its
// turn. The pages beyond a full set start only while the room left has them.
void Budget::tellRenderersRoom()
{
    const qint64 largest = std::accumulate(entries_.begin(), entries_.end(), qint64(0), [](qint64 most, const Entry &entry) {
        return std::max(most, entry.piece->held() > 0 ? entry.piece->cost() : 0);
    });
    const qint64 fullSet = (threads(Kind::Picture) + 1) * largest;
    renderers_->setRoom(bytes_ - std::max(workHeld(), fullSet) - largest);
}

bool Budget::running() const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Entry &entry) { return entry.piece->state() == Piece::State::Running; });
}

int Budget::threads(Kind kind) const
{
    const int started = aheadPool_.maxThreadCount(); // capped to the threads that started
    return kind == Kind::Page ? started : std::min(threads_, started);
}

bool Budget::busy(Kind kind) const
{
    const auto working = std::count_if(entries_.begin(), entries_.end(), [](const Entry &entry) {
        return entry.ahead && entry.piece->state() == Piece::State::Running;
    });
    return working >= threads(kind);
}

bool Budget::fits(qint64 cost, Kind kind) const
{
    const bool turnWaits = std::any_of(waiting_.begin(), waiting_.end(), [](const Handle &piece) {
        return piece->state() == Piece::State::Waiting;
    });
    return !turnWaits && !busy(kind) && held() + cost <= bytes_;
}

int Budget::ahead() const
{
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [](const Entry &entry) { return entry.ahead && !entry.claimed && entry.piece->wanted(); }));
}

// Work made ahead and pictures at their turn run on threads of their own, so that work made ahead
// never holds up a picture at its turn.
void Budget::start(const Entry &entry)
{
    const Handle piece = entry.piece;
    piece->setRunning();
    ++started_;
    peak_ = std::max(peak_, held());
    tellRenderersRoom();
    // The budget waits for its work before it goes, so the notice always finds it. It hears of
    // the finished work before whoever waits on the piece does.
    const auto run = [this, piece] {
        piece->run();
        QMetaObject::invokeMethod(&context_, [this] { finished(); }, Qt::QueuedConnection);
        piece->announce();
    };
    if (entry.ahead)
        aheadPool_.start(run);
    else
        turns_.push_back(QtConcurrent::run(&turnPool_, run));
}

Handle Budget::startAhead(Work work, qint64 cost)
{
    auto piece = std::make_shared<Piece>(std::move(work), cost);
    entries_.push_back({piece, true, false});
    start(entries_.back());
    return piece;
}

Handle Budget::atTurn(Work work, qint64 cost)
{
    sweep();
    auto piece = std::make_shared<Piece>(std::move(work), cost);
    entries_.push_back({piece, false, false});
    waiting_.push_back(piece);
    startWaiting();
    return piece;
}

void Budget::claim(const Handle &piece)
{
    for (Entry &entry : entries_) {
        if (entry.piece == piece)
            entry.claimed = true;
    }
}

void Budget::whenFinished(std::weak_ptr<void> guard, std::function<void()> call)
{
    listeners_.push_back({std::move(guard), std::move(call)});
}

// Pictures at their turn go first, in the order they came; one that needs more than the whole
// budget waits until nothing runs beside it.
void Budget::startWaiting()
{
    while (!waiting_.empty()) {
        const Handle next = waiting_.front();
        if (next->state() == Piece::State::Waiting) {
            if (const qint64 over = held() + next->cost() - bytes_; over > 0) {
                if (running())
                    return;
                renderers_->endIdleFor(over); // what idle renderers hold is room for it
            }
            start(entryOf(next));
        }
        waiting_.erase(waiting_.begin());
    }
}

const Budget::Entry &Budget::entryOf(const Handle &piece) const
{
    return *std::find_if(entries_.begin(), entries_.end(), [&piece](const Entry &entry) { return entry.piece == piece; });
}

void Budget::sweep()
{
    std::erase_if(entries_, [](const Entry &entry) { return entry.piece->state() == Piece::State::Gone; });
    std::erase_if(turns_, [](const QFuture<void> &turn) { return turn.isFinished(); });
}

void Budget::finished()
{
    sweep();
    startWaiting();
    tellRenderersRoom();
    std::erase_if(listeners_, [](const Listener &listener) { return listener.guard.expired(); });
    const std::vector<Listener> listeners = listeners_; // a call may add more
    for (const Listener &listener : listeners) {
        if (const std::shared_ptr<void> alive = listener.guard.lock())
            listener.call();
    }
}

} // namespace Lookahead
