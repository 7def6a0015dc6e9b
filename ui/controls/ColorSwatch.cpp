#include "ui/controls/ColorSwatch.h"

#include <QMouseEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent)
    : QWidget(parent)
{
}

void ColorSwatch::setFillColor(const QColor &color)
{
    fill_ = color;
    update();
}

void ColorSwatch::setBorderColor(const QColor &color)
{
    border_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), border_);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit MouseDown();
}
