#include "renderer/PageRenders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <numeric>
#include <sys/resource.h>
#include <system_error>
#include <sys/socket.h>
#include <unistd.h>

namespace Renderer {

namespace {
constexpr std::chrono::milliseconds kPoll(50);
// An idle renderer lets go of its document and memory once no work has come for 100 ms
// (main.cpp): what it holds is read again after that.
constexpr std::chrono::milliseconds kReadAgain(250);
// How long an idle renderer keeps its document (main.cpp): a moment, or while later pages of it
// are to come, 10 s.
constexpr std::chrono::milliseconds kKeptMoment(100);
constexpr std::chrono::milliseconds kKeptForPages(10'000);
// A page up to this one may go to a new renderer whatever the renderers at work keep: its walk
// from page 1 takes at most about 60 ms and 10 MB. A page past it goes to a new renderer while
// a renderer at work keeps its document only when the walk pays (walkPays).
constexpr int kFreshWalkPages = 10'000;
// What Poppler holds of each page of the page tree it walks to reach a page: 0.9 KB a page of
// a plain tree measured, rounded up.
constexpr qint64 kTreeBytesPerPage = 1024;
// The processor time of that walk, a page (measured: 0.3 s to page 50,000), and the least a page
// takes to render once reached (a plain page at 1024 pixels, measured: about 10 ms).
constexpr std::chrono::microseconds kWalkPerPage{6};
constexpr std::chrono::microseconds kLeastPageTime{10'000};

// Whether a new renderer that walks the page tree to `page` repays its walk, with `keepers`
// renderers going on with the `pagesToCome` pages after it: it pays when the walk takes less
// than the share of those pages it would then render.
bool walkPays(int page, int pagesToCome, int keepers)
{
    return qint64(page) * kWalkPerPage.count() * (keepers + 1) <= qint64(pagesToCome) * kLeastPageTime.count();
}

// The memory a renderer that keeps `holding` takes to walk the page tree on to the request's
// page: from page 1 when it keeps none of the document.
qint64 walkBytes(const PageRenders::Holding &holding, const PageRequest &request, std::chrono::steady_clock::time_point now)
{
    if (request.kind != PageRequest::Kind::Page)
        return 0;
    const int reached = holding.keeps(request, now) ? holding.furthest : 0;
    return std::max(request.page - reached, 0) * kTreeBytesPerPage;
}

// What a copy of a renderer (RendererProcess::cloned) holds of its own beside what it shares
// with the renderer it was made from: the memory it writes while it renders, its heap and a long
// document's cross-reference table copied for each page.
constexpr qint64 kCopyBytes = qint64(16) << 20;
// How long a renderer's copy has to say who it is: a fork takes milliseconds.
constexpr std::chrono::milliseconds kCopyAnswerTime{2000};

// Whether a renderer that holds `holding` renders the request's page with no walk of the page tree.
bool reaches(const PageRenders::Holding &holding, const PageRequest &request, std::chrono::steady_clock::time_point now)
{
    return holding.keeps(request, now) && holding.furthest >= request.page;
}

// How often work that got no renderer for want of a resource is tried again when no renderer
// ends meanwhile.
constexpr std::chrono::seconds kRetry(1);

// A renderer that answered so may take the next piece of work.
bool staysAfter(RendererProcess::Outcome outcome)
{
    using Outcome = RendererProcess::Outcome;
    return outcome == Outcome::Made || outcome == Outcome::Document || outcome == Outcome::NoPage;
}

// The idle renderers the limit on descriptors leaves room for, at most `wanted`: each holds two
// of the program's (its socket and its pidfd), and the idle ones take at most an eighth of the
// limit, so that the program's own files, the renderers at work and the pages they hand over
// have the rest.
int idleWithinDescriptors(int wanted)
{
    wanted = std::max(wanted, 1);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return wanted;
    return int(std::clamp<rlim_t>(files.rlim_cur / 16, 1, rlim_t(wanted)));
}

// An error that says a resource is short for now (processes, memory, descriptors), rather than
// that the renderer cannot be had at all.
bool isShortage(int error) { return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE; }

// The one line that says work got no renderer within its time bound.
void sayNoRenderer(const PageRequest &request, int error)
{
    const QByteArray path = QFile::encodeName(request.path);
    if (request.kind == PageRequest::Kind::Page)
        qWarning("LumenCrafter 2: no PDF renderer for page %d of %s: %s", request.page, path.constData(), std::strerror(error));
    else
        qWarning("LumenCrafter 2: no PDF renderer to read %s: %s", path.constData(), std::strerror(error));
}
} // namespace

// One piece of work and the requests that wait for it; a request that wants it holds its stop
// flag here (null: wants it until the end).
struct PageRenders::Render {
    PageRequest request;
    qint64 startNs = 0;                       // the coarse clock as the work began
    std::vector<const std::atomic_bool *> wanting;
    std::unique_ptr<RendererProcess> process; // once it has been asked for the work
    bool watched = false;                     // a request waits for the renderer's answer
    bool done = false;
    Result result;
    Holding holding;                          // what its renderer held open as the work began
    qint64 surplus = 0;                       // and what it held beyond its baseline
    int pagesToCome = 0;                      // the pages of its document asked for after it
    bool reaching = false;                    // goes to a renderer that keeps its document, or walks to it
};

bool PageRenders::Holding::keeps(const PageRequest &request, std::chrono::steady_clock::time_point now) const
{
    return furthest > 0 && now < until && path == request.path && file == request.file;
}

// A page walks the page tree as far as that page, or on from where the kept document stands; the
// page sizes walk all of it.
PageRenders::Holding PageRenders::Holding::after(const PageRequest &request, std::chrono::steady_clock::time_point now) const
{
    const int reached = request.kind == PageRequest::Kind::Document ? kMaxPages : request.page;
    Holding next{request.path, request.file, reached, request.pagesFollow,
                 now + (request.pagesFollow ? kKeptForPages : kKeptMoment)};
    if (keeps(request, now))
        next.furthest = std::max(furthest, reached);
    return next;
}

QString PageRenders::besideProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kRendererProgram));
}

