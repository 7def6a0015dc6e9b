#pragma once
// A label that shows plain text only (never rich text) and reports clicks as MouseDown.
#include <QLabel>
#include <QTimer>

class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(const QString &text = QString(), QWidget *parent = nullptr);

    // Sets the text and redraws the label at once; when it was redrawn so less than a frame ago,
    // it is redrawn at the next frame instead. text() is current at once either way, so a label
    // counting up thousands of times a second is drawn once a frame.
    void setTextAndRefresh(const QString &text);

signals:
    void MouseDown();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refreshHeld();
    QTimer frame_; // runs for a frame after each redraw at once
};
