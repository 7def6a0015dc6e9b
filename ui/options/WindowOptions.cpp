#include "ui/options/WindowOptions.h"

#include "ui/controls/PopupMenu.h"

#include <QPushButton>
#include <QSlider>

WindowOptions::WindowOptions(QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(300, 400);
    PopupMenuRotate = new PopupMenu(this);
    PushButtonReset = new QPushButton(QStringLiteral("Reset"), this);
    SliderContrast = new QSlider(Qt::Horizontal, this);
    SliderBrightness = new QSlider(Qt::Horizontal, this);
    for (QSlider *slider : {SliderContrast, SliderBrightness})
        slider->setRange(-50, 50);
}

WindowOptions::~WindowOptions() = default;
