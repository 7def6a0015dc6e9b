// The preview canvas of the main window: showing a picture, fitting the scroll bars, painting
// and panning.
#include "ui/main/WindowMain.h"

#include "platform/Numbers.h"
#include "ui/controls/Canvas.h"
#include "ui/controls/StaticText.h"
#include "ui/main/ScrollFit.h"

#include <QPainter>
#include <QScrollBar>

namespace {
// The hint shown on the empty canvas, set again on every paint without a picture.
const QString hint = QStringLiteral("use drag and drop to add your photos");

// Fits one bar and returns the offset on its axis.
int fitBar(QScrollBar &bar, int picture, int canvas)
{
    // A page step is set only when the fit gives one. A bar whose maximum is zero is put back to
    // 0, so it keeps no position from an earlier, larger picture.
    const AxisFit fit = fitAxis(picture, canvas);
    bar.setMaximum(fit.maximum);
    if (fit.pageStep)
        bar.setPageStep(*fit.pageStep);
    if (fit.maximum == 0)
        bar.setValue(0);
    return fit.offset;
}
} // namespace

void WindowMain::ShowCanvas(const QImage &picture, const QString &settings)
{
    PreviewPicture = picture;
    // The settings are kept only along with a picture, so an empty canvas never matches a row's
    // settings when a later save compares them.
    previewSettings_ = picture.isNull() ? QString() : settings;
    if (!picture.isNull()) {
        // A new picture refits the bars and starts at the top-left corner. A null picture leaves
        // the bars alone, and the paint then sets their maxima to 0.
        ResetScrollbars();
        ScrollBarV->setValue(0);
        ScrollBarH->setValue(0);
    }
    CanvasPreview->update();
}

void WindowMain::ResetScrollbars()
{
    ScrollX = 0;
    ScrollY = 0;
    // Setting a maximum may move a bar, whose handler moves the offset; the fit's offset follows.
    const int offsetY = fitBar(*ScrollBarV, PreviewPicture.height(), CanvasPreview->height());
    // Only a bar with no range takes the fit's offset; a bar that scrolls keeps the offset its
    // handler just set.
    if (ScrollBarV->maximum() == 0)
        ScrollY = offsetY;
    const int offsetX = fitBar(*ScrollBarH, PreviewPicture.width(), CanvasPreview->width());
    if (ScrollBarH->maximum() == 0)
        ScrollX = offsetX;
}

void WindowMain::CanvasPreview_Paint(QPainter &painter)
{
    if (!PreviewPicture.isNull()) {
        // The offsets shift the picture left and up: with ScrollX at 100, picture column 100 lands
        // on the canvas's left edge.
        painter.drawImage(-ScrollX, -ScrollY, PreviewPicture);
        return;
    }
    ScrollBarH->setMaximum(0);
    ScrollBarV->setMaximum(0);
    const QIcon icon(QStringLiteral(":/lumencrafter2.png"));
    // The 128-pixel icon is centred: on a canvas 400 wide, x = 200 - 64 = 136.
    const int x = Numbers::toInt32(double(CanvasPreview->width()) / 2.0 - 64.0);
    const int y = Numbers::toInt32(double(CanvasPreview->height()) / 2.0 - 64.0);
    icon.paint(&painter, x, y, 128, 128);
    StaticTextInfo->setText(hint);
}

bool WindowMain::CanvasPreview_MouseDown(int x, int y)
{
    DragX = x;
    DragY = y;
    return true; // the drag that follows comes here
}

void WindowMain::CanvasPreview_MouseDrag(int x, int y)
{
    // The picture follows the pointer, so the bar moves the other way. A drag from x 50 to 40
    // raises the bar by 10. Each step is measured from the last position, and QScrollBar clamps
    // the value to its range.
    ScrollBarH->setValue(ScrollBarH->value() + DragX - x);
    DragX = x;
    ScrollBarV->setValue(ScrollBarV->value() + DragY - y);
    DragY = y;
}

bool WindowMain::CanvasPreview_MouseWheel(int deltaX, int deltaY)
{
    ScrollBarH->setValue(ScrollBarH->value() + deltaX);
    ScrollBarV->setValue(ScrollBarV->value() + deltaY);
    return false;
}

void WindowMain::ScrollBarH_ValueChanged(int value)
{
    if (PreviewPicture.isNull())
        CanvasPreview->update();
    else
        CanvasPreview->scroll(ScrollX - value, 0);
    ScrollX = value;
}

void WindowMain::ScrollBarV_ValueChanged(int value)
{
    if (PreviewPicture.isNull())
        CanvasPreview->update();
    else
        CanvasPreview->scroll(0, ScrollY - value);
    ScrollY = value;
}
