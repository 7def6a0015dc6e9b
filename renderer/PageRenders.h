#pragma once
// The renderer processes of the program and the work they do: the page counts and sizes of PDF
// documents, and their pages. What a document costs inside Poppler cannot be told from the file,
// and Poppler cannot be stopped inside one image decode, so documents are read and pages rendered
// out of process only: each renderer is capped by an address-space limit (RLIMIT_AS) of what its
// work may take beyond the renderer's own memory and by a bound on its processor time, and work
// past a bound ends that renderer only. Renderers come from one host process (RendererHost.h)
// and stay for the next piece of work: at most `kept` wait idle, one for each worker that may
// render and no more than the program's limit on descriptors leaves room for, each holding no
// more than its baseline. Work that gets no renderer for want of a resource (a fork refused,
// descriptors short) is tried again as renderers end, within its time bound, past which it fails
// with a line on standard error; with no renderer alive, none will end to free the resource, and
// it fails so at once. The host ends with the program
// (PR_SET_PDEATHSIG), and the renderers with the host. Every wait on the host or a renderer is
// bounded and ends at stop().
//
// One render of a page at a time: a request for a page that is being rendered (the same file,
// page and pixel size) waits for that render and takes its result, when the file was known to be
// that version as the render began. Whichever request waits watches the renderer for its answer,
// so a request that leaves never holds up the others. The render stops as soon as no request
// still wants it: its renderer is ended within about 50 ms.
#include "renderer/RendererHost.h"
#include "renderer/RendererProcess.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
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
// The estimate of the renderer a page will take; an idle renderer counts what it holds.
inline constexpr qint64 kRendererBaseline = qint64(4) << 20;
// A renderer that holds more than this after its work (a document whose structures alone take
// hundreds of megabytes) is ended rather than kept idle.
inline constexpr qint64 kKeptRendererBytes = qint64(24) << 20;
// The same for a renderer that keeps its document for later pages still to come: what Poppler has
// learnt of a long document's page tree (about 0.9 KB a page walked, 85 MB for 100,000 pages)
// spares each later page the walk from page 1 to it. What it holds counts in the memory budget
// all the while, and the budget ends it when work needs that memory.
inline constexpr qint64 kKeptDocumentBytes = qint64(128) << 20;

