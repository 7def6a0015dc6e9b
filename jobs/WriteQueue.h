#pragma once
// The files of a batch, written one after another in the order they were handed over, on a pool
// of the program's: the batch goes on with its next rows meanwhile, and a later row's file of
// the same name still replaces an earlier one's.
#include <QFuture>

#include <functional>

class QThreadPool;

class WriteQueue {
public:
    explicit WriteQueue(QThreadPool &pool);

    // Runs `write` once every write added before it has run.
    void add(std::function<void()> write);
    // Ready once every write added so far has run.
    QFuture<void> done() const { return last_; }

private:
    QThreadPool &pool_;
    QFuture<void> last_;
};
