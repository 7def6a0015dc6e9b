#pragma once
// A scroll bar the keyboard reaches: Tab gives it the focus (a click leaves the focus where it
// is), and the arrow, page, Home and End keys move it, before any application shortcut on those
// keys. Left and Up move towards the start, Right and Down towards the end (Qt 6.4's own bars
// move the other way on Left and Right). The focus is marked by the style's focus frame.
#include <QScrollBar>

class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What a key does to the bar; SliderNoAction for a key that is not the bar's.
    SliderAction actionOf(const QKeyEvent &event) const;
};
