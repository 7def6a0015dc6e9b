#include "app/HandOver.h"

#include "app/Endpoint.h"
#include "app/HandOverClient.h"
#include "app/HandOverFrame.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

HandOver failed(const QString &why)
{
    HandOver result;
    result.message = QStringLiteral("LumenCrafter 2: ") + why;
    return result;
}

HandOver noAnswer(std::chrono::milliseconds wait)
{
    return failed(QStringLiteral("the running program did not answer within %1 s; the files were not handed over")
                      .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
}

QStringList absolute(const QStringList &documents)
{
    QStringList paths;
    paths.reserve(documents.size());
    for (const QString &document : documents)
        paths.append(QFileInfo(document).absoluteFilePath());
    return paths;
}

} // namespace

HandOver HandOver::offer(const QString &preferencesFolder, const QStringList &documents,
                         std::chrono::milliseconds answerWait)
{
    const QDeadlineTimer deadline(answerWait);
    const Endpoint endpoint = Endpoint::locate(preferencesFolder);
    if (endpoint.path.isEmpty())
        return failed(QStringLiteral("no private folder for the running program's socket (%1); not started")
                          .arg(endpoint.problem));

    // Simultaneous starts take turns, so that exactly one of them becomes the program.
    auto lock = std::make_unique<QLockFile>(endpoint.lockPath());
    if (!lock->tryLock(int(qMax<qint64>(deadline.remainingTime(), 0)))) {
        if (lock->error() == QLockFile::LockFailedError)
            return noAnswer(answerWait); // another start holds it and does not come to listen
        return failed(QStringLiteral("cannot lock %1; not started").arg(endpoint.lockPath()));
    }

    HandOverClient client;
    switch (client.connect(endpoint.path, deadline)) {
    case HandOverClient::Connection::NobodyListens: {
        HandOver result;
        result.outcome = Outcome::RunProgram;
        result.endpoint = endpoint.path;
        result.startLock = std::move(lock);
        return result;
    }
    case HandOverClient::Connection::NoAnswer:
        return noAnswer(answerWait);
    case HandOverClient::Connection::ForeignProgram:
        return failed(QStringLiteral("the program listening at %1 runs as another user; not started").arg(endpoint.path));
    case HandOverClient::Connection::Failed:
        return failed(QStringLiteral("cannot reach %1: %2; not started").arg(endpoint.path, client.error()));
    case HandOverClient::Connection::Connected:
        break;
    }
    lock.reset(); // a program listens: other starts need not wait for this one

    const std::optional<QByteArray> message = HandOverFrame::encode(absolute(documents));
    if (!message)
        return failed(QStringLiteral("too many files to hand over to the running program at once; nothing was handed over"));
    if (!client.deliver(*message, deadline))
        return noAnswer(answerWait);
    HandOver result;
    result.outcome = Outcome::Taken;
    return result;
}
