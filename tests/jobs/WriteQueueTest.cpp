// A batch's files are written one after another in the order they were handed over, while the
// batch goes on.
#include "jobs/WriteQueue.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <numeric>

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

TEST(WriteQueueTest, NothingToWriteIsDoneAtOnce)
{
    QThreadPool pool;
    EXPECT_TRUE(WriteQueue(pool).done().isFinished());
}

} // namespace
