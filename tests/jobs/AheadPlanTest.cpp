// The order in which a batch makes later pictures ahead and the room it keeps: each rule as a
// case that breaks when the rule does.
#include "jobs/AheadPlan.h"

#include <gtest/gtest.h>

using Lookahead::Candidate;

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// A budget of `bytes` that holds `held` already and takes at most `most` pieces of work.
struct FakeRoom {
    qint64 bytes = 0;
    qint64 held = 0;
    size_t most = 100;
    std::vector<int> started;

    Lookahead::Room room()
    {
        return {[this] { return started.size() >= most; },
                [this](qint64 cost) { return held + cost <= bytes; },
                [this](const Candidate &candidate) {
                    held += candidate.cost;
                    started.push_back(candidate.row);
                }};
    }
};

TEST(AheadPlanTest, EachRuleDecidesWhatStartsAheadAndInWhichOrder)
{
    const struct {
        const char *rule;
        std::vector<Candidate> candidates; // in row order
        int turn;
        qint64 current;                    // held already by the picture at its turn
        qint64 bytes;
        size_t most;
        std::vector<int> started;
    } cases[] = {
        // Row 1 does not fit beside the current picture yet; once that is done it will, so the
        // small ones leave it the room it needs beyond the current picture's.
        {"room is kept for the next picture, counting the current one's",
         {{1, 100 * MiB}, {2, 10 * MiB}, {3, 10 * MiB}, {4, 10 * MiB}, {5, 10 * MiB}}, 0, 50 * MiB, 120 * MiB, 100, {2, 3}},
        // The row whose turn has come and whose work nobody holds is made then, not ahead; its
        // room is kept all the same.
        {"the row at its turn starts at its turn, with room kept for it",
         {{0, 60 * MiB}, {1, 10 * MiB}, {2, 10 * MiB}, {3, 10 * MiB}, {4, 10 * MiB}, {5, 10 * MiB}}, 0, 0, 100 * MiB, 100,
         {1, 2, 3, 4}},
        // Two rows earlier for every MiB: the large picture goes before the small ones before it.
        {"large pictures first",
         {{1, 1 * MiB}, {2, 1 * MiB}, {3, 1 * MiB}, {4, 1 * MiB}, {5, 40 * MiB}}, 0, 0, 1000 * MiB, 3, {5, 1, 2}},
        {"a picture that does not fit is passed over for a smaller one",
         {{1, 10 * MiB}, {2, 95 * MiB}, {3, 5 * MiB}}, 0, 0, 100 * MiB, 100, {1, 3}},
        {"no more than the queue takes", {{1, MiB}, {2, MiB}, {3, MiB}}, 0, 0, 1000 * MiB, 2, {1, 2}},
        {"nothing to make", {}, 0, 0, 1000 * MiB, 100, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        FakeRoom room{c.bytes, c.current, c.most, {}};
        Lookahead::plan(c.candidates, c.turn, c.current, room.room());
        EXPECT_EQ(room.started, c.started);
        EXPECT_LE(room.held, c.bytes);
    }
}

TEST(AheadPlanTest, TheRowAtItsTurnKeepsItsWorkUntilItHasTakenIt)
{
    EXPECT_EQ(Lookahead::firstKept(3, false), 3);
    EXPECT_EQ(Lookahead::firstKept(3, true), 4);
}

} // namespace
