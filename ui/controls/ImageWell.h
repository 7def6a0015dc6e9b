#pragma once
// A sunken well that shows a picture centred and takes dropped files. Assistive technology
// hears a graphic, named by its caption (ControlsAccessible.h).
#include <QFrame>
#include <QImage>

class ImageWell : public QFrame {
    Q_OBJECT
public:
    explicit ImageWell(QWidget *parent = nullptr);

    QImage Image() const { return image_; }
    void setImage(const QImage &image);     // a null image empties the well
    void setAcceptFiles(bool accept) { setAcceptDrops(accept); }

signals:
    // Local files dropped on the well, in the order the drop lists them.
    void DropObject(const QStringList &paths);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QImage image_;
};
