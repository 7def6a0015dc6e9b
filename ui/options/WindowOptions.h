#pragma once
// Placeholder of the options window until the real one is merged: only the controls that the
// application object sets.
#include <QWidget>

class QPushButton;
class QSlider;
class PopupMenu;

class WindowOptions : public QWidget {
    Q_OBJECT
public:
    explicit WindowOptions(QWidget *parent = nullptr);
    ~WindowOptions() override;

    PopupMenu *PopupMenuRotate = nullptr;
    QPushButton *PushButtonReset = nullptr;
    QSlider *SliderContrast = nullptr;
    QSlider *SliderBrightness = nullptr;
};