PageRenders::PageRenders(const QString &program, int kept)
    : program_(QFile::encodeName(program))
    , kept_(idleWithinDescriptors(kept))
{
}

PageRenders::~PageRenders()
{
    stop();
    if (spawner_.joinable())
        spawner_.join(); // the host, and the renderers it made, have ended
}

void PageRenders::stop()
{
    std::vector<Idle> idle;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        idle = std::move(idle_);
        if (host_)
            host_->interrupt(); // a renderer being made now comes to nothing at once
    }
    finished_.notify_all();
    spawnWanted_.notify_all(); // the spawning thread ends the host meanwhile
    idle.clear();
}

int PageRenders::waitingForRenderers() const
{
    const std::lock_guard lock(mutex_);
    return waitingForRenderers_;
}

std::vector<int> PageRenders::pageRenderers() const
{
    const std::lock_guard lock(mutex_);
    std::vector<int> pids;
    for (const std::shared_ptr<Render> &render : running_) {
        if (render->process && render->request.kind == PageRequest::Kind::Page)
            pids.push_back(render->process->pid());
    }
    return pids;
}

int PageRenders::requests() const
{
    const std::lock_guard lock(mutex_);
    return std::accumulate(running_.begin(), running_.end(), 0,
                           [](int sum, const std::shared_ptr<Render> &render) { return sum + int(render->wanting.size()); });
}

qint64 PageRenders::idleBytes() const
{
    const std::lock_guard lock(mutex_);
    return idleBytesLocked();
}

// Called with the lock held.
qint64 PageRenders::idleBytesLocked() const
{
    const auto now = std::chrono::steady_clock::now();
    qint64 sum = 0;
    for (const Idle &idle : idle_) {
        if (now - idle.read >= kReadAgain) {
            if (const qint64 held = idle.process->held(); held >= 0)
                idle.held = held;
            idle.read = now;
        }
        sum += std::max(idle.held - kRendererBaseline, qint64(0));
    }
    return sum;
}

