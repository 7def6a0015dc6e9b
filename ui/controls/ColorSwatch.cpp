/*
 * Paints the swatch and turns a mouse press or an activation key into click(), which raises
 * MouseDown. The constructor installs the accessibility factory, so screen readers see the swatch
 * as a pressable button.
 */
#include "ui/controls/ColorSwatch.h"

#include "ui/controls/ControlsAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent)
    : QWidget(parent)
{
    installControlsAccessible();
    setFocusPolicy(Qt::StrongFocus);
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
    QRect bounds = rect();
    // With the focus, the whole rect takes the highlight and the border and fill are drawn
    // kFocusRing pixels inside it. A 20x20 swatch then has its border in 16x16 and its fill in
    // 14x14.
    if (hasFocus()) {
        painter.fillRect(bounds, palette().color(QPalette::Highlight));
        bounds.adjust(kFocusRing, kFocusRing, -kFocusRing, -kFocusRing);
    }
    painter.fillRect(bounds, border_);
    painter.fillRect(bounds.adjusted(1, 1, -1, -1), fill_);
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first, then the click.
    QWidget::mousePressEvent(event);
    click();
}

void ColorSwatch::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (!event->isAutoRepeat()) // a held key opens the picker once
            click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
