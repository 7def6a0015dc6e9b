#pragma once
// The window that was active when a command opened a window or a prompt, activated again when
// that one closes. Closing a window leaves the next active window to the window manager, which
// may pick another one (openbox skips the options palette, a utility window transient for the
// main window), the palette shown again at that moment, or nothing at all.
#include <QApplication>
#include <QPointer>
#include <QWidget>

class ReturnFocus {
public:
    // Keeps `active`: the first window given that is not `self` (the command chosen again while
    // the window is open finds that window itself active).
    void keep(QWidget *active, const QWidget *self = nullptr)
    {
        if (!window_ && active && active != self)
            window_ = active;
    }

    // Activates the kept window when it is still there and shown, otherwise `fallback`.
    void activate(QWidget *fallback) const
    {
        QWidget *target = window_ && window_->isVisible() ? window_.data() : fallback;
        if (target)
            target->activateWindow();
    }

private:
    QPointer<QWidget> window_;
};

// For the length of a modal prompt: the window active when it opens is activated again when it
// closes.
class ReturnFocusAfterPrompt {
public:
    ReturnFocusAfterPrompt() { focus_.keep(QApplication::activeWindow()); }
    ~ReturnFocusAfterPrompt() { focus_.activate(nullptr); }
    ReturnFocusAfterPrompt(const ReturnFocusAfterPrompt &) = delete;
    ReturnFocusAfterPrompt &operator=(const ReturnFocusAfterPrompt &) = delete;

private:
    ReturnFocus focus_;
};