qint64 PageRenders::heldBeyondBaseline() const
{
    const std::lock_guard lock(mutex_);
    return heldBeyondBaselineLocked();
}

// Called with the lock held.
qint64 PageRenders::heldBeyondBaselineLocked() const
{
    return std::accumulate(running_.begin(), running_.end(), idleBytesLocked(),
                           [](qint64 sum, const std::shared_ptr<Render> &render) { return sum + render->surplus; });
}

void PageRenders::setRoom(qint64 bytes)
{
    {
        const std::lock_guard lock(mutex_);
        room_ = bytes;
    }
    finished_.notify_all(); // a page waiting for a renderer that keeps its document may walk now
}

qint64 PageRenders::endIdleFor(qint64 bytes)
{
    std::vector<Idle> ended; // reaped outside the lock
    qint64 freed = 0;
    {
        const std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // The order in which they end: no pages to come before pages to come, larger first.
        const auto order = [now](const Idle &idle) {
            return std::pair(idle.holding.pagesFollow && now < idle.holding.until, -idle.held);
        };
        std::vector<Idle *> candidates;
        for (Idle &idle : idle_) {
            if (idle.held > kRendererBaseline)
                candidates.push_back(&idle);
        }
        std::stable_sort(candidates.begin(), candidates.end(), [&](const Idle *a, const Idle *b) { return order(*a) < order(*b); });
        std::vector<const Idle *> ending;
        for (const Idle *idle : candidates) {
            if (freed >= bytes)
                break;
            freed += idle->held - kRendererBaseline;
            ending.push_back(idle);
        }
        const auto ends = [&ending](const Idle &idle) { return std::find(ending.begin(), ending.end(), &idle) != ending.end(); };
        for (Idle &idle : idle_) {
            if (ends(idle))
                ended.push_back(std::move(idle));
        }
        std::erase_if(idle_, [](const Idle &idle) { return !idle.process; });
    }
    return freed;
}

// Called with the lock held. Work on the same file is shared only when the file was known to be
// that version as the work began: a write within the tick of its last change leaves its identity
// as it was.
bool PageRenders::joins(const Render &running, const PageRequest &request) const
{
    return running.request.sameWork(request) && running.request.file.settledBefore(running.startNs);
}

PageRenders::Result PageRenders::render(const PageRequest &request, const std::atomic_bool *stop, int pagesToCome)
{
    const auto deadline = std::chrono::steady_clock::now() + request.timeBound();
    std::unique_lock lock(mutex_);
    for (;;) {
        Result result = renderOnce(lock, request, stop, pagesToCome);
        if (result.outcome != Outcome::Short)
            return result;
        // No renderer for want of a resource: tried again as renderers end, within its bound.
        // With none alive nothing will end to free the resource: the work fails now.
        if (!anyRendererAlive() || !awaitRenderer(lock, stop, deadline)) {
            if (stopped_ || (stop && *stop))
                return {Outcome::Stopped};
            sayNoRenderer(request, result.shortOf);
            Result none{Outcome::Died};
            none.shortOf = result.shortOf; // said on standard error
            return none;
        }
    }
}

// The work done once, or joined: Short when it got no renderer for want of a resource.
PageRenders::Result PageRenders::renderOnce(std::unique_lock<std::mutex> &lock, const PageRequest &request,
                                            const std::atomic_bool *stop, int pagesToCome)
{
    for (;;) {
        if (stopped_)
            return {Outcome::Stopped};
        const auto same = std::find_if(running_.begin(), running_.end(),
                                       [&](const std::shared_ptr<Render> &render) { return joins(*render, request); });
        if (same == running_.end()) {
            const auto render = std::make_shared<Render>();
            render->request = request;
            render->startNs = FileIdentity::coarseNow();
            render->pagesToCome = pagesToCome;
            render->wanting.push_back(stop);
            running_.push_back(render);
            lock.unlock();
            begin(*render);
            lock.lock();
            return follow(lock, *render, stop);
        }
        const std::shared_ptr<Render> render = *same;
        render->wanting.push_back(stop);
        Result result = follow(lock, *render, stop);
        if (result.outcome != Outcome::OverBound || request.allowance <= render->request.allowance)
            return result;
        // Over a smaller bound than this request's: the page is made again under this one.
    }
}

