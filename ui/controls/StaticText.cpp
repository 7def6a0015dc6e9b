#include "ui/controls/StaticText.h"

#include <QMouseEvent>

StaticText::StaticText(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void StaticText::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit MouseDown();
}
