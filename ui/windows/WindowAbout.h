#pragma once
// The About box: the program's icon, its name, the version text with the maker's notice, and
// the maker's mail and web links, which Tab reaches and Return or Enter opens as a click does.
// While it is open the options window is hidden; closing it (close box, Ctrl+W or Escape) shows
// the options window again when it was visible before, without activating it, and activates
// the window that was active when the About command opened the box (else the main window).
#include "ui/controls/ReturnFocus.h"

#include <QWidget>

class Hub;
class Canvas;
class LinkText;
class QPainter;
class StaticText;

class WindowAbout : public QWidget {
    Q_OBJECT
public:
    // A window of its own that stays with the main window (transient for it) and is deleted
    // with it.
    WindowAbout(Hub &hub, QWidget *mainWindow);

    StaticText *StaticTextVersion = nullptr;   // version and notice
    StaticText *StaticTextName = nullptr;   // the program's name
    LinkText *StaticTextWebLink = nullptr;   // web link
    LinkText *StaticTextMailLink = nullptr;   // mail link
    Canvas *CanvasIcon = nullptr;           // the icon

    // The address the mail link shows (the maker's mail link without its scheme).
    static QString mailAddress();

    // The window that was active when the About command opened the box; the first one counts.
    void returnFocusTo(QWidget *active) { returnFocus_.keep(active, this); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void StaticTextVersion_Open();
    void StaticTextWebLink_MouseDown();
    void StaticTextMailLink_MouseDown();
    void CanvasIcon_Paint(QPainter &painter);

    Hub &hub_;
    ReturnFocus returnFocus_;
};
