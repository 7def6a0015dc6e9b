#include "ui/controls/PopupMenuAccessible.h"

#include "ui/controls/PopupMenu.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <algorithm>

namespace {

class PopupMenuAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PopupMenuAccessible(PopupMenu *popup)
        : QAccessibleWidget(popup, QAccessible::ComboBox)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The name as for any widget; the value is the chosen row's caption.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return popup()->Text();
        return QAccessibleWidget::text(t);
    }

    // One child: the list of rows that opens.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(popup()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == popup()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Opening and closing the list, as a click does.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (popup()->view()->isVisible())
            popup()->hidePopup();
        else
            popup()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The chosen row's caption also as read-only text: where screen readers look for the value
    // of a pop-up whose list has not been opened yet.
    QString text(int start, int end) const override
    {
        const QString chosen = popup()->Text();
        if (end < 0 || end > chosen.size())
            end = int(chosen.size());
        return chosen.mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return int(popup()->Text().size()); }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    PopupMenu *popup() const { return static_cast<PopupMenu *>(widget()); }
};

QAccessibleInterface *popupMenuInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String(PopupMenu::staticMetaObject.className()))
        return nullptr;
    // Qt's cache of interfaces owns what a factory makes.
    return new PopupMenuAccessible(static_cast<PopupMenu *>(object));
}

} // namespace

void installPopupMenuAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(popupMenuInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