// Called with the lock held: whether any renderer is at work, idle, or being started for the idle
// ones, whose end may free what a new one wants.
bool PageRenders::anyRendererAlive() const
{
    return !idle_.empty() || preparing_ > 0
        || std::any_of(running_.begin(), running_.end(), [](const std::shared_ptr<Render> &render) { return bool(render->process); });
}

// Called with the lock held: waits until a renderer has ended or gone idle after its work, or
// kRetry has passed. False once the deadline has passed or the request is stopped.
bool PageRenders::awaitRenderer(std::unique_lock<std::mutex> &lock, const std::atomic_bool *stop,
                                std::chrono::steady_clock::time_point deadline)
{
    const quint64 seen = released_;
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + kRetry);
    ++waitingForRenderers_;
    while (released_ == seen && std::chrono::steady_clock::now() < until && !stopped_ && !(stop && *stop))
        finished_.wait_for(lock, kPoll);
    --waitingForRenderers_;
    return !stopped_ && !(stop && *stop) && std::chrono::steady_clock::now() < deadline;
}

// Called without the lock. A page far into a document takes an idle renderer that keeps the
// document, taken at once, one that has walked the page tree as far as the page first; while
// renderers that have walked that far are at work (or their copies are on their way), the page
// waits for one of them rather than take a renderer that would walk on to it. When renderers at
// work keep the document and no idle one, the page waits for one of them to come free rather
// than start a renderer that would walk the document's page tree from page 1 to it, unless that
// walk pays: enough pages of the batch are to come after it to repay the walk's time (walkPays),
// and the memory budget has room for what the walk holds (setRoom). The renderers then share the
// pages, each going on from where it stands: pages up to the furthest it has walked cost no walk
// at all. No renderer when the page takes any.
PageRenders::Taken PageRenders::awaitKeeper(Render &render)
{
    const PageRequest &request = render.request;
    if (request.kind != PageRequest::Kind::Page || request.page <= kFreshWalkPages)
        return {};
    const auto ofDocument = [&request](const PageRequest &other) { return other.path == request.path && other.file == request.file; };
    const qint64 walk = qint64(request.page) * kTreeBytesPerPage;
    std::vector<Idle> ended; // reaped outside the lock
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto idleThat = [&](auto holds) {
            return std::any_of(idle_.begin(), idle_.end(), [&](const Idle &idle) { return holds(idle.holding); });
        };
        const bool idleReaches = idleThat([&](const Holding &holding) { return reaches(holding, request, now); });
        const bool idleKeeps = idleThat([&](const Holding &holding) { return holding.keeps(request, now); });
        if (stopped_ || !wanted(render))
            return {};
        const int reaching = reachingLocked(request, now);
        if (idleReaches || (idleKeeps && reaching == 0)) {
            render.reaching = true;
            Taken taken = takeIdleLocked(request, false, ended);
            render.holding = taken.holding; // seen as it goes to work
            return taken;
        }
        const int keepers = int(std::count_if(running_.begin(), running_.end(), [&](const std::shared_ptr<Render> &running) {
            return running.get() != &render && (running->process || running->reaching) && ofDocument(running->request);
        }));
        // A renderer between its work and the idle ones may keep the document, and one that
        // reaches the page (or its copy on the way) will: they are waited for.
        const bool maybeKept = returning_ > 0 || reaching > 0;
        const bool walkFits = heldBeyondBaselineLocked() + walk <= room_;
        if (!maybeKept && (keepers == 0 || (walkPays(request.page, render.pagesToCome, keepers) && walkFits))) {
            // Counted from now on, so that the next page's choice sees it.
            render.reaching = true;
            render.surplus = walk;
            return {};
        }
        finished_.wait_for(lock, kPoll);
    }
}

