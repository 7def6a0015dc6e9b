#pragma once
// A filled rectangle with a one-pixel border that reports clicks: the colour swatch.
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

signals:
    void MouseDown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor fill_ = Qt::white;
    QColor border_ = Qt::black;
};
