// The options window's frame: creation and opening, its own events, the preset buttons and the
// helpers that every page's handlers share.
#include "ui/options/WindowOptions.h"

#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/ScreenFit.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"
#include "ui/controls/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace K = PreferenceKeys;

WindowOptions *WindowOptions::create(QPointer<WindowOptions> &instance, Hub &hub)
{
    instance = new WindowOptions(hub);
    instance->open();
    return instance;
}

WindowOptions::WindowOptions(Hub &hub, QWidget *parent)
    : QWidget(parent)
    , hub_(hub)
{
    setObjectName(QStringLiteral("WindowOptions"));
    setAttribute(Qt::WA_DeleteOnClose); // closing ends this instance; the accessor makes a new one
    // Appearing does not activate the palette (a window manager would when it maps it): the
    // commands that show it for the user activate it, the windows that give it back do not.
    // Set before the window exists: the window system reads it when the window is made.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleWindowRole(*this, QAccessible::Window);
    // Ctrl+W is watched before any control sees it: a pop-up's type-ahead would take it.
    qApp->installEventFilter(this);
    Layout();
    CreateControls();
}

WindowOptions::~WindowOptions() = default;

void WindowOptions::open()
{
    if (opened_)
        return;
    opened_ = true;
    runOpenHandlers();
    Event_Open();
}

void WindowOptions::runOpenHandlers()
{
    for (const auto &handler : openHandlers_)
        handler();
}

RadioButtonPosition *WindowOptions::positionButton(int index) const
{
    return index >= 1 && index <= 9 ? RadioButtonPositions[index - 1] : nullptr;
}

void WindowOptions::Event_Open()
{
    // The stored title is read but not shown: the window keeps its own title.
    const QRect current = geometry();
    WindowRecord record{windowTitle(), current.left(), current.top(), current.width(), current.height()};
    prefs().GetWindow(QString::fromLatin1(K::WindowOptions), record);
    const QSize size = QSize(record.width, record.height).expandedTo(minimumSize()).boundedTo(maximumSize());
    setGeometry(keptOnScreen(QRect(QPoint(record.left, record.top), size), availableScreenAreas()));

    const int row = selectedFileRow();
    SliderBrightness->setEnabled(row >= 0);
    SliderContrast->setEnabled(row >= 0);
    if (row >= 0)
        ShowRowRotation(filesList()->Cell(row, 2));
}

void WindowOptions::showPalette()
{
    showPaletteInactive();
    activateWindow();
}

void WindowOptions::showPaletteInactive()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void WindowOptions::togglePalette()
{
    if (isVisible() && !isMinimized())
        hide();
    else
        showPalette();
}

namespace {
// Whether the widget is the window or lies in it, also through a pop-up the window opened.
bool belongsTo(const QObject *object, const QWidget *window)
{
    for (; object; object = object->parent())
        if (object == window)
            return true;
    return false;
}
} // namespace

bool WindowOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+W (also with Shift) to this window or to any of its controls closes the open pop-up
    // and the window, once; the key itself is not consumed.
    if (closing_ || event->type() != QEvent::KeyPress || !WindowKeys::isCloseKey(*static_cast<QKeyEvent *>(event))
        || !belongsTo(watched, this))
        return QWidget::eventFilter(watched, event);
    closing_ = true;
    if (QWidget *popup = QApplication::activePopupWidget(); popup && belongsTo(popup, this))
        popup->close();
    close();
    return false;
}

void WindowOptions::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (!opened_)
        return;
    const QRect bounds = geometry();
    prefs().SetWindow(QString::fromLatin1(K::WindowOptions),
                      WindowRecord{windowTitle(), bounds.left(), bounds.top(), bounds.width(), bounds.height()});
}

// ---- Preset buttons -------------------------------------------------------------------------

void WindowOptions::PushButtonSaveSettingsAs_Action() { hub_.SaveSettingsAs(); }

void WindowOptions::PushButtonSaveSettings_Action()
{
    // Only a stored preset (row 2 or later of the presets pop-up) can be saved into.
    if (presetsRow() >= 2)
        hub_.SaveSettings();
}

void WindowOptions::PushButtonSaveSettings_Open() { PushButtonSaveSettings->setEnabled(presetsRow() != 0); }

// ---- Shared helpers -------------------------------------------------------------------------

plistDict &WindowOptions::prefs() const { return hub_.root(); }

QString WindowOptions::storedString(const char *key) const
{
    const QString name = QString::fromLatin1(key);
    return prefs().GetString(name, K::defaultString(name));
}

int WindowOptions::storedInteger(const char *key) const
{
    const QString name = QString::fromLatin1(key);
    return prefs().GetInteger(name, K::defaultInteger(name));
}

void WindowOptions::requestPreview()
{
    hub_.ShowPreview();
    emit previewRequested();
}

void WindowOptions::showCustomPage(QWidget *focus)
{
    TabPanelPages->setValue(1);
    if (focus)
        focus->setFocus(Qt::MouseFocusReason);
}

void WindowOptions::selectAll(EditField *field) { field->selectAll(); }

void WindowOptions::setNumber(EditField *field, int value) { field->setText(Numbers::Str(std::int64_t(value))); }

int WindowOptions::number(const EditField *field) { return Numbers::toInt32(Numbers::Val(field->text())); }

int WindowOptions::selectedFileRow() const
{
    const ListBox *list = filesList();
    return list ? list->ListIndex() : -1;
}

QString WindowOptions::defaultWatermarkText() { return K::defaultString(QString::fromLatin1(K::WatermarkText)); }
