// The one memory budget of every batch: everything held at once stays within it, a picture at its
// turn waits for room (alone when it needs more than the whole budget), work called off counts
// until its step ends, and the budget's end leaves no temporary file its work made.
#include "jobs/Budget.h"

#include "TemporaryFiles.h"
#include "platform/ReplaceFile.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

using Lookahead::Budget;
using Lookahead::Handle;
using Lookahead::Prepared;

namespace {

// Work that runs until the test opens its gate, or until it is called off; it tells which work
// has started, and what the work running at once estimated together at each start.
class Gates {
public:
    Lookahead::Work work(int id, qint64 cost, std::function<Prepared()> make = [] { return Prepared(); })
    {
        return [this, id, cost, make](const std::atomic_bool &stop) {
            std::unique_lock lock(mutex_);
            running_ += cost;
            startedAtOnce_.push_back({cost, running_});
            started_.insert(id);
            lock.unlock();
            Prepared made = make();
            lock.lock();
            while (!open_.contains(id) && !stop)
                changed_.wait_for(lock, std::chrono::milliseconds(5));
            running_ -= cost;
            return made;
        };
    }
    void open(int id)
    {
        const std::lock_guard lock(mutex_);
        open_.insert(id);
        changed_.notify_all();
    }
    bool started(int id) const
    {
        const std::lock_guard lock(mutex_);
        return started_.contains(id);
    }
    // Each start's own estimate and the estimates of all the work running with it.
    std::vector<std::pair<qint64, qint64>> startedAtOnce() const
    {
        const std::lock_guard lock(mutex_);
        return startedAtOnce_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<int> open_;
    std::set<int> started_;
    qint64 running_ = 0;
    std::vector<std::pair<qint64, qint64>> startedAtOnce_;
};

bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 30'000); }

class BudgetTest : public TempHome {
protected:
    Gates gates;
};

TEST_F(BudgetTest, APictureAtItsTurnWaitsForRoomAndNothingIsMadeAheadMeanwhile)
{
    Budget budget(100, 4);
    const Handle ahead = budget.startAhead(gates.work(1, 60), 60);
    EXPECT_EQ(budget.held(), 60);
    EXPECT_TRUE(budget.fits(40));
    EXPECT_FALSE(budget.fits(41));

    const Handle turn = budget.atTurn(gates.work(2, 50), 50);
    EXPECT_EQ(budget.held(), 60); // 60 + 50 would pass the bound: it waits
    EXPECT_FALSE(budget.fits(1)); // the room that comes free is its own
    EXPECT_FALSE(turn->isFinished());

    gates.open(1);
    ASSERT_TRUE(waitFor([&] { return gates.started(2); }));
    EXPECT_EQ(budget.held(), 50);
    EXPECT_TRUE(budget.fits(50));
    gates.open(2);
    ASSERT_TRUE(waitFor([&] { return turn->isFinished(); }));
    EXPECT_EQ(budget.held(), 0);
}

TEST_F(BudgetTest, APictureLargerThanTheWholeBudgetRunsAloneWithNothingBesideIt)
{
    Budget budget(100, 4);
    budget.startAhead(gates.work(1, 30), 30);
    const Handle large = budget.atTurn(gates.work(2, 150), 150);
    EXPECT_EQ(budget.held(), 30); // it waits until nothing runs

    gates.open(1);
    ASSERT_TRUE(waitFor([&] { return gates.started(2); }));
    EXPECT_EQ(budget.held(), 150);
    EXPECT_FALSE(budget.fits(1));
    const Handle small = budget.atTurn(gates.work(3, 10), 10);
    EXPECT_EQ(budget.held(), 150); // another job's picture waits too

    gates.open(2);
    ASSERT_TRUE(waitFor([&] { return gates.started(3); }));
    EXPECT_EQ(budget.held(), 10);
    gates.open(3);
    ASSERT_TRUE(waitFor([&] { return small->isFinished(); }));
    // The large picture ran with nothing beside it.
    for (const auto &[cost, atOnce] : gates.startedAtOnce()) {
        if (cost == 150) {
            EXPECT_EQ(atOnce, 150);
        }
    }
}

TEST_F(BudgetTest, PicturesAtTheirTurnStartInTheOrderTheyCame)
{
    Budget budget(100, 4);
    budget.startAhead(gates.work(1, 60), 60);
    budget.atTurn(gates.work(2, 50), 50);
    budget.atTurn(gates.work(3, 10), 10); // would fit now, but the earlier one goes first
    EXPECT_EQ(budget.held(), 60);
    gates.open(1);
    ASSERT_TRUE(waitFor([&] { return gates.started(2) && gates.started(3); }));
    EXPECT_EQ(budget.held(), 60);
    gates.open(2);
    gates.open(3);
}

TEST_F(BudgetTest, WorkCalledOffCountsUntilItsStepEndsAndGivesNothing)
{
    Budget budget(100, 4);
    const Handle piece = budget.startAhead(gates.work(1, 60), 60);
    ASSERT_TRUE(waitFor([&] { return gates.started(1); }));
    EXPECT_EQ(budget.ahead(), 1);
    piece->callOff();
    EXPECT_EQ(budget.ahead(), 0);
    EXPECT_EQ(budget.held(), 60); // its memory is still in use
    EXPECT_FALSE(budget.fits(50));
    ASSERT_TRUE(waitFor([&] { return piece->isFinished(); })); // it ends at its next step
    EXPECT_EQ(budget.held(), 0);
    EXPECT_FALSE(piece->take().made);
}

// As an error of the pipeline reaches the application's handling through the job, so does one
// raised on a worker of the budget.
TEST_F(BudgetTest, AnErrorOfTheWorkIsRaisedInTheJobThatTakesIt)
{
    Budget budget(100, 4);
    const Handle piece = budget.atTurn([](const std::atomic_bool &) -> Prepared { throw std::runtime_error("broken"); }, 10);
    ASSERT_TRUE(waitFor([&] { return piece->isFinished(); }));
    EXPECT_THROW(piece->take(), std::runtime_error);
    EXPECT_EQ(budget.held(), 0);
}

TEST_F(BudgetTest, WorkMadeAheadWaitsForAFreeThread)
{
    Budget budget(1000, 2);
    budget.startAhead(gates.work(1, 10), 10);
    EXPECT_FALSE(budget.busy());
    budget.startAhead(gates.work(2, 10), 10);
    EXPECT_TRUE(budget.busy());
    EXPECT_FALSE(budget.fits(1));
    gates.open(1);
    ASSERT_TRUE(waitFor([&] { return !budget.busy(); }));
    EXPECT_TRUE(budget.fits(1));
    gates.open(2);
}

// A PDF page made ahead waits for its renderer most of its time: pages run ahead on half as many
// threads again as pictures, which keep a processor busy each.
TEST_F(BudgetTest, PagesMadeAheadRunOnMoreThreadsThanPictures)
{
    Budget budget(1000, 2);
    EXPECT_EQ(budget.threads(Budget::Kind::Picture), 2);
    EXPECT_EQ(budget.threads(Budget::Kind::Page), 3);
    budget.startAhead(gates.work(1, 10), 10);
    budget.startAhead(gates.work(2, 10), 10);
    EXPECT_TRUE(budget.busy());
    EXPECT_FALSE(budget.fits(1));
    EXPECT_TRUE(budget.fits(1, Budget::Kind::Page));
    budget.startAhead(gates.work(3, 10), 10);
    EXPECT_TRUE(waitFor([&] { return gates.started(3); })); // on a thread of its own, beside the others
    EXPECT_TRUE(budget.busy(Budget::Kind::Page));
    EXPECT_FALSE(budget.fits(1, Budget::Kind::Page));
    for (int id : {1, 2, 3})
        gates.open(id);
}

TEST_F(BudgetTest, ListenersHearOfFinishedWorkWhileTheirGuardLives)
{
    Budget budget(100, 4);
    auto guard = std::make_shared<int>();
    const auto witness = std::make_shared<int>();
    int heard = 0;
    int witnessed = 0;
    budget.whenFinished(guard, [&heard] { ++heard; });
    budget.whenFinished(witness, [&witnessed] { ++witnessed; });
    budget.startAhead(gates.work(1, 10), 10);
    gates.open(1);
    ASSERT_TRUE(waitFor([&] { return witnessed == 1; }));
    EXPECT_EQ(heard, 1);
    guard.reset();
    budget.startAhead(gates.work(2, 10), 10);
    gates.open(2);
    ASSERT_TRUE(waitFor([&] { return witnessed == 2; }));
    EXPECT_EQ(heard, 1);
}

// Several jobs at once, each making its pictures at their turn and filling the budget ahead as it
// allows, with pictures of every size: whatever runs at once never passes the bound, but for a
// picture larger than the whole budget, which runs alone.
TEST_F(BudgetTest, EverythingHeldAtOnceStaysWithinTheBudget)
{
    constexpr qint64 bound = 100;
    Budget budget(bound, 4);
    QRandomGenerator random(19);
    struct Job {
        std::vector<qint64> costs;       // the job's pictures' estimates, in row order
        std::map<size_t, Handle> ahead;  // made ahead, by the picture's place in `costs`
        Handle turn;                     // the picture at its turn
        size_t done = 0;                 // pictures made
    };
    std::vector<Job> jobs(3);
    for (Job &job : jobs) {
        for (int picture = 0; picture < 25; ++picture)
            job.costs.push_back(picture == 12 ? 140 : qint64(random.bounded(5, 61)));
    }
    // Quick work that takes a little while, so that pieces overlap in many ways.
    int pieces = 0;
    const auto work = [this, &pieces](qint64 cost, quint32 spin) {
        const std::function<Prepared()> make = [spin] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin);
            while (std::chrono::steady_clock::now() < until) {
            }
            return Prepared();
        };
        gates.open(++pieces);
        return gates.work(pieces, cost, make);
    };
    const auto fillAhead = [&](Job &job) {
        for (size_t next = job.done + 1; next < job.costs.size() && next <= job.done + 4; ++next) {
            if (job.ahead.contains(next) || !budget.fits(job.costs[next]))
                continue;
            job.ahead[next] = budget.startAhead(work(job.costs[next], random.bounded(500u)), job.costs[next]);
        }
    };
    const auto allDone = [&] {
        return std::all_of(jobs.begin(), jobs.end(), [](const Job &job) { return job.done == job.costs.size(); });
    };
    while (!allDone()) {
        for (Job &job : jobs) {
            if (job.done == job.costs.size())
                continue;
            if (!job.turn) {
                if (const auto found = job.ahead.find(job.done); found != job.ahead.end()) {
                    job.turn = found->second;
                    budget.claim(job.turn);
                    job.ahead.erase(found);
                } else {
                    job.turn = budget.atTurn(work(job.costs[job.done], random.bounded(500u)), job.costs[job.done]);
                }
            }
            fillAhead(job);
        }
        ASSERT_TRUE(waitFor([&] {
            return std::any_of(jobs.begin(), jobs.end(), [](const Job &job) { return job.turn && job.turn->isFinished(); });
        }));
        for (Job &job : jobs) {
            if (job.turn && job.turn->isFinished()) {
                job.turn->take();
                job.turn.reset();
                ++job.done;
            }
        }
        EXPECT_LE(budget.held(), 140);
    }
    const auto starts = gates.startedAtOnce();
    EXPECT_EQ(starts.size(), 75u); // nothing was made twice or left out
    for (const auto &[cost, atOnce] : starts) {
        if (cost > bound) {
            EXPECT_EQ(atOnce, cost);
        } else {
            EXPECT_LE(atOnce, bound);
        }
    }
    EXPECT_LE(budget.peak(), 140);
}

