#pragma once
// A small spinning wheel: twelve spokes turning while the wheel is visible.
#include <QTimer>
#include <QWidget>

class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static constexpr int Spokes = 12;
    QTimer turn_;
    int step_ = 0;
};
