// The options window's frame: creation and opening, its own events, the preset buttons and the
// helpers that every page's handlers share.
#include "ui/options/WindowOptions.h"

#include "app/App.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"
#include "ui/controls/WindowKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace K = PreferenceKeys;

WindowOptions *WindowOptions::create(QPointer<WindowOptions> &instance)
{
    instance = new WindowOptions;
    instance->open();
    return instance;
}

WindowOptions::WindowOptions(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowOptions"));
    setAttribute(Qt::WA_DeleteOnClose); // closing ends this instance; the accessor makes a new one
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

namespace {
// Keeps restored bounds on a screen, within the window's size limits.
QRect keptOnScreen(QRect bounds, QSize minimum, QSize maximum)
{
    bounds.setSize(bounds.size().expandedTo(minimum).boundedTo(maximum));
    const QScreen *screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return bounds;
    const QRect area = screen->availableGeometry();
    bounds.moveLeft(std::clamp(bounds.left(), area.left(), std::max(area.left(), area.right() - bounds.width() + 1)));
    bounds.moveTop(std::clamp(bounds.top(), area.top(), std::max(area.top(), area.bottom() - bounds.height() + 1)));
    return bounds;
}
} // namespace

void WindowOptions::Event_Open()
{
    const QRect current = geometry();
    WindowRecord record{windowTitle(), current.left(), current.top(), current.width(), current.height()};
    prefs().GetWindow(QString::fromLatin1(K::WindowOptions), record);
    setWindowTitle(record.title);
    setGeometry(keptOnScreen(QRect(record.left, record.top, record.width, record.height), minimumSize(), maximumSize()));

    const int row = selectedFileRow();
    SliderBrightness->setEnabled(row >= 0);
    SliderContrast->setEnabled(row >= 0);
    if (row >= 0)
        ShowRowRotation(filesList()->Cell(row, 2));
}

void WindowOptions::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+W (also with Shift) closes the window; the key is never consumed.
    if (WindowKeys::isCloseKey(*event))
        close();
    event->ignore();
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

void WindowOptions::PushButtonSaveSettingsAs_Action() { App::instance()->SaveSettingsAs(); }

void WindowOptions::PushButtonSaveSettings_Action()
{
    // Only a stored preset (row 2 or later of the presets pop-up) can be saved into.
    if (presetsRow() >= 2)
        App::instance()->SaveSettings();
}

void WindowOptions::PushButtonSaveSettings_Open() { PushButtonSaveSettings->setEnabled(presetsRow() != 0); }

// ---- Shared helpers -------------------------------------------------------------------------

plistDict &WindowOptions::prefs() { return App::instance()->root(); }

QString WindowOptions::storedString(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return prefs().GetString(name, K::defaultString(name));
}

int WindowOptions::storedInteger(const char *key)
{
    const QString name = QString::fromLatin1(key);
    return prefs().GetInteger(name, K::defaultInteger(name));
}

void WindowOptions::requestPreview()
{
    App::instance()->ShowPreview();
    emit previewRequested();
}

void WindowOptions::showCustomPage(QWidget *focus)
{
    TabPanel1->setValue(1);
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
