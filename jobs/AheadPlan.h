#pragma once
// Which later pictures of a batch are made ahead of their turn, in which order, and the room kept
// for the picture that will be made at its turn. Free of threads and files, so that its rules
// can be tested alone.
#include <QtGlobal>

#include <functional>
#include <vector>

namespace Lookahead {

// The first row whose work made ahead is kept: the row whose turn has come keeps its work until
// it has taken it.
int firstKept(int turn, bool taken);

// A later row that may be made ahead, with its picture's estimated working set.
struct Candidate {
    int row = 0;
    qint64 cost = 0;
};

// What the plan needs of the queue and the budget; `start` changes what the others answer.
struct Room {
    std::function<bool()> full;            // no more work may start
    std::function<bool(qint64)> fits;      // work of this estimate fits beside everything held
    std::function<void(const Candidate &)> start;
};

// Starts the work of `candidates` (in row order: the rows from firstKept on that the queue does
// not hold yet and that are made ahead) as the room allows. `turn` is the row whose turn has come
// and `current` the estimate of its work while that runs.
//  - The first candidate is made at its turn whatever is held by then, in the place of the
//    current picture: room is kept for what it needs beyond that. It is never started ahead when
//    its turn has come: it starts then.
//  - Large pictures go first: a picture starts two rows earlier for every MiB it takes, so that
//    it is made beside the many small ones instead of after them.
//  - A picture that does not fit is passed over: a smaller one may still fit.
void plan(std::vector<Candidate> candidates, int turn, qint64 current, const Room &room);

} // namespace Lookahead
