#include "ui/windows/WindowAbout.h"
#include "ui/controls/WindowChrome.h"

#include "BuildSettings.h"
#include "ui/hub/Hub.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/Canvas.h"
#include "ui/controls/ControlsAccessible.h"
#include "desktop/Desktop.h"
#include "ui/controls/LinkText.h"
#include "ui/controls/StaticText.h"
#include "ui/options/WindowOptions.h"
#include "ui/controls/WindowKeys.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace {

constexpr int kIconSize = 128;

// A label of the box: its name, bounds and centred text in the system font at that size.
template <class Label>
Label *label(QWidget *parent, const char *name, const QString &text, QRect bounds, int points)
{
    auto *control = new Label(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(bounds);
    control->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = QGuiApplication::font();
    font.setPointSize(points);
    control->setFont(font);
    return control;
}

// A link: underlined, in the link colour; it takes the focus and opens by Return or Enter too.
LinkText *link(QWidget *parent, const char *name, const QString &text, QRect bounds)
{
    auto *control = label<LinkText>(parent, name, text, bounds, 10);
    QFont font = control->font();
    font.setUnderline(true);
    control->setFont(font);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    control->setPalette(palette);
    return control;
}

} // namespace

WindowAbout::WindowAbout(Hub &hub, QWidget *mainWindow)
    : QWidget(mainWindow, WindowChrome::closeOnly(Qt::Dialog))
    , hub_(hub)
{
    setAccessibleWindowRole(*this, QAccessible::Window); // a document window of its own, not a dialog
    Layout();
    CreateControls();
    StaticTextVersion_Open();
}

QString WindowAbout::mailAddress() { return QUrl(QString::fromUtf8(BuildSettings::MailAddress)).path(); }

void WindowAbout::Layout()
{
    setObjectName(QStringLiteral("WindowAbout"));
    setAttribute(Qt::WA_DeleteOnClose); // the next About command builds a new box
    setWindowTitle(WindowChrome::title(QStringLiteral("About LumenCrafter")));
    setFixedSize(300, 300);
    WindowChrome::centreOnScreen(*this);
}

void WindowAbout::CreateControls()
{
    StaticTextVersion = label<StaticText>(this, "StaticText1", QString(), {20, 172, 260, 66}, 10);
    StaticTextVersion->setWordWrap(true);
    StaticTextName = label<StaticText>(this, "StaticText2", QStringLiteral("LumenCrafter"), {25, 136, 250, 20}, 14);
    QFont bold = StaticTextName->font();
    bold.setBold(true);
    StaticTextName->setFont(bold);
    // Tab reaches the web link first, then the mail link: their creation order.
    StaticTextWebLink = link(this, "StaticText3", QString::fromUtf8(BuildSettings::WebAddress), {20, 260, 260, 20});
    StaticTextMailLink = link(this, "StaticText4", mailAddress(), {20, 240, 260, 20});
    connect(StaticTextWebLink, &StaticText::MouseDown, this, &WindowAbout::StaticTextWebLink_MouseDown);
    connect(StaticTextMailLink, &StaticText::MouseDown, this, &WindowAbout::StaticTextMailLink_MouseDown);

    CanvasIcon = new Canvas(this);
    CanvasIcon->setObjectName(QStringLiteral("Canvas1"));
    CanvasIcon->setGeometry(86, 5, kIconSize, kIconSize);
    CanvasIcon->setFocusPolicy(Qt::NoFocus);
    connect(CanvasIcon, &Canvas::Paint, this, &WindowAbout::CanvasIcon_Paint);
}

void WindowAbout::StaticTextVersion_Open()
{
    StaticTextVersion->setText(hub_.currentVersion() + QLatin1Char('\n') + QString::fromUtf8(BuildSettings::Copyright));
}

void WindowAbout::StaticTextWebLink_MouseDown() { hub_.desktop().openUrl(QUrl(StaticTextWebLink->text())); }

void WindowAbout::StaticTextMailLink_MouseDown()
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(StaticTextMailLink->text());
    hub_.desktop().openUrl(mail);
}

void WindowAbout::CanvasIcon_Paint(QPainter &painter)
{
    // The running program's own icon, filling the canvas.
    const QIcon icon = QGuiApplication::windowIcon().isNull() ? QIcon(QStringLiteral(":/lumencrafter2.png"))
                                                              : QGuiApplication::windowIcon();
    icon.paint(&painter, QRect(0, 0, kIconSize, kIconSize));
}

void WindowAbout::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+W (also with Shift) and Escape close the box; the key is never consumed.
    if (WindowKeys::isDialogCloseKey(*event))
        close();
    event->ignore();
}

void WindowAbout::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (PreferenceKeys::readBoolean(hub_.root(), PreferenceKeys::ShowOptions))
        hub_.optionsWindow().showPaletteInactive();
    else
        hub_.optionsWindow().hide();
    returnFocus_.activate(parentWidget());
}
