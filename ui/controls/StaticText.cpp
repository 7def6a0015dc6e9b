/*
 * Throttles the redraws of the label. A redraw at once starts a one-frame single-shot timer. Any
 * text set while the timer runs only turns updates off, and the timer's end turns them back on.
 */
#include "ui/controls/StaticText.h"

#include "ui/controls/FrameInterval.h"

#include <QMouseEvent>

StaticText::StaticText(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    frame_.setSingleShot(true);
    frame_.setInterval(FrameInterval::kFrame);
    connect(&frame_, &QTimer::timeout, this, &StaticText::refreshHeld);
}

void StaticText::setTextAndRefresh(const QString &text)
{
    if (frame_.isActive()) {
        setUpdatesEnabled(false); // held until the frame ends
        setText(text);
        return;
    }
    setText(text);
    repaint();
    // Started after the repaint, so the frame counts from the redraw.
    frame_.start();
}

void StaticText::refreshHeld()
{
    // True only when some text was held during the frame; otherwise nothing more is drawn.
    if (!updatesEnabled())
        setUpdatesEnabled(true); // schedules the redraw of what was held
}

void StaticText::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit MouseDown();
}
