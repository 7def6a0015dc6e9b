#include "jobs/WriteQueue.h"

#include <QThreadPool>

WriteQueue::WriteQueue(QThreadPool &pool)
    : pool_(pool)
    , last_(QtFuture::makeReadyFuture())
{
}

void WriteQueue::add(std::function<void()> write)
{
    last_ = last_.then(&pool_, std::move(write));
}
