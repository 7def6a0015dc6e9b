#pragma once
// The About box: the program's icon, its name, the version text with the maker's notice, and
// the maker's mail and web links. While it is open the options window is hidden; closing it
// (close box or Ctrl+W) shows the options window again when it was visible before.
#include <QWidget>

class Hub;
class Canvas;
class QPainter;
class StaticText;

class WindowAbout : public QWidget {
    Q_OBJECT
public:
    explicit WindowAbout(Hub &app);

    StaticText *StaticText1 = nullptr;   // version and notice
    StaticText *StaticText2 = nullptr;   // the program's name
    StaticText *StaticText3 = nullptr;   // web link
    StaticText *StaticText4 = nullptr;   // mail link
    Canvas *Canvas1 = nullptr;           // the icon

    // The address the mail link shows (the maker's mail link without its scheme).
    static QString mailAddress();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void StaticText1_Open();
    void StaticText3_MouseDown();
    void StaticText4_MouseDown();
    void Canvas1_Paint(QPainter &painter);

    Hub &app_;
};
