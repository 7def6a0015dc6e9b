#pragma once
// A drawing surface with the framework's canvas events: Paint with a painter, MouseDown (which
// claims the drag that follows when it sets `handled`), MouseDrag while a claimed button is held,
// and MouseWheel with deltas in pixels. A backdrop picture, when set, is drawn before Paint.
#include <QImage>
#include <QWidget>

class QPainter;

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget *parent = nullptr);

    const QImage &Backdrop() const { return backdrop_; }
    void setBackdrop(const QImage &picture);      // a null image removes it

signals:
    void Paint(QPainter &painter);
    void MouseDown(int x, int y, bool &handled);
    void MouseDrag(int x, int y);
    // Deltas in pixels: positive x scrolls right, positive y scrolls down.
    void MouseWheel(int x, int y, int deltaX, int deltaY, bool &handled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QImage backdrop_;
    bool dragging_ = false;
};
