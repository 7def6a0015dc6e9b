#include "jobs/WriteQueue.h"

#include <QThreadPool>

WriteQueue::WriteQueue()
    : last_(QtFuture::makeReadyFuture())
{
}

void WriteQueue::add(std::function<void()> write)
{
    last_ = last_.then(QThreadPool::globalInstance(), std::move(write));
}
