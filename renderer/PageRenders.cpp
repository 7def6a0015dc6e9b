#include "renderer/PageRenders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>

namespace Renderer {

namespace {
constexpr std::chrono::milliseconds kPoll(50);
} // namespace

// One render of a page and the requests that wait for it; a request that wants the page holds
// its stop flag here (null: wants it until the end).
struct PageRenders::Render {
    PageRequest request;
    std::vector<const std::atomic_bool *> wanting;
    std::unique_ptr<RendererProcess> process; // once it has been asked for the page
    bool watched = false;                     // a request waits for the renderer's answer
    bool done = false;
    Result result;
};

QString PageRenders::besideProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kRendererProgram));
}

PageRenders::PageRenders(const QString &program, int kept)
    : program_(QFile::encodeName(program))
    , kept_(std::max(kept, 1))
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
    std::vector<std::unique_ptr<RendererProcess>> idle;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        idle = std::move(idle_);
    }
    finished_.notify_all();
    spawnWanted_.notify_all(); // the spawning thread ends the host meanwhile
    idle.clear();
}

int PageRenders::requests() const
{
    const std::lock_guard lock(mutex_);
    return std::accumulate(running_.begin(), running_.end(), 0,
                           [](int sum, const std::shared_ptr<Render> &render) { return sum + int(render->wanting.size()); });
}

PageRenders::Result PageRenders::render(const PageRequest &request, const std::atomic_bool *stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopped_)
            return {Outcome::Stopped, {}};
        const auto same = std::find_if(running_.begin(), running_.end(), [&](const std::shared_ptr<Render> &render) {
            return render->request.samePage(request);
        });
        if (same == running_.end()) {
            const auto render = std::make_shared<Render>();
            render->request = request;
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

// Asks a renderer for the page, outside the lock; the requests then watch it.
void PageRenders::begin(Render &render)
{
    std::unique_ptr<RendererProcess> process = takeRenderer();
    const bool asked = process && process->ask(render.request);
    std::unique_lock lock(mutex_);
    if (asked)
        render.process = std::move(process);
    else
        finish(lock, render, {}); // it could not start, or ended at once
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
                finish(lock, render, {Outcome::Stopped, {}});
            return {Outcome::Stopped, {}};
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
                finish(lock, render, {Outcome::Stopped, {}});
            finished_.notify_all(); // another request may watch now
            continue;
        }
        finished_.wait_for(lock, kPoll);
    }
    render.wanting.erase(std::find(render.wanting.begin(), render.wanting.end(), stop));
    return render.result;
}

// The render is over: its requests take the result, and its renderer waits for the next page or
// ends (a stopped render's, outside the lock).
void PageRenders::finish(std::unique_lock<std::mutex> &lock, Render &render, Result result)
{
    std::unique_ptr<RendererProcess> process = std::move(render.process);
    if (process && process->ready() && result.outcome != Outcome::Stopped && !stopped_ && int(idle_.size()) < kept_)
        idle_.push_back(std::move(process));
    render.done = true;
    render.result = std::move(result);
    std::erase_if(running_, [&render](const std::shared_ptr<Render> &running) { return running.get() == &render; });
    finished_.notify_all();
    if (process) {
        lock.unlock();
        process.reset();
        lock.lock();
    }
}

// Called with the lock held.
bool PageRenders::wanted(const Render &render) const
{
    return !stopped_ && std::any_of(render.wanting.begin(), render.wanting.end(), [](const std::atomic_bool *stop) {
        return !stop || !*stop;
    });
}

std::unique_ptr<RendererProcess> PageRenders::takeRenderer()
{
    std::vector<std::unique_ptr<RendererProcess>> ended; // reaped outside the lock
    std::unique_ptr<RendererProcess> taken;
    {
        const std::lock_guard lock(mutex_);
        while (!idle_.empty() && !taken) {
            std::unique_ptr<RendererProcess> process = std::move(idle_.back());
            idle_.pop_back();
            if (process->ready())
                taken = std::move(process);
            else
                ended.push_back(std::move(process)); // ended while it waited
        }
    }
    return taken ? std::move(taken) : spawn();
}

void PageRenders::prepare()
{
    const std::lock_guard lock(mutex_);
    for (int missing = kept_ - int(idle_.size()) - preparing_; missing > 0 && !stopped_; --missing) {
        ++preparing_;
        spawns_.push_back([this] {
            std::unique_ptr<RendererProcess> started = start();
            std::unique_lock lock(mutex_);
            --preparing_;
            if (started && !stopped_ && int(idle_.size()) < kept_)
                idle_.push_back(std::move(started));
            lock.unlock();
        });
        startSpawning();
    }
}

// A renderer started for a page that asks for one now.
std::unique_ptr<RendererProcess> PageRenders::spawn()
{
    std::promise<std::unique_ptr<RendererProcess>> started;
    std::future<std::unique_ptr<RendererProcess>> made = started.get_future();
    {
        const std::lock_guard lock(mutex_);
        if (stopped_)
            return nullptr;
        spawns_.push_front([this, &started] { started.set_value(start()); }); // before those made for later
        startSpawning();
    }
    return made.get();
}

// On the spawning thread, which lives as long as the host may: a renderer from the host, which
// is started, or started again when it has ended.
std::unique_ptr<RendererProcess> PageRenders::start()
{
    std::unique_ptr<RendererProcess> made = host_ ? host_->make() : nullptr;
    if (made)
        return made;
    host_ = RendererHost::start(program_);
    if (!host_) {
        const int error = errno;
        const std::lock_guard lock(mutex_);
        if (!std::exchange(warned_, true))
            qWarning("LumenCrafter 2: cannot start the PDF renderer %s: %s", program_.constData(), std::strerror(error));
        return nullptr;
    }
    return host_->make();
}

// Called with the lock held, once spawns_ holds more to start.
void PageRenders::startSpawning()
{
    if (!spawner_.joinable())
        spawner_ = std::thread([this] { spawnLoop(); });
    spawnWanted_.notify_one();
}

// Starts renderers as they are asked for, until everything stops and none is asked for.
void PageRenders::spawnLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        spawnWanted_.wait(lock, [this] { return stopped_ || !spawns_.empty(); });
        if (spawns_.empty()) {
            lock.unlock();
            host_.reset(); // on the thread it was started from, before that thread's end ends it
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