// Called with the lock held: the renderers at work that render the request's page with no walk,
// and the copies of such renderers on their way.
int PageRenders::reachingLocked(const PageRequest &request, std::chrono::steady_clock::time_point now) const
{
    return copying_ + int(std::count_if(running_.begin(), running_.end(), [&](const std::shared_ptr<Render> &running) {
               return (running->process || running->reaching) && reaches(running->holding, request, now);
           }));
}

// Called with the lock held: whether the renderer taken for the render, which holds `holding`,
// is to make a copy of itself first. A page far into a long document is cheap only in a renderer
// that has walked the page tree as far as it, and a copy of such a renderer shares what it has
// walked rather than walk it again: one is made while fewer such renderers than the idle places
// serve the document, more of its pages are to come than they are, and the memory budget has room
// for what a copy holds of its own.
bool PageRenders::copyWantedLocked(const Render &render, const Holding &holding) const
{
    const PageRequest &request = render.request;
    const auto now = std::chrono::steady_clock::now();
    if (request.kind != PageRequest::Kind::Page || request.page <= kFreshWalkPages || !reaches(holding, request, now))
        return false;
    const int idleReaching = int(std::count_if(idle_.begin(), idle_.end(), [&](const Idle &idle) { return reaches(idle.holding, request, now); }));
    // Those on their way from their work to the idle ones may be such renderers too.
    const int serving = reachingLocked(request, now) + idleReaching + returning_ + 1; // this one too
    return serving < kept_ && render.pagesToCome >= serving && heldBeyondBaselineLocked() + kCopyBytes <= room_;
}

// Outside the lock: the copy of a renderer, asked for with the work, kept idle for the pages to
// come; whether it came.
bool PageRenders::keepCopy(int socket, const Holding &holding)
{
    std::unique_ptr<RendererProcess> copy = RendererProcess::cloned(socket, int(kCopyAnswerTime.count()));
    const bool made = bool(copy);
    if (copy) {
        Holding copied = holding;
        copied.pagesFollow = true;
        copied.until = std::chrono::steady_clock::now() + kKeptForPages;
        keep(std::move(copy), copied);
    }
    std::unique_lock lock(mutex_);
    --copying_;
    ++released_; // a renderer went idle: work waiting for one may have it now
    finished_.notify_all();
    return made;
}

// Asks a renderer for the work, outside the lock; the requests then watch it.
void PageRenders::begin(Render &render)
{
    Taken taken = awaitKeeper(render);
    if (!taken.started.process)
        taken = takeRenderer(render.request);
    Started &started = taken.started;
    // The walk to the page is the renderer's to hold: its allowance takes it beside the page's,
    // and the renderers' memory counts it from now on.
    const qint64 walk = walkBytes(taken.holding, render.request, std::chrono::steady_clock::now());
    PageRequest asked = render.request;
    asked.allowance += walk;
    int copySockets[2] = {-1, -1};
    if (started.process && wantsCopy(render, taken.holding)
        && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, copySockets) != 0) {
        const std::lock_guard lock(mutex_);
        --copying_;
        copySockets[0] = copySockets[1] = -1;
    }
    const bool isAsked = started.process && started.process->ask(asked, copySockets[1]);
    if (copySockets[1] >= 0) {
        close(copySockets[1]);
        // What the renderer shares with its copy counts once between them: its own share is read
        // again.
        if (keepCopy(copySockets[0], taken.holding) && isAsked) {
            started.process->heldChanged();
            if (const qint64 held = started.process->held(); held >= 0)
                taken.surplus = std::max(held - started.process->pageKept() - kRendererBaseline, qint64(0));
        }
    }
    std::unique_lock lock(mutex_);
    if (isAsked) {
        render.process = std::move(started.process);
        render.holding = taken.holding;
        render.surplus = taken.surplus + walk;
        return;
    }
    // It could not start (for want of a resource, or at all), or ended at once.
    Result none{stopped_ ? Outcome::Stopped : Outcome::Died};
    if (!stopped_ && !started.process && started.shortOf) {
        none.outcome = Outcome::Short;
        none.shortOf = started.shortOf;
    }
    finish(lock, render, std::move(none));
}

