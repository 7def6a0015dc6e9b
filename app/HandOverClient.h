#pragma once
// The sending end of a hand-over: a plain local socket with `poll`, usable before any Qt
// application object exists and without a display. Signals keep their usual effect: Ctrl+C or
// SIGTERM ends the start at once, whatever it waits for.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class HandOverClient {
public:
    enum class Connection {
        Connected,      // to a program that runs as this user
        NobodyListens,  // no socket there, or one that a program left behind when it ended
        NoAnswer,       // a program is there but took no connection before the deadline
        ForeignProgram, // the program there runs as another user: the connection is closed
        Failed,         // the socket could not be reached for another reason (see error())
    };

    HandOverClient() = default;
    HandOverClient(const HandOverClient &) = delete;
    HandOverClient &operator=(const HandOverClient &) = delete;
    ~HandOverClient();

    enum class Delivery {
        Taken,    // the running program answered that it has the paths
        Closed,   // it closed the connection without that answer: it took none of them
        NoAnswer, // the deadline came first
    };

    Connection connect(const QString &path, QDeadlineTimer deadline);
    // Once connected: sends `message` (made by HandOverFrame) and waits for the answer.
    Delivery deliver(const QByteArray &message, QDeadlineTimer deadline);

    QString error() const { return error_; }

private:
    int socket_ = -1;
    QString error_;
};
