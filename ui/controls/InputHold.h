#pragma once
// The user's input to the program's windows, held while a walk over a list's selection runs and
// delivered once it ends, in the order it came, so that the next command acts on the list as the
// walk left it. The walk's turns still run everything else: jobs, timers, painting, the closing of
// a window. Only what reaches a window as input waits: keys, mouse, wheel, touch, tablet and
// context-menu events.
//
// Held keys are delivered as the copies the accessibility bridge delivers of the keys it takes:
// to the same window, not spontaneous, without a time stamp. So they are offered as shortcuts in
// their turn, and the held-key guard, which counts a key a window kept to itself as taken, judges
// each copy as the key it copies. Every other event is delivered as it came, spontaneous or not,
// so that a click still gives focus. An event whose window has gone is dropped.
//
// The hold watches the application's events from its start: a filter installed later (the
// accessibility bridge's) sees a key before it, as it does without a walk.
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class QEvent;

class InputHold : public QObject {
    Q_OBJECT
public:
    explicit InputHold(QObject *parent = nullptr);
    ~InputHold() override;

    // Holds input for as long as it lives; walks may overlap. The hold may go first (the program
    // ends during a walk).
    class Walk {
    public:
        explicit Walk(InputHold &hold);
        ~Walk();
        Walk(const Walk &) = delete;
        Walk &operator=(const Walk &) = delete;

    private:
        QPointer<InputHold> hold_;
    };

    [[nodiscard]] Walk walk() { return Walk(*this); }

    // Input is being held: a walk runs, or what came during one is still to be delivered.
    bool holding() const { return walks_ > 0 || !held_.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> window;
        std::unique_ptr<QEvent> event;
    };

    void begin();
    void end();
    void deliverHeld();
    static void deliver(QObject *window, QEvent &event);

    std::deque<Held> held_; // oldest first
    int walks_ = 0;
    bool delivering_ = false; // what a held event sets off (a window it opens included) passes
};
