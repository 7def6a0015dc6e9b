// A batch's files are written one after another in the order they were handed over, while the
// batch goes on.
#include "jobs/WriteQueue.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <stdexcept>

namespace {

// Each write takes longer the earlier it comes: writes that ran side by side would end in
// another order.
TEST(WriteQueueTest, WritesRunOneAfterAnotherInTheOrderTheyCame)
{
    QThreadPool pool;
    WriteQueue writes(pool);
    std::mutex mutex;
    std::vector<int> ended;
    int atOnce = 0;
    int mostAtOnce = 0;
    constexpr int count = 40;
    for (int write = 0; write < count; ++write) {
        writes.add([&, write] {
            {
                const std::lock_guard lock(mutex);
                mostAtOnce = std::max(mostAtOnce, ++atOnce);
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds((count - write) * 100);
            while (std::chrono::steady_clock::now() < until) {
            }
            const std::lock_guard lock(mutex);
            --atOnce;
            ended.push_back(write);
        });
    }
    writes.done().waitForFinished();
    std::vector<int> inOrder(count);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(ended, inOrder);
    EXPECT_EQ(mostAtOnce, 1);
}

// Each write is handed over just as the one before it ends on the pool's thread, so that the
// hand-over meets the end of the write before it again and again: every write runs once, in
// order, and nothing is run twice or with a write that is gone.
TEST(WriteQueueTest, AWriteHandedOverAsTheOneBeforeEndsRunsOnce)
{
    QThreadPool pool;
    WriteQueue writes(pool);
    constexpr int count = 100'000;
    std::atomic_int begun = -1;
    std::vector<int> ran;
    ran.reserve(count);
    for (int write = 0; write < count; ++write) {
        writes.add([&, write] {
            ran.push_back(write); // one write at a time: no lock needed
            begun = write;
        });
        while (begun.load() < write) {
        }
    }
    writes.done().waitForFinished();
    std::vector<int> inOrder(count);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(ran, inOrder);
}

// A write that raised an error ends the line: the writes after it do not run, and the batch's
// wait for the writes gets the error.
TEST(WriteQueueTest, AWriteThatFailsStopsTheWritesAfterIt)
{
    QThreadPool pool;
    WriteQueue writes(pool);
    std::atomic_int ran = 0;
    writes.add([&] { ++ran; });
    writes.add([&] {
        ++ran;
        throw std::runtime_error("disk gone");
    });
    writes.add([&] { ++ran; });
    EXPECT_THROW(writes.done().waitForFinished(), std::runtime_error);
    EXPECT_EQ(ran, 2);
}

TEST(WriteQueueTest, NothingToWriteIsDoneAtOnce)
{
    QThreadPool pool;
    EXPECT_TRUE(WriteQueue(pool).done().isFinished());
}

} // namespace
