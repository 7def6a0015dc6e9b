/*
 * Shows the running version beside the latest one, which is read from a downloaded version file,
 * and offers download, news and web site links plus the startup-check preference. create builds
 * the dialog, keeps the window that was active and runs Open. Open fills in the version and the
 * box, starts the download and hides the options window. A 500 ms timer polls for the file and,
 * once it arrives, enables Download and What's New? only for a newer build. Every way out passes
 * through done, whose Event_Close runs once to stop polling, restore the options window and return
 * focus.
 */
#include "ui/windows/WindowUpdate.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/PaletteTones.h"
#include "ui/controls/WindowChrome.h"

#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/StaticText.h"
#include "ui/options/WindowOptions.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePlaces.h"
#include "update/VersionFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

namespace {

QFont systemFont(int pixels, bool bold = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Callers give only the horizontal alignment, and vertical centring is always added. The shade is
// the share passed to PaletteTones::setMutedText, as with kCaptionGrey and kValueBlack.
StaticText *label(QWidget *parent, const char *name, QRect bounds, const QString &text, double shade, int size,
                  bool bold, Qt::Alignment align)
{
    auto *control = new StaticText(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(bounds);
    control->setFont(systemFont(size, bold));
    control->setAlignment(align | Qt::AlignVCenter);
    PaletteTones::setMutedText(control, shade);
    return control;
}

QPushButton *button(QWidget *parent, const char *name, QRect bounds, const QString &caption, bool enabled)
{
    auto *control = new QPushButton(caption, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(bounds);
    // No button made here becomes the default through focus. Only Close is made the default, so
    // Return means Close.
    control->setAutoDefault(false);
    control->setEnabled(enabled);
    return control;
}

constexpr double kCaptionGrey = 0.6; // shares of the text colour over the window colour
constexpr double kValueBlack = 0.9;

} // namespace

WindowUpdate *WindowUpdate::create(QPointer<WindowUpdate> &instance, QWidget *mainWindow, Hub &hub)
{
    QWidget *active = QApplication::activeWindow(); // before Open hides the options window
    instance = new WindowUpdate(mainWindow, hub); // a child of the main window; deletes itself when closed
    instance->returnFocus_.keep(active, instance);
    // Open runs after the constructor so the controls it fills exist. It does not show the window;
    // ShowWithin or Show does that.
    instance->Open();
    return instance;
}

WindowUpdate::WindowUpdate(QWidget *mainWindow, Hub &hub)
    : QDialog(mainWindow)
    , hub_(hub)
    , hubAlive_(&hub.context())
{
    // Deleted on close, so the QPointer passed to create goes null and the next create builds a
    // fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
}

WindowUpdate::~WindowUpdate() = default;

void WindowUpdate::Layout()
{
    setObjectName(QStringLiteral("WindowUpdate"));
    setWindowFlags(WindowChrome::closeOnly(Qt::Dialog));
    setWindowTitle(WindowChrome::title(QStringLiteral("Check for Updates")));
    setFixedSize(300, 200);
    setSizeGripEnabled(false);
}

void WindowUpdate::CreateControls()
{
    PushButtonClose = button(this, "PushButtonClose", {180, 120, 100, 20}, tr("Close"), true);
    PushButtonClose->setDefault(true); // Return
    connect(PushButtonClose, &QPushButton::clicked, this, &WindowUpdate::PushButtonClose_Action);

    LabelYourVersion = label(this, "StaticText1", {20, 20, 80, 20}, tr("your version"), kCaptionGrey, 11, false, Qt::AlignRight);
    StaticTextCurrent = label(this, "StaticTextCurrent", {110, 19, 165, 20}, QStringLiteral("format"), kValueBlack, 14,
                              true, Qt::AlignLeft);
    LabelLatestVersion = label(this, "StaticText3", {20, 50, 80, 20}, tr("latest version"), kCaptionGrey, 11, false, Qt::AlignRight);
    StaticTextLatest = label(this, "StaticTextLatest", {110, 49, 165, 20}, QStringLiteral("searching…"), kValueBlack, 14,
                             true, Qt::AlignLeft);

    ProgressWheel1 = new ProgressWheel(this); // inside the latest version's label, spinning
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setAccessibleName(tr("Checking for updates")); // what a screen reader names it
    // Placed over the right end of StaticTextLatest's area (x 259 to 275 within 110 to 275) and
    // hidden once the latest version arrives.
    ProgressWheel1->setGeometry(259, 50, 16, 16);

    // Download and What's New? start disabled; TimerPoll_Action enables both only for a newer
    // build.
    PushButtonDownload = button(this, "PushButtonDownload", {20, 120, 100, 20}, QStringLiteral("Download "), false);
    connect(PushButtonDownload, &QPushButton::clicked, this, &WindowUpdate::PushButtonDownload_Action);

    // The version file's poll. Transfers run on the event loop by themselves, so no timer has to
    // give them time.
    TimerPoll = new QTimer(this);
    TimerPoll->setObjectName(QStringLiteral("Timer2"));
    TimerPoll->setInterval(500);
    connect(TimerPoll, &QTimer::timeout, this, &WindowUpdate::TimerPoll_Action);
    // Started before Open begins the download, so ticks before the file exists return at once.
    TimerPoll->start();

    PushButtonNews = button(this, "PushButtonNews", {20, 90, 100, 20}, tr("What's New?"), false);
    connect(PushButtonNews, &QPushButton::clicked, this, &WindowUpdate::PushButtonNews_Action);
    PushButtonNews1 = button(this, "PushButtonNews1", {180, 90, 100, 20}, tr("Visit our Site"), true);
    connect(PushButtonNews1, &QPushButton::clicked, this, &WindowUpdate::PushButtonNews1_Action);

    CheckBoxAtStartup = new QCheckBox(tr("Check for updates at startup"), this);
    CheckBoxAtStartup->setObjectName(QStringLiteral("CheckBox1"));
    CheckBoxAtStartup->setGeometry(60, 160, 180, 20);
    CheckBoxAtStartup->setFont(systemFont(11));
    widenToCaption(CheckBoxAtStartup);
    // Connected before Open, so when CheckBoxAtStartup_Open's setChecked changes the box,
    // CheckBoxAtStartup_Action writes the stored value back.
    connect(CheckBoxAtStartup, &QCheckBox::toggled, this, &WindowUpdate::CheckBoxAtStartup_Action);

    setTabOrder(PushButtonClose, PushButtonDownload);
    setTabOrder(PushButtonDownload, PushButtonNews);
    setTabOrder(PushButtonNews, PushButtonNews1);
    setTabOrder(PushButtonNews1, CheckBoxAtStartup);
}

void WindowUpdate::Open()
{
    StaticTextCurrent_Open();
    CheckBoxAtStartup_Open();
    Event_Open();
}

// ---- Showing -------------------------------------------------------------------------------------

void WindowUpdate::ShowWithin()
{
    // Modality is set only while the window is hidden, so a later call on an open window just
    // raises and activates it.
    if (!isVisible())
        setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
}

void WindowUpdate::Show()
{
    show();
    raise();
}

// ---- Events --------------------------------------------------------------------------------------

void WindowUpdate::Event_Open()
{
    // The download's handle is kept in versionDownload. TimerPoll_Action reads the result through
    // VersionFile::take, not through this handle.
    versionDownload = UpdateCheck::startVersionDownload(this, hub_.updateAddresses().versionFile);
    WindowOptions &options = hub_.optionsWindow();
    optionsWereOpen = options.isVisible();
    // Hidden whether or not it was visible; optionsWereOpen remembers which, for Event_Close.
    options.hide();
}

void WindowUpdate::Event_Close()
{
    // done is reached from Close, Download, Escape and the close box, and this flag makes the
    // restore run once.
    if (closed_)
        return;
    closed_ = true;
    TimerPoll->stop();
    // The options window and focus are touched only while hubAlive_ is set; otherwise only the
    // polling stops.
    if (hubAlive_) {
        if (optionsWereOpen)
            hub_.optionsWindow().showPaletteInactive();
        else
            hub_.optionsWindow().hide();
        returnFocus_.activate(parentWidget());
    }
}

void WindowUpdate::done(int result)
{
    // Restores the options window and focus before QDialog::done ends the dialog with the result.
    Event_Close();
    QDialog::done(result);
}

void WindowUpdate::reject()
{
    // Escape and the close box leave as Close does.
    PushButtonClose_Action();
}

// ---- Controls ------------------------------------------------------------------------------------

void WindowUpdate::StaticTextCurrent_Open() { StaticTextCurrent->setText(hub_.currentVersion()); }

void WindowUpdate::CheckBoxAtStartup_Open()
{
    CheckBoxAtStartup->setChecked(PreferenceKeys::readBoolean(hub_.root(), PreferenceKeys::AutoUpdates));
}

void WindowUpdate::CheckBoxAtStartup_Action()
{
    hub_.root().SetBoolean(QLatin1String(PreferenceKeys::AutoUpdates), CheckBoxAtStartup->isChecked());
}

void WindowUpdate::TimerPoll_Action()
{
    const std::optional<VersionFile::Contents> file = VersionFile::take();
    if (!file)
        return; // not there yet, or not readable yet: the next tick looks again
    TimerPoll->stop();
    StaticTextLatest->setText(file->text); // plain text: a label of this program shows no markup
    ProgressWheel1->hide();
    // The running build is the last six characters of the shown version, read by Numbers::Val.
    // VersionFile::isNewer compares it with the file's build.
    const double running = Numbers::Val(StaticTextCurrent->text().right(6));
    const bool newer = VersionFile::isNewer(running, file->build);
    PushButtonDownload->setEnabled(newer);
    PushButtonNews->setEnabled(newer);
}

void WindowUpdate::PushButtonClose_Action()
{
    VersionFile::discard(); // a copy still lying there; nothing when there is none, or no file
    done(QDialog::Rejected); // the options window comes back
}

void WindowUpdate::PushButtonDownload_Action()
{
    hub_.desktop().openUrl(hub_.updateAddresses().download);
    // The address opens first, then the window closes through done as Close does, but with the
    // Accepted result.
    done(QDialog::Accepted);
}

void WindowUpdate::PushButtonNews_Action() { hub_.desktop().openUrl(hub_.updateAddresses().news); }

void WindowUpdate::PushButtonNews1_Action() { hub_.desktop().openUrl(hub_.updateAddresses().webSite); }
