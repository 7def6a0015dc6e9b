#pragma once
// The window that was active when a command opened About or Preferences, activated again when
// they close. Closing a window leaves the next active window to the window manager, which may
// pick the options palette shown again at that moment, or nothing at all.
#include <QPointer>
#include <QWidget>

class ReturnFocus {
public:
    // Keeps `active`: the first window given that is not `self` (the command chosen again while
    // the window is open finds that window itself active).
    void keep(QWidget *active, const QWidget &self)
    {
        if (!window_ && active && active != &self)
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