// The processor time one piece of work may take in a renderer besides its pixels: reading a
// document's pages, or drawing one page whatever its size; a page may take kTimePerMegapixel more
// for each million pixels asked (PageRequest::timeBound): 90 s + 0.3 s a megapixel, 183 s for a
// letter page at 20000 pixels (309 megapixels), 251 s at the pixel limit. The slowest real pages
// measured take 33 s at 3 megapixels (700,000 small rectangles of a drawing), 28 s at 309
// megapixels (a page of large photos) and 79 s there for the 700,000 rectangles, whose every one
// grows with the page: the bound is over twice each. A crafted page that never finishes ends at
// its bound: work past it is work the system cannot do.
inline constexpr std::chrono::milliseconds kWorkTime{90'000};

class PageRenders {
public:
    using Outcome = RendererProcess::Outcome;
    using Result = RendererProcess::Result;

    // What a renderer has open as far as the program knows: the document of its work, how far
    // Poppler has walked that document's page tree (the furthest page asked for while it kept
    // the document; every page once it has read the page sizes), and until when it keeps it.
    struct Holding {
        QString path;
        FileIdentity file;
        int furthest = 0;
        bool pagesFollow = false;
        std::chrono::steady_clock::time_point until;
        bool keeps(const PageRequest &request, std::chrono::steady_clock::time_point now) const;
        Holding after(const PageRequest &request, std::chrono::steady_clock::time_point now) const;
    };

    // The renderer program beside this program's executable (QCoreApplication::applicationDirPath).
    static QString besideProgram();

    explicit PageRenders(const QString &program = besideProgram(), int kept = QThread::idealThreadCount());
    // Stops everything (stop()) and waits for the host's end.
    ~PageRenders();
    PageRenders(const PageRenders &) = delete;
    PageRenders &operator=(const PageRenders &) = delete;

    // Does the work of the request in a renderer under its bounds (a page, or a document's page
    // count and sizes), or takes the result of the same work that is running. The request wants
    // it until `stop` is set (always, without one); once set, the request returns Stopped within
    // about 50 ms. Work under a smaller allowance that found the page over its bound is done again
    // under this one's. `pagesToCome` pages of the same document are asked for after this page
    // (they decide whether a new renderer's walk of its page tree pays).
    Result render(const PageRequest &request, const std::atomic_bool *stop = nullptr, int pagesToCome = 0);
    // Starts renderers in the background until `kept` wait idle, so that the pages asked for next
    // do not wait for them to start (a document entered the list).
    void prepare();
    // Every render stops now (its renderer is ended) and no renderer starts from now on; the idle
    // renderers end, and the host ends in the background. For the program's end.
    void stop();
    // The requests that wait for a page now.
    int requests() const;
    // The requests that got no renderer for want of a resource and wait for one to end.
    int waitingForRenderers() const;
    // The process ids of the renderers working on pages now (not on a document's pages), for
    // those who watch them.
    std::vector<int> pageRenderers() const;
    // What the idle renderers hold beyond their baseline, each read after its last work with the
    // page memory it keeps spare (again once it has had time to let go of its document and that
    // memory): the estimate of each page counts the baseline of the renderer it takes, and a
    // renderer that holds more than that counts too.
    qint64 idleBytes() const;
    // idleBytes() and what the renderers at work held beyond their baseline as their work began
    // (a document they keep for its later pages): every renderer's memory beyond what the
    // estimates of the work count.
    qint64 heldBeyondBaseline() const;
    // Ends idle renderers that count more than their baseline in idleBytes() until `bytes` have
    // come free, those whose documents have no pages to come first, then the largest, so that
    // work that must run now has that room; returns what came free.
    qint64 endIdleFor(qint64 bytes);
    // The memory the renderers may hold beyond their baseline, as the memory budget leaves them
    // beside the work it holds now: a new renderer walks a long document's page tree beside
    // renderers that keep it only when what it will hold fits there. None until told.
    void setRoom(qint64 bytes);

private:
    struct Render;
    // A renderer for work, or the errno of the resource it wanted (0: none can be made).
    struct Started {
        std::unique_ptr<RendererProcess> process;
        int shortOf = 0;
    };
    Result renderOnce(std::unique_lock<std::mutex> &lock, const PageRequest &request, const std::atomic_bool *stop,
                      int pagesToCome);
    qint64 idleBytesLocked() const;
    qint64 heldBeyondBaselineLocked() const;
    bool anyRendererAlive() const;
    bool awaitRenderer(std::unique_lock<std::mutex> &lock, const std::atomic_bool *stop,
                       std::chrono::steady_clock::time_point deadline);
    Result follow(std::unique_lock<std::mutex> &lock, Render &render, const std::atomic_bool *stop);
    void begin(Render &render);
    void finish(std::unique_lock<std::mutex> &lock, Render &render, Result result);
    bool wanted(const Render &render) const;
    bool joins(const Render &running, const PageRequest &request) const;
    void keep(std::unique_ptr<RendererProcess> process, const Holding &holding);
    struct Taken {
        Started started;
        Holding holding;
        qint64 surplus = 0;   // what it held beyond its baseline and spare page memory
    };
    Taken takeRenderer(const PageRequest &request);
    Taken awaitKeeper(Render &render);
    int reachingLocked(const PageRequest &request, std::chrono::steady_clock::time_point now) const;
    bool copyWantedLocked(const Render &render, const Holding &holding) const;
    bool wantsCopy(const Render &render, const Holding &holding);
    bool keepCopy(int socket, const Holding &holding);
    Taken takeIdle(const PageRequest &request, bool keepingOthers);
    Started spawn();
    Started start();
    void endHost();
    bool queue(std::function<void()> spawning, bool first);
    void spawnLoop();

    struct Idle {
        std::unique_ptr<RendererProcess> process;
        mutable qint64 held = 0;   // what it held when last read
        mutable std::chrono::steady_clock::time_point read;
        Holding holding;
    };
    Taken takeIdleLocked(const PageRequest &request, bool keepingOthers, std::vector<Idle> &ended);

    const QByteArray program_;
    std::unique_ptr<RendererHost> host_;    // started with the first renderer; the spawning thread's
                                            // (changed under the lock, used outside it there)
    const int kept_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;      // a render finished, or everything stops
    std::vector<std::shared_ptr<Render>> running_;
    std::vector<Idle> idle_;
    bool stopped_ = false;
    bool warned_ = false;                   // that the renderer program could not start
    int preparing_ = 0;                     // renderers started for the idle ones
    quint64 released_ = 0;                  // how many renderers ended or went idle after work
    int waitingForRenderers_ = 0;
    qint64 room_ = 0;                       // setRoom
    int returning_ = 0;                     // renderers on their way from their work to the idle ones
    int copying_ = 0;                       // copies of renderers on their way to the idle ones
    // Renderers are started on one thread that lives as long as they may.
    std::deque<std::function<void()>> spawns_;
    std::condition_variable spawnWanted_;
    std::thread spawner_;
};

} // namespace Renderer
