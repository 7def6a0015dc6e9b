#pragma once
// A filled rectangle with a one-pixel border that reports clicks: the colour swatch. It takes
// the keyboard focus (Tab or a click), and Space, Return or Enter on it runs what a click runs.
// The focus is marked by a ring in the highlight colour around the border; the fill keeps its
// colour. Assistive technology hears a button with a press action (ControlsAccessible.h).
#include <QColor>
#include <QWidget>

class ColorSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget *parent = nullptr);

    QColor FillColor() const { return fill_; }
    void setFillColor(const QColor &color);
    QColor BorderColor() const { return border_; }
    void setBorderColor(const QColor &color);

    // What a click runs: raises MouseDown.
    void click() { emit MouseDown(); }

    // The width of the focus ring, in pixels.
    static constexpr int kFocusRing = 2;

signals:
    void MouseDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor fill_ = Qt::white;
    QColor border_ = Qt::black;
};