// A job that waits on its pieces when the program ends never resumes: the budget's end drops what
// every piece made and removes its temporary file, whether the piece finished, still ran, or
// waited for its turn, and whoever still holds it.
TEST_F(BudgetTest, TheBudgetsEndLeavesNoTemporaryFileItsWorkMade)
{
    const QString folder = path("out");
    QDir().mkpath(folder);
    std::mutex mutex;
    std::vector<std::weak_ptr<ReplaceFile::Staged>> made;
    const auto staging = [&] {
        Prepared prepared;
        auto staged = std::make_shared<ReplaceFile::Staged>(folder);
        staged->append("picture", 7);
        staged->finish();
        prepared.made = true;
        prepared.encoded.staged = staged;
        const std::lock_guard lock(mutex);
        made.push_back(staged);
        return prepared;
    };
    auto budget = std::make_unique<Budget>(100, 4);
    const Handle finishedAhead = budget->startAhead(gates.work(1, 10, staging), 10);
    const Handle running = budget->startAhead(gates.work(2, 10, staging), 10); // its gate stays shut
    const Handle finishedAtTurn = budget->atTurn(gates.work(3, 10, staging), 10);
    const Handle large = budget->atTurn(gates.work(4, 150, staging), 150); // never runs
    gates.open(1);
    gates.open(3);
    ASSERT_TRUE(waitFor([&] { return finishedAhead->isFinished() && finishedAtTurn->isFinished() && gates.started(2); }));
    ASSERT_EQ(temporaryFiles(folder).size(), 3);

    budget.reset();
    EXPECT_TRUE(temporaryFiles(folder).isEmpty()) << temporaryFiles(folder).join(", ").toStdString();
    for (const auto &staged : made)
        EXPECT_TRUE(staged.expired());
    for (const Handle &piece : {finishedAhead, running, finishedAtTurn, large}) {
        EXPECT_TRUE(piece->finished().isFinished()); // nobody waits for ever
        EXPECT_FALSE(piece->take().made);
    }
    EXPECT_FALSE(gates.started(4));
}

} // namespace

