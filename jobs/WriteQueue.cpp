#include "jobs/WriteQueue.h"

#include <QPromise>
#include <QThreadPool>

#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

struct WriteQueue::Line {
    struct Write {
        std::function<void()> write;
        QPromise<void> written;
    };

    // The next write to run; none, and no task runs any longer, once the line is empty.
    std::optional<Write> next()
    {
        const std::lock_guard lock(mutex);
        if (waiting.empty()) {
            running = false;
            return std::nullopt;
        }
        Write write = std::move(waiting.front());
        waiting.pop_front();
        return write;
    }

    // On the pool: the writes in the order they came, until none waits.
    void run()
    {
        while (std::optional<Write> write = next()) {
            if (!failed) {
                try {
                    write->write();
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            if (failed)
                write->written.setException(failed);
            write->written.finish();
        }
    }

    std::mutex mutex;
    std::deque<Write> waiting;
    bool running = false;     // a task on the pool runs the writes
    std::exception_ptr failed; // the error of an earlier write; read by the running task only
};

WriteQueue::WriteQueue(QThreadPool &pool)
    : pool_(pool)
    , line_(std::make_shared<Line>())
    , last_(QtFuture::makeReadyFuture())
{
}

void WriteQueue::add(std::function<void()> write)
{
    QPromise<void> written;
    written.start();
    last_ = written.future();
    bool start = false;
    {
        const std::lock_guard lock(line_->mutex);
        line_->waiting.push_back({std::move(write), std::move(written)});
        start = !std::exchange(line_->running, true);
    }
    if (start)
        pool_.start([line = line_] { line->run(); });
}
