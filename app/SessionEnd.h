#pragma once
// The end of the session as the program sees it: SIGTERM (logout, kill), SIGHUP (the terminal
// went), SIGINT (Ctrl+C) and the session manager's request to save. Signals reach the event loop
// through a pipe that the handler writes one byte to, the only thing it may safely do.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // Catches the signals for the lifetime of the object; there is one at a time.
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

signals:
    void requested();

private:
    void drain();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};
