#include "ui/controls/InputHold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace {

enum class Kind {
    Other,    // passes
    Offer,    // a press offered as a shortcut before it is delivered
    Key,      // held and delivered as a copy
    Pointer,  // held and delivered as it came
};

Kind kindOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::ShortcutOverride:
        return Kind::Offer;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return Kind::Key;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
        return Kind::Pointer;
    default:
        return Kind::Other;
    }
}

std::unique_ptr<QEvent> keyCopy(const QKeyEvent &key)
{
    return std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                                       key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count(), key.device());
}

} // namespace

InputHold::InputHold(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

InputHold::Walk::Walk(InputHold &hold)
    : hold_(&hold)
{
    hold.begin();
}

InputHold::Walk::~Walk()
{
    if (hold_)
        hold_->end();
}

void InputHold::begin() { ++walks_; }

void InputHold::end()
{
    // Delivered from the event loop, not from within the walk's end: what the first held event
    // starts runs on its own. Input that comes meanwhile is held behind the rest.
    if (--walks_ == 0 && !held_.empty())
        QMetaObject::invokeMethod(this, &InputHold::deliverHeld, Qt::QueuedConnection);
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Input reaches a window (QWindow) first; the window hands it on to its widgets.
    if (!holding() || delivering_ || !watched->isWindowType())
        return false;
    switch (kindOf(event->type())) {
    case Kind::Other:
        return false;
    case Kind::Offer:
        // Taken as overridden, the press comes to the window and is held; its copy is offered as
        // a shortcut when it is delivered.
        event->accept();
        return true;
    case Kind::Key:
        held_.push_back({watched, keyCopy(*static_cast<QKeyEvent *>(event))});
        return true;
    case Kind::Pointer:
        held_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
    return false;
}

void InputHold::deliverHeld()
{
    const QScopedValueRollback delivering(delivering_, true);
    // A held event that starts another walk holds the rest again until that one ends.
    while (walks_ == 0 && !held_.empty()) {
        const Held next = std::move(held_.front());
        held_.pop_front();
        if (next.window)
            deliver(next.window, *next.event);
    }
}

void InputHold::deliver(QObject *window, QEvent &event)
{
    // A clone keeps the event's spontaneity, which only a direct call of notify passes on (a click
    // gives focus only when it comes from the window system); sendEvent marks it as the program's.
    if (event.spontaneous())
        QCoreApplication::instance()->notify(window, &event);
    else
        QCoreApplication::sendEvent(window, &event);
}
