/*
 * Builds the Preferences window, ties each check box to a boolean preference key and keeps the
 * name of the mail program. The constructor lays the window out, makes the controls, loads each
 * box from the store through the bindings table and fills the Send to label. It then hides the
 * options window, first recording in PrefsOptions whether it was visible. Each toggle writes its
 * key at once through the handler made in checkBox. closeEvent reads PrefsOptions back to decide
 * whether the options window returns, then hands focus back.
 */
#include "ui/windows/WindowPreferences.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/WindowChrome.h"

#include "ui/hub/Hub.h"
#include "desktop/MailLauncher.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/StaticText.h"
#include "ui/options/WindowOptions.h"
#include "ui/controls/WindowKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <vector>

namespace Keys = PreferenceKeys;

// One entry per check box, giving its object name, caption, preference key and the value used when
// the store has no such key. The constructor finds each box by this name, so every name here must
// match a box that CreateControls makes.
const std::vector<WindowPreferences::Binding> &WindowPreferences::bindings()
{
    static const std::vector<Binding> table = {
        {"CheckBox1", "Clear 'Default Folder' at startup", Keys::ClearAtStartup, true},
        {"CheckBox2", "Show Converted Photos when done", Keys::ShowWhenDone, true},
        {"CheckBox3", "Quit when done", Keys::QuitWhenDone, false},
        {"CheckBox5", "Stick windows together", Keys::KeepTogether, true},
        {"CheckBox6", "Show Options at startup", Keys::WindowOptionsVisible, true},
        {"CheckBox7", "Check for updates at startup", Keys::AutoUpdates, true},
    };
    return table;
}

WindowPreferences::WindowPreferences(Hub &hub, QWidget *mainWindow)
    : QWidget(mainWindow, WindowChrome::closeOnly(Qt::Dialog))
    , hub_(hub)
{
    setAccessibleWindowRole(*this, QAccessible::Window); // a document window of its own, not a dialog
    Layout();
    CreateControls();
    // The controls' Open handlers in creation order, then the window's Open. A box switched on
    // raises its change, which stores the key again (and docks the options window).
    for (const Binding &binding : bindings())
        findChild<QCheckBox *>(QLatin1String(binding.name))
            ->setChecked(hub_.root().GetBoolean(QLatin1String(binding.key), binding.byDefault));
    StaticTextSendTo_Open();
    // Runs last, so the options window is recorded and hidden only after the controls and their
    // stored values are in place.
    Event_Open();
}

void WindowPreferences::Layout()
{
    setObjectName(QStringLiteral("WindowPreferences"));
    setAttribute(Qt::WA_DeleteOnClose); // the next Preferences command builds a new window
    setWindowTitle(WindowChrome::title(QStringLiteral("Preferences")));
    setFixedSize(300, 320);
    // Centred after the size is fixed, so the centring uses the final 300 by 320 frame.
    WindowChrome::centreOnScreen(*this);
}

QCheckBox *WindowPreferences::checkBox(const Binding &binding, QRect bounds)
{
    auto *box = new QCheckBox(QString::fromUtf8(binding.caption), this);
    box->setObjectName(QLatin1String(binding.name));
    box->setGeometry(bounds);
    widenToCaption(box);
    const QString key = QLatin1String(binding.key);
    // The key is converted once and captured by value. Each later toggle writes the new state
    // under it with SetBoolean, so the store changes the moment the box does.
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { hub_.root().SetBoolean(key, on); });
    return box;
}

