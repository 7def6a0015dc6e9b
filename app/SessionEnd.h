#pragma once
// The end of the session as the program sees it: SIGTERM (logout, kill), SIGHUP (the terminal
// went), SIGINT (Ctrl+C) and the session manager's request to save. The signal handler writes the
// signal's number to a pipe, the only thing it may safely do; a thread of its own, started with
// the object, reads the pipe and hands the signal to the event loop, which closes the program as
// Quit does. When the event loop has not taken the signal up within kLoopBound (the window's
// thread is stuck), or the program has still not ended by kEndBound, that thread ends the program
// at once: the steps given to setEndAtOnce, then _exit, so the program ends within 2 s of a
// signal whatever its window's thread does.
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

class SessionEnd : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLoopBound{1000};
    static constexpr std::chrono::milliseconds kEndBound{1700};

    // Catches the signals for the lifetime of the object; there is one at a time.
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

    // What ending at once does before _exit, on whichever thread ends the program: what must not
    // be left behind (renderers, temporary names, the start lock), touching nothing that only the
    // window's thread may touch. Until steps are given, a signal only reaches the event loop.
    void setEndAtOnce(std::function<void()> steps);
    // Runs those steps, once whichever thread comes first, and ends the process with `status`.
    // A step that hangs cannot hold the end: the process is killed half a second later.
    [[noreturn]] void endAtOnce(int status);

signals:
    void requested();

private:
    void watch();
    void takeUp();
    bool endsAtOnce() const;

    int pipe_[2] = {-1, -1};
    std::atomic_bool takenUp_ = false;   // the event loop took the signal up
    mutable std::mutex stepsMutex_;
    std::function<void()> steps_;
    std::mutex ending_;                  // held by the thread that ends the program, for good
    std::thread watcher_;
};
