#pragma once
// The renderer processes of the program and the pages they render. What one PDF page costs
// inside Poppler cannot be told from the file, and Poppler cannot be stopped inside one image
// decode, so pages are rendered out of process: each renderer is capped by an address-space
// limit (RLIMIT_AS) of what its page may take beyond the renderer's own memory, and a page past
// its bound ends that renderer only. Renderers come from one host process (RendererHost.h) and
// stay for the next page: at most `kept` wait idle, one for each worker that may render. The
// host ends with the program (PR_SET_PDEATHSIG), and the renderers with the host.
//
// One render of a page at a time: a request for a page that is being rendered (the same file,
// page and pixel size) waits for that render and takes its result. Whichever request waits
// watches the renderer for its answer, so a request that leaves never holds up the others. The
// render stops as soon as no request still wants it: its renderer is ended within about 50 ms.
#include "renderer/RendererHost.h"
#include "renderer/RendererProcess.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Renderer {

// The file name of the renderer program, installed beside the program.
inline constexpr char kRendererProgram[] = "lumencrafter2-renderer";

// What a renderer holds of its own between pages, beside the program: 1.5 MB of private memory
// measured once it has rendered a page (11 MB resident, the rest shared with its host, 4 MB of
// private memory of its own, and with the program's libraries), rounded up with the host's share.
inline constexpr qint64 kRendererBaseline = qint64(4) << 20;

class PageRenders {
public:
    using Outcome = RendererProcess::Outcome;
    using Result = RendererProcess::Result;

    // The renderer program beside this program's executable (QCoreApplication::applicationDirPath).
    static QString besideProgram();

    explicit PageRenders(const QString &program = besideProgram(), int kept = QThread::idealThreadCount());
    // Stops everything (stop()) and waits for the host's end.
    ~PageRenders();
    PageRenders(const PageRenders &) = delete;
    PageRenders &operator=(const PageRenders &) = delete;

    // Renders a page in a renderer under request.allowance, or takes the result of the render of
    // the same page that is running. The request wants the page until `stop` is set (always,
    // without one); once set, the request returns Stopped within about 50 ms. A render under a
    // smaller allowance that found the page over its bound is made again under this one's.
    Result render(const PageRequest &request, const std::atomic_bool *stop = nullptr);
    // Starts renderers in the background until `kept` wait idle, so that the pages asked for next
    // do not wait for them to start (a document entered the list).
    void prepare();
    // Every render stops now (its renderer is ended) and no renderer starts from now on; the idle
    // renderers end, and the host ends in the background. For the program's end.
    void stop();
    // The requests that wait for a page now.
    int requests() const;

private:
    struct Render;
    Result follow(std::unique_lock<std::mutex> &lock, Render &render, const std::atomic_bool *stop);
    void begin(Render &render);
    void finish(std::unique_lock<std::mutex> &lock, Render &render, Result result);
    bool wanted(const Render &render) const;
    std::unique_ptr<RendererProcess> takeRenderer();
    std::unique_ptr<RendererProcess> spawn();
    std::unique_ptr<RendererProcess> start();
    void startSpawning();
    void spawnLoop();

    const QByteArray program_;
    std::unique_ptr<RendererHost> host_;    // started with the first renderer; the spawning thread's
    const int kept_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;      // a render finished, or everything stops
    std::vector<std::shared_ptr<Render>> running_;
    std::vector<std::unique_ptr<RendererProcess>> idle_;
    bool stopped_ = false;
    bool warned_ = false;                   // that the renderer program could not start
    int preparing_ = 0;                     // renderers started for the idle ones
    // Renderers are started on one thread that lives as long as they may.
    std::deque<std::function<void()>> spawns_;
    std::condition_variable spawnWanted_;
    std::thread spawner_;
};

} // namespace Renderer