void WindowPreferences::CreateControls()
{
    const auto &b = bindings();
    // Each box sits 30 pixels below the one before, from b[0] at y 20 to b[5] at y 170, in table
    // order.
    CheckBoxClearAtStartup = checkBox(b[0], {20, 20, 260, 20});
    CheckBoxShowWhenDone = checkBox(b[1], {20, 50, 260, 20});
    CheckBoxQuitWhenDone = checkBox(b[2], {20, 80, 260, 20});

    PushButtonDone = new QPushButton(QStringLiteral("Done"), this);
    PushButtonDone->setObjectName(QStringLiteral("PushButton1"));
    PushButtonDone->setGeometry(110, 280, 80, 20);
    PushButtonDone->setDefault(true);
    connect(PushButtonDone, &QPushButton::clicked, this, &QWidget::close);

    CheckBoxKeepTogether = checkBox(b[3], {20, 110, 260, 20});
    // A second handler on the same toggle. The store handler from checkBox writes KeepTogether,
    // and this one docks the options window.
    connect(CheckBoxKeepTogether, &QCheckBox::toggled, this, &WindowPreferences::CheckBoxKeepTogether_Action);
    CheckBoxShowOptions = checkBox(b[4], {20, 140, 260, 20});

    StaticTextSendTo = new StaticText(QStringLiteral("Send to:"), this);
    StaticTextSendTo->setObjectName(QStringLiteral("StaticTextSendTo"));
    StaticTextSendTo->setGeometry(40, 200, 240, 20);
    StaticTextSendTo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    PushButtonChooseMail = new QPushButton(QStringLiteral("Choose…"), this);
    PushButtonChooseMail->setObjectName(QStringLiteral("PushButton2"));
    PushButtonChooseMail->setGeometry(110, 232, 80, 20);
    connect(PushButtonChooseMail, &QPushButton::clicked, this, &WindowPreferences::PushButtonChooseMail_Action);

    CheckBoxAutoUpdates = checkBox(b[5], {20, 170, 260, 20});

    // The layout's tab order: the boxes top to bottom, Done, then the chooser.
    QWidget::setTabOrder(CheckBoxClearAtStartup, CheckBoxShowWhenDone);
    QWidget::setTabOrder(CheckBoxShowWhenDone, CheckBoxQuitWhenDone);
    QWidget::setTabOrder(CheckBoxQuitWhenDone, PushButtonDone);
    QWidget::setTabOrder(PushButtonDone, CheckBoxKeepTogether);
    QWidget::setTabOrder(CheckBoxKeepTogether, CheckBoxShowOptions);
    QWidget::setTabOrder(CheckBoxShowOptions, PushButtonChooseMail);
    QWidget::setTabOrder(PushButtonChooseMail, CheckBoxAutoUpdates);
}

// Switching "Stick windows together" on docks the options window at the main window's right.
void WindowPreferences::CheckBoxKeepTogether_Action()
{
    hub_.dockOptionsWindow();
}

void WindowPreferences::StaticTextSendTo_Open()
{
    // Rebuilt from the store each time, so it also shows a new choice after
    // PushButtonChooseMail_Action stores it.
    StaticTextSendTo->setText(QStringLiteral("Send to: ")
                              + Keys::readString(hub_.root(), Keys::SendTo));
}

void WindowPreferences::PushButtonChooseMail_Action()
{
    // The chosen file's name only: a desktop application's entry or a program's name.
    const QString chosen = hub_.desktop().chooseOpenFileTitled(this, QStringLiteral("/"),
                                                               QStringLiteral("Select your Email application:"));
    // A cancelled chooser gives an empty name, which stores MailLauncher::kDefaultSendTo.
    // Otherwise only the file name is kept, so choosing /opt/tools/mailer stores mailer.
    hub_.root().SetString(QLatin1String(Keys::SendTo), chosen.isEmpty() ? MailLauncher::kDefaultSendTo : QFileInfo(chosen).fileName());
    StaticTextSendTo_Open();
}

void WindowPreferences::Event_Open()
{
    WindowOptions &options = hub_.optionsWindow();
    const bool visible = options.isVisible();
    // Stores the visibility before hiding the window, so closeEvent shows it again only when it
    // was visible. The value stays in the store under PrefsOptions.
    hub_.root().SetBoolean(QLatin1String(Keys::PrefsOptions), visible);
    if (visible)
        options.hide();
}

void WindowPreferences::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button; Ctrl+W (also with Shift) and Escape close the window.
    // The key is never consumed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        PushButtonDone->click();
    else if (WindowKeys::isDialogCloseKey(*event))
        close();
    event->ignore();
}

void WindowPreferences::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Reads the visibility that Event_Open stored when this window opened.
    if (Keys::readBoolean(hub_.root(), Keys::PrefsOptions))
        hub_.optionsWindow().showPaletteInactive();
    returnFocus_.activate(parentWidget());
}
