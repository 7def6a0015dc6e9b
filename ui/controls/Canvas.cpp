#include "ui/controls/Canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true); // erases the background before each paint
}

void Canvas::setBackdrop(const QImage &picture)
{
    backdrop_ = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!backdrop_.isNull())
        painter.drawImage(0, 0, backdrop_);
    emit Paint(painter);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    bool handled = false;
    const QPoint at = event->position().toPoint();
    emit MouseDown(at.x(), at.y(), handled);
    dragging_ = handled;
    event->setAccepted(handled);
}

void Canvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging_ || event->buttons() == Qt::NoButton)
        return;
    const QPoint at = event->position().toPoint();
    emit MouseDrag(at.x(), at.y());
}

void Canvas::mouseReleaseEvent(QMouseEvent *)
{
    dragging_ = false;
}

void Canvas::wheelEvent(QWheelEvent *event)
{
    // Touchpads report pixels; a wheel reports eighths of a degree (15 degrees a notch), taken
    // as one pixel a degree. Qt's positive y means "away from the user", which scrolls up.
    QPoint delta = event->pixelDelta();
    if (delta.isNull())
        delta = event->angleDelta() / 8;
    bool handled = false;
    const QPoint at = event->position().toPoint();
    emit MouseWheel(at.x(), at.y(), -delta.x(), -delta.y(), handled);
    event->setAccepted(handled);
}
