#include "app/HandOver.h"

#include "app/Endpoint.h"
#include "app/HandOverClient.h"
#include "app/HandOverFrame.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// How long a start lets a program that is starting or quitting go on before it looks again.
constexpr std::chrono::milliseconds LookAgain{20};

HandOver failed(const QString &why)
{
    HandOver result;
    result.message = QStringLiteral("LumenCrafter 2: ") + why;
    return result;
}

qint64 seconds(std::chrono::milliseconds wait) { return std::chrono::duration_cast<std::chrono::seconds>(wait).count(); }

HandOver noAnswer(std::chrono::milliseconds wait)
{
    return failed(QStringLiteral("the running program did not answer within %1 s; the files were not handed over")
                      .arg(seconds(wait)));
}

HandOver neitherTookNorEnded(const QString &lock, std::chrono::milliseconds wait)
{
    return failed(QStringLiteral("the program that is starting or quitting (start lock %1) neither took the files nor "
                                 "ended within %2 s; they were not handed over")
                      .arg(lock)
                      .arg(seconds(wait)));
}

HandOver withOutcome(HandOver::Outcome outcome)
{
    HandOver result;
    result.outcome = outcome;
    return result;
}

// Root may not use the preferences folder the user names for its socket: this start becomes the
// program without listening or a start lock, and says so.
HandOver alone(const QString &why)
{
    std::fprintf(stderr, "LumenCrafter 2: %s; this run takes no hand-over\n", qPrintable(why));
    std::fflush(stderr);
    HandOver result = withOutcome(HandOver::Outcome::RunProgram);
    result.startLock.emplace(QString());
    return result;
}

QStringList absolute(const QStringList &documents)
{
    QStringList paths;
    paths.reserve(documents.size());
    for (const QString &document : documents)
        paths.append(QFileInfo(document).absoluteFilePath());
    return paths;
}

// Lets a program that is starting or quitting go on for a moment; false once the deadline has come.
bool pause(const QDeadlineTimer &deadline)
{
    if (deadline.hasExpired())
        return false;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(LookAgain, deadline.remainingTimeAsDuration()));
    return true;
}

} // namespace

HandOver HandOver::offer(const QString &preferencesFolder, const QStringList &documents,
                         std::chrono::milliseconds answerWait)
{
    const QDeadlineTimer deadline(answerWait);
    const Endpoint endpoint = Endpoint::locate(preferencesFolder);
    if (endpoint.refused)
        return alone(endpoint.problem);
    if (endpoint.path.isEmpty())
        return failed(QStringLiteral("no private folder for the running program's socket (%1); not started")
                          .arg(endpoint.problem));

    HandOverLock lock(endpoint.lockPath());
    bool closedBefore = false;
    for (;;) {
        if (lock.tryTake() == HandOverLock::Attempt::Failed)
            return failed(QStringLiteral("cannot lock %1: %2; not started").arg(lock.path(), lock.error()));
        HandOverClient client;
        switch (client.connect(endpoint.path, deadline)) {
        case HandOverClient::Connection::NobodyListens:
            if (lock.taken()) {
                HandOver result = withOutcome(Outcome::RunProgram);
                result.endpoint = endpoint.path;
                result.startLock = std::move(lock);
                return result;
            }
            // The holder of the lock is on its way to listen, or quitting: it listens or ends soon.
            if (!pause(deadline))
                return neitherTookNorEnded(lock.path(), answerWait);
            continue;
        case HandOverClient::Connection::NoAnswer:
            return noAnswer(answerWait);
        case HandOverClient::Connection::ForeignProgram:
            return failed(QStringLiteral("the program listening at %1 runs as another user; not started").arg(endpoint.path));
        case HandOverClient::Connection::Failed:
            return failed(QStringLiteral("cannot reach %1: %2; not started").arg(endpoint.path, client.error()));
        case HandOverClient::Connection::Connected:
            break;
        }

        const std::optional<QByteArray> message = HandOverFrame::encode(absolute(documents));
        if (!message)
            return failed(QStringLiteral("too many files to hand over to the running program at once; nothing was handed over"));
        switch (client.deliver(*message, deadline)) {
        case HandOverClient::Delivery::Taken:
            return withOutcome(Outcome::Taken);
        case HandOverClient::Delivery::NoAnswer:
            return noAnswer(answerWait);
        case HandOverClient::Delivery::Closed:
            // A program that quits closes the connections it has not answered, having taken
            // nothing from them: this start looks again, and finds it ending or gone. One that
            // closes the next connection too refuses what it is sent.
            if (closedBefore)
                return failed(QStringLiteral("the running program closed the connection without taking the files; "
                                             "they were not handed over"));
            closedBefore = true;
            continue;
        }
    }
}