// Whether the renderer taken for the render is to make a copy of itself (copyWantedLocked); the
// copy is counted on its way from now on.
bool PageRenders::wantsCopy(const Render &render, const Holding &holding)
{
    const std::lock_guard lock(mutex_);
    const bool wanted = !stopped_ && copyWantedLocked(render, holding);
    copying_ += wanted ? 1 : 0;
    return wanted;
}

// Waits for the render's result as one of the requests that want it, watching the renderer when
// no other request does. Leaves once the request is stopped; the last request to leave ends the
// render.
PageRenders::Result PageRenders::follow(std::unique_lock<std::mutex> &lock, Render &render, const std::atomic_bool *stop)
{
    for (;;) {
        if (render.done)
            break;
        if (stopped_ || (stop && *stop)) {
            render.wanting.erase(std::find(render.wanting.begin(), render.wanting.end(), stop));
            if (!render.watched && render.process && !wanted(render))
                finish(lock, render, {Outcome::Stopped});
            return {Outcome::Stopped};
        }
        if (render.process && !render.watched) {
            render.watched = true;
            RendererProcess &process = *render.process;
            lock.unlock();
            std::optional<Result> answer = process.answer(int(kPoll.count()));
            lock.lock();
            render.watched = false;
            if (answer)
                finish(lock, render, std::move(*answer));
            else if (!wanted(render))
                finish(lock, render, {Outcome::Stopped});
            finished_.notify_all(); // another request may watch now
            continue;
        }
        finished_.wait_for(lock, kPoll);
    }
    render.wanting.erase(std::find(render.wanting.begin(), render.wanting.end(), stop));
    return render.result;
}

// The render is over: its requests take the result, and its renderer waits for the next piece of
// work or ends, outside the lock.
void PageRenders::finish(std::unique_lock<std::mutex> &lock, Render &render, Result result)
{
    std::unique_ptr<RendererProcess> process = std::move(render.process);
    const bool stays = process && staysAfter(result.outcome) && !stopped_;
    const Holding holding = render.holding.after(render.request, std::chrono::steady_clock::now());
    render.done = true;
    render.result = std::move(result);
    std::erase_if(running_, [&render](const std::shared_ptr<Render> &running) { return running.get() == &render; });
    finished_.notify_all();
    if (process) {
        returning_ += stays ? 1 : 0;
        lock.unlock();
        if (stays)
            keep(std::move(process), holding);
        process.reset();
        lock.lock();
        returning_ -= stays ? 1 : 0;
        ++released_; // kept idle, or ended: work waiting for a renderer may have one now
        finished_.notify_all();
    }
}

// Keeps a renderer that has nothing to do for the next piece of work, when it holds no more than
// a renderer should between pages (more when it keeps a document for its later pages); any other
// ends. What it holds is told from the system's counters (heldSince) and read whole only when
// that tells too much: it is read whole again once it has waited a while (idleBytes). Called
// without the lock.
void PageRenders::keep(std::unique_ptr<RendererProcess> process, const Holding &holding)
{
    if (!process->ready())
        return;
    const qint64 most = holding.pagesFollow ? kKeptDocumentBytes : kKeptRendererBytes;
    qint64 held = process->heldSince();
    if (held > most)
        held = process->held();
    if (held < 0 || held > most)
        return;
    held += process->pageKept();
    std::vector<Idle> ended; // reaped outside the lock
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (stopped_)
        return;
    // A renderer that keeps a document for its pages to come takes the place of one that keeps
    // none, which costs only a fork to make again, else of one that has walked less far into the
    // same document: the pages far into it go to those that have walked as far as them.
    if (int(idle_.size()) >= kept_ && holding.pagesFollow) {
        const auto worth = [&](const Idle &idle) {
            if (!(idle.holding.pagesFollow && now < idle.holding.until))
                return -1;
            const bool sameDocument = idle.holding.path == holding.path && idle.holding.file == holding.file;
            return sameDocument && idle.holding.furthest < holding.furthest ? idle.holding.furthest : kMaxPages + 1;
        };
        const auto least = std::min_element(idle_.begin(), idle_.end(), [&](const Idle &a, const Idle &b) { return worth(a) < worth(b); });
        if (least != idle_.end() && worth(*least) <= kMaxPages) {
            ended.push_back(std::move(*least));
            idle_.erase(least);
        }
    }
    if (int(idle_.size()) < kept_)
        idle_.push_back({std::move(process), held, now, holding});
}

