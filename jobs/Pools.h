#pragma once
// The program's own worker threads beside the budget's (Budget.h): never Qt's global pool, over
// which Qt's own painting and picture conversions split their work and wait for it, so that work
// of the program waiting there would freeze the window. App owns the one instance.
#include <QThread>
#include <QThreadPool>

namespace Jobs {

// Starts the threads of `pool` now and keeps them for the whole run (they never expire), so that
// no thread of it has to start later, when the program's limits may have run out: a pool thread
// that cannot start strands the task given to it, and whoever waits for that task (Qt's painting
// waits on its own pool) waits for ever; and every thread makes its event loop's wakeup
// descriptor as it starts, which aborts the program when none is left. As many threads start as
// leave at least half of each limit (descriptors, this user's processes, address space) to the rest
// of the program, the first one while a few descriptors stay free, and only while a probe thread
// can start; they start all at once, and this returns once they have started (or a few seconds
// passed). The pool is capped to the threads it asked for, none when it found no room, and never
// starts another (Qt still starts one for a task given to a pool of none). Returns how many.
int startThreads(QThreadPool &pool);
// The last resort of a part of the program whose pools started no thread: one thread of `pool`
// started now, while the descriptor its event loop needs is free, and the pool capped to it (to
// none when that descriptor is short). Returns how many.
int startOneThread(QThreadPool &pool);

class Pools {
public:
    explicit Pools(int threads = QThread::idealThreadCount());
    // Waits for the work still running (for the end of a program's tests; the program itself ends
    // without waiting for work whose result nobody will use).
    ~Pools();
    Pools(const Pools &) = delete;
    Pools &operator=(const Pools &) = delete;

    // Pixel work outside the budget (a preview, a single save) and the reading of a document's
    // pages, which waits for a renderer: one thread for each core.
    QThreadPool &work() { return *workTo_; }
    // The files batches write, one after another for each batch: disk time, apart from pixel work.
    QThreadPool &writes() { return *writesTo_; }
    // Whether any of them runs work now.
    bool busy() const;
    void waitForDone();

private:
    QThreadPool work_;
    QThreadPool writes_;
    // Where each kind of work goes: its own pool, or the other one when its own started no thread.
    QThreadPool *workTo_ = &work_;
    QThreadPool *writesTo_ = &writes_;
};

} // namespace Jobs