// Under a low descriptor limit the budget's pools take the room there is, the pictures at their
// turn first; a pool that found none is capped to none, and the PNG bands, whose pool may be one
// of them, are deflated in place rather than on a thread Qt would start later, once the
// descriptors have run out (its event loop's wakeup descriptor would abort the program). Whatever
// the room, every band given to bands() runs on a thread started with the budget.
TEST(BudgetLimitsTest, BandsGoOnlyToThreadsThatStartedWithTheBudget)
{
    constexpr int kBands = 8;
    for (const rlim_t room : {4, 6, 8, 16, 20, 26, 40}) {
        SCOPED_TRACE(room);
        const pid_t child = ChildProcess::start([&] {
            rlim_t open = 0;
            for (int fd = 0; fd < 4096; ++fd)
                open += fcntl(fd, F_GETFD) != -1;
            const rlimit to{open + room, open + room};
            setrlimit(RLIMIT_NOFILE, &to);
            Budget budget(qint64(1) << 30, kBands);
            while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
            } // every descriptor in use from here on
            QThreadPool *bands = budget.bands();
            if (!bands)
                return 1;
            if (bands->maxThreadCount() <= 0)
                return 2; // a pool of none would have Qt start a thread now
            std::atomic_int ran = 0;
            for (int band = 0; band < kBands; ++band)
                bands->start([&ran] { ++ran; });
            bands->waitForDone(10'000);
            return ran == kBands ? 0 : 3;
        });
        ASSERT_GT(child, 0);
        const std::optional<int> status = ChildProcess::endOf(child);
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_TRUE(WEXITSTATUS(*status) <= 1) << "status " << WEXITSTATUS(*status);
        if (room >= 40)
            EXPECT_EQ(WEXITSTATUS(*status), 0); // room for the bands' threads too
    }
}
