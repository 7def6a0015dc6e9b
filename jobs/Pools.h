#pragma once
// The program's own worker threads beside the budget's (Budget.h): never Qt's global pool, over
// which Qt's own painting and picture conversions split their work and wait for it, so that work
// of the program waiting there would freeze the window. App owns the one instance.
#include <QThread>
#include <QThreadPool>

namespace Jobs {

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
    QThreadPool &work() { return work_; }
    // The files batches write, one after another for each batch: disk time, apart from pixel work.
    QThreadPool &writes() { return writes_; }
    // Whether any of them runs work now.
    bool busy() const;
    void waitForDone();

private:
    QThreadPool work_;
    QThreadPool writes_;
};

} // namespace Jobs
