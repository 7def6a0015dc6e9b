#pragma once
// One program per user and preferences folder: the running program's end of the hand-over. It
// listens on the local socket that HandOver found free; each later start's connection must
// come from the same user and bring its whole message before a deadline, or it is dropped. The
// paths are taken, and answered, only while their sender is still there to hear the answer. At
// Quit it closes first, so that no start hands files to a program that is ending.
#include "platform/PrivateFolder.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalSocket;
namespace HandOverFrame {
class Reader;
}

class SingleProgram : public QObject {
    Q_OBJECT
public:
    // How long a later start has to send its whole message once its connection is taken.
    static constexpr std::chrono::milliseconds ReadWait{10000};

    explicit SingleProgram(QObject *parent = nullptr);

    // Listens at `endpoint`, a socket in a private folder (PrivateFolder), in place of a socket that
    // a program left behind when it ended. An empty `endpoint` listens nowhere (a run without
    // hand-over).
    bool listen(const QString &endpoint);
    // Stops listening, removing the socket, and closes every connection not answered yet, which
    // then hands over nothing: later starts wait for this program to end and become the program.
    void close();
    QString errorString() const { return error_; }

signals:
    // Files and folders that a later start handed over, in the order given.
    void documentsReceived(const QStringList &documents);

private:
    void accept();
    void receive(QLocalSocket &socket, HandOverFrame::Reader &message);

    PrivateFolder folder_; // held while listening: the socket's address leads through it
    QLocalServer server_;
    QString error_;
};
