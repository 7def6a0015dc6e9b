/*
 * Animates the wheel: a timer moves the leading spoke on every 80 ms while the widget is shown,
 * and each paint draws the twelve spokes with their opacity falling off behind the leader.
 */
#include "ui/controls/ProgressWheel.h"

#include <QPainter>

ProgressWheel::ProgressWheel(QWidget *parent)
    : QWidget(parent)
{
    turn_.setInterval(80);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Wraps after the last spoke, so step 11 is followed by step 0.
        step_ = (step_ + 1) % Spokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Started on show and stopped on hide, so a hidden wheel costs no timer ticks.
    turn_.start();
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    turn_.stop();
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(std::max(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < Spokes; ++spoke) {
        // The leading spoke is darkest; the ones behind it fade.
        QColor colour = pen.color();
        // The distance behind the leader sets the opacity: the spoke at step_ gets 1.0, the one
        // just behind gets 1 - 1/12 * 0.85 ≈ 0.93, and the one just ahead is 11 behind, so it gets
        // ≈ 0.22, the faintest.
        colour.setAlphaF(1.0 - double((step_ - spoke + Spokes) % Spokes) / Spokes * 0.85);
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * spoke / Spokes);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        painter.restore();
    }
}