// Called with the lock held.
bool PageRenders::wanted(const Render &render) const
{
    return !stopped_ && std::any_of(render.wanting.begin(), render.wanting.end(), [](const std::atomic_bool *stop) {
        return !stop || !*stop;
    });
}

// The renderer for work: an idle one that goes on from where it stands, one that keeps the
// request's document open, walked as near the page as there is (the page then costs what it
// costs anywhere in its document); else one that keeps no other document. A renderer that keeps
// another document for its pages still to come is taken only when no new one can be made: what
// it has learnt of that document would have to be learnt again.
PageRenders::Taken PageRenders::takeRenderer(const PageRequest &request)
{
    Taken taken = takeIdle(request, false);
    if (taken.started.process)
        return taken;
    taken.started = spawn();
    if (!taken.started.process) {
        if (Taken keeping = takeIdle(request, true); keeping.started.process)
            return keeping;
    }
    return taken;
}

// Among equal idle renderers, one whose last page is no longer read here, which makes the next
// page in that page's memory; then the one that finished last. None when there is none, or (unless
// `keepingOthers`) only those that keep other documents for their pages to come.
PageRenders::Taken PageRenders::takeIdle(const PageRequest &request, bool keepingOthers)
{
    std::vector<Idle> ended; // reaped outside the lock
    const std::lock_guard lock(mutex_);
    return takeIdleLocked(request, keepingOthers, ended);
}

// Called with the lock held; the renderers found ended go to `ended`, to be reaped outside it.
PageRenders::Taken PageRenders::takeIdleLocked(const PageRequest &request, bool keepingOthers, std::vector<Idle> &ended)
{
    Taken taken;
    const auto now = std::chrono::steady_clock::now();
    const int wanted = request.kind == PageRequest::Kind::Document ? kMaxPages : request.page;
    constexpr int kKeepsOther = -2;
    const auto rank = [&](const Idle &idle) {
        const bool othersToCome = idle.holding.pagesFollow && now < idle.holding.until;
        const int reach = idle.holding.keeps(request, now) ? std::min(idle.holding.furthest, wanted)
            : othersToCome                                 ? kKeepsOther
                                                           : -1;
        return std::pair(reach, idle.process->pageReturned());
    };
    while (!idle_.empty() && !taken.started.process) {
        auto at = idle_.begin();
        for (auto idle = idle_.begin(); idle != idle_.end(); ++idle) {
            if (rank(*idle) >= rank(*at))
                at = idle;
        }
        if (rank(*at).first == kKeepsOther && !keepingOthers)
            break;
        Idle idle = std::move(*at);
        idle_.erase(at);
        if (!idle.process->ready()) {
            ended.push_back(std::move(idle)); // ended while it waited
            continue;
        }
        taken.surplus = std::max(idle.held - idle.process->pageKept() - kRendererBaseline, qint64(0));
        taken.holding = idle.holding;
        taken.started.process = std::move(idle.process);
    }
    return taken;
}

void PageRenders::prepare()
{
    int missing = 0;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        missing = std::max(kept_ - int(idle_.size()) - preparing_, 0);
        preparing_ += missing;
    }
    for (; missing > 0; --missing) {
        const bool queued = queue(
            [this] {
                Started started = start();
                {
                    const std::lock_guard lock(mutex_);
                    --preparing_;
                }
                if (started.process)
                    keep(std::move(started.process), Holding());
            },
            false);
        if (!queued) {
            const std::lock_guard lock(mutex_);
            preparing_ -= missing;
            return;
        }
    }
}

