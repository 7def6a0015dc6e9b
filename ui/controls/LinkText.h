#pragma once
// A label that is a link: it takes the keyboard focus (Tab reaches it), shows the focus as the
// style marks it, and Return or Enter on it runs what a click runs (MouseDown). Assistive
// technology hears a link named by its text, with a press action (ControlsAccessible.h).
#include "ui/controls/StaticText.h"

class LinkText : public StaticText {
    Q_OBJECT
public:
    explicit LinkText(const QString &text = QString(), QWidget *parent = nullptr);

    // What a click runs: raises MouseDown.
    void click() { emit MouseDown(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
