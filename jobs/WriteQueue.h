#pragma once
// The files of a batch, written one after another in the order they were handed over, on a pool
// of the program's: the batch goes on with its next rows meanwhile, and a later row's file of
// the same name still replaces an earlier one's.
//
// The writes wait in a line of their own, run in turn by one task on the pool at a time, each
// fulfilling its own promise as it ends. They are not chained with QFuture::then: Qt 6.4 runs a
// continuation a second time (with its work and promise already moved away, a crash on the
// pool's thread) when it is attached just as the future before it finishes on another thread.
#include <QFuture>

#include <functional>
#include <memory>

class QThreadPool;

class WriteQueue {
public:
    explicit WriteQueue(QThreadPool &pool);

    // Runs `write` once every write added before it has run. After a write that raised an error,
    // the later ones do not run and carry that error.
    void add(std::function<void()> write);
    // Ready once every write added so far has run.
    QFuture<void> done() const { return last_; }

private:
    struct Line;
    QThreadPool &pool_;
    std::shared_ptr<Line> line_; // shared with the task that runs the writes
    QFuture<void> last_;
};