// A renderer started for work that asks for one now; none when none can be made, or everything
// stops meanwhile. The wait is bounded by the host's time to answer and its replacement's start.
PageRenders::Started PageRenders::spawn()
{
    // Shared with the spawning thread, which may come to it only after this request has left.
    const auto started = std::make_shared<std::promise<Started>>();
    std::future<Started> made = started->get_future();
    const bool queued = queue(
        [this, started] {
            started->set_value(start());
            const std::lock_guard lock(mutex_);
            finished_.notify_all();
        },
        true); // before those made for later
    std::unique_lock lock(mutex_);
    if (!queued)
        return {nullptr, stopped_ ? 0 : EAGAIN}; // no thread could be made to start it
    while (made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (stopped_)
            return {};
        finished_.wait_for(lock, kPoll);
    }
    lock.unlock();
    try {
        return made.get();
    } catch (const std::future_error &) {
        return {}; // dropped as everything stopped
    }
}

// Hands the spawning thread something to start, made when none runs yet; false when everything
// has stopped or no thread can be made (the work then has no renderer: never a crash).
bool PageRenders::queue(std::function<void()> spawning, bool first)
{
    const std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    if (first)
        spawns_.push_front(std::move(spawning));
    else
        spawns_.push_back(std::move(spawning));
    if (!spawner_.joinable()) {
        try {
            spawner_ = std::thread([this] { spawnLoop(); });
        } catch (const std::system_error &) {
            if (first)
                spawns_.pop_front();
            else
                spawns_.pop_back();
            return false;
        }
    }
    spawnWanted_.notify_one();
    return true;
}

// On the spawning thread, which lives as long as the host may: a renderer from the host, which
// is started, or started again once it is gone. A host that lives and refuses a fork (EAGAIN
// under RLIMIT_NPROC, ENOMEM) stays with every renderer it made: the work has no renderer.
PageRenders::Started PageRenders::start()
{
    {
        const std::lock_guard lock(mutex_);
        if (stopped_)
            return {};
    }
    if (host_) {
        RendererHost::Made made = host_->make();
        if (made.renderer || !made.hostGone)
            return {std::move(made.renderer), isShortage(made.error) ? made.error : 0};
        endHost(); // ended, its process reaped, before a replacement starts
    }
    std::unique_ptr<RendererHost> host = RendererHost::start(program_);
    if (!host) {
        const int error = errno;
        if (isShortage(error))
            return {nullptr, error};
        const std::lock_guard lock(mutex_);
        if (!std::exchange(warned_, true))
            qWarning("LumenCrafter 2: cannot start the PDF renderer %s: %s", program_.constData(), std::strerror(error));
        return {};
    }
    {
        const std::lock_guard lock(mutex_);
        if (!stopped_)
            host_ = std::move(host);
    }
    if (!host_)
        return {}; // everything stopped meanwhile; `host` ends here
    RendererHost::Made made = host_->make();
    if (!made.renderer && made.hostGone)
        endHost();
    return {std::move(made.renderer), !made.renderer && isShortage(made.error) ? made.error : 0};
}

// On the spawning thread.
void PageRenders::endHost()
{
    std::unique_ptr<RendererHost> ended;
    {
        const std::lock_guard lock(mutex_);
        ended = std::move(host_);
    }
}

// Starts renderers as they are asked for, until everything stops.
void PageRenders::spawnLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        spawnWanted_.wait(lock, [this] { return stopped_ || !spawns_.empty(); });
        if (stopped_) {
            const std::deque<std::function<void()>> dropped = std::exchange(spawns_, {});
            lock.unlock();
            endHost(); // on the thread it was started from, before that thread's end ends it
            return;
        }
        const std::function<void()> spawning = std::move(spawns_.front());
        spawns_.pop_front();
        lock.unlock();
        spawning();
        lock.lock();
    }
}

} // namespace Renderer
