#include "ui/controls/ControlsAccessible.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/LinkText.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr char kWindowRole[] = "accessibleWindowRole";

// A control whose press action runs what its click runs (Control::click()). The click runs once
// the request has returned: the answer to the screen reader goes out when doAction returns, and
// a click may open a prompt whose own event loop would hold that answer back until the prompt
// closes, leaving the screen reader waiting and unable to read the prompt.
template <class Control>
class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(Control *control, QAccessible::Role role)
        : QAccessibleWidget(control, role)
    {
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        auto *control = static_cast<Control *>(widget());
        if (!control->isEnabled())
            return;
        // Dropped with the control when it goes first.
        QMetaObject::invokeMethod(
            control,
            [control] {
                if (control->isEnabled())
                    control->click();
            },
            Qt::QueuedConnection);
    }
};

// A link is named by the address it shows, unless it has a name of its own.
class LinkAccessible : public PressableAccessible<LinkText> {
public:
    explicit LinkAccessible(LinkText *link)
        : PressableAccessible(link, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<LinkText *>(widget())->text();
        return PressableAccessible::text(t);
    }
};

template <class Control>
bool is(const QString &className)
{
    return className == QLatin1String(Control::staticMetaObject.className());
}

// Qt's cache of interfaces owns what a factory makes.
QAccessibleInterface *controlsInterface(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (is<ImageWell>(className))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (is<ColorSwatch>(className))
        return new PressableAccessible<ColorSwatch>(static_cast<ColorSwatch *>(widget), QAccessible::Button);
    if (is<LinkText>(className))
        return new LinkAccessible(static_cast<LinkText *>(widget));
    // A window with a role is asked for first under its own class name.
    if (className == QLatin1String(object->metaObject()->className())) {
        if (const QVariant role = object->property(kWindowRole); role.isValid())
            return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    }
    return nullptr;
}

} // namespace

void installControlsAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlsInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleWindowRole(QWidget &window, QAccessible::Role role)
{
    installControlsAccessible();
    window.setProperty(kWindowRole, int(role));
}
