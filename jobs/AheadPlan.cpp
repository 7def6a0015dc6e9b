/*
 * Picks the later rows whose pictures start ahead of their turn. Room is reserved for the next
 * row's cost beyond the current work. Candidates are ordered with large pictures earlier, then
 * each one is started while the Room callbacks allow.
 */
#include "jobs/AheadPlan.h"

#include <algorithm>

namespace Lookahead {

int firstKept(int turn, bool taken) { return taken ? turn + 1 : turn; }

void plan(std::vector<Candidate> candidates, int turn, qint64 current, const Room &room)
{
    if (candidates.empty())
        return;
    const int next = candidates.front().row;
    // For example, a next cost of 50 MiB with a current cost of 30 MiB reserves 20 MiB; a current
    // cost above the next cost reserves 0.
    qint64 reserved = std::max<qint64>(candidates.front().cost - current, 0);
    if (next == turn)
        candidates.erase(candidates.begin());
    // For example, row 10 at 3 MiB orders as 10 - 6 = 4, so it goes before row 5 at under 1 MiB,
    // which orders as 5.
    const auto order = [](const Candidate &c) { return c.row - 2 * (c.cost >> 20); };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&order](const Candidate &a, const Candidate &b) { return order(a) < order(b); });
    for (const Candidate &candidate : candidates) {
        if (room.full())
            break;
        const bool isNext = candidate.row == next;
        // Every candidate but the next must leave the reservation free. Once the next row starts,
        // the reservation is dropped.
        if (!room.fits(candidate.cost + (isNext ? 0 : reserved)))
            continue;
        if (isNext)
            reserved = 0;
        room.start(candidate);
    }
}

} // namespace Lookahead
