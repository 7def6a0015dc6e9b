/*
 * Shows a stored image inside a sunken frame and passes on local files dropped on it. setImage
 * stores the image and schedules a repaint. paintEvent draws the frame first and then the image,
 * centred in the contents area. Drags are accepted only when they carry local file paths, which
 * the drop then emits in one signal.
 */
#include "ui/controls/ImageWell.h"

#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

ImageWell::ImageWell(QWidget *parent)
    : QFrame(parent)
{
    installControlsAccessible();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void ImageWell::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void ImageWell::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (image_.isNull())
        return;
    QPainter painter(this);
    const QRect area = contentsRect();
    QSize size = image_.size();
    // The image is only ever shrunk, keeping its aspect ratio: a 400x200 image in a 100x100 area
    // is drawn at 100x50, while a 50x50 image stays at 50x50.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    painter.drawImage(target, image_);
}

void ImageWell::dragEnterEvent(QDragEnterEvent *event)
{
    if (!FileDrop::localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ImageWell::dropEvent(QDropEvent *event)
{
    const QStringList paths = FileDrop::localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit DropObject(paths);
}
