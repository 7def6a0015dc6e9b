#pragma once
// One of the nine watermark-position buttons. Every member carries its index (1 to 9, row by
// row from the top left) from its construction on; the window finds them by the shared name
// "RadioButtonPosition" and the index.
#include <QRadioButton>

class RadioButtonPosition : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(int index READ index CONSTANT)
public:
    explicit RadioButtonPosition(int index, QWidget *parent = nullptr)
        : QRadioButton(parent)
        , index_(index)
    {
        setObjectName(QStringLiteral("RadioButtonPosition"));
    }

    int index() const { return index_; }
    // The colour the button lies on, where it is not the window colour (a tab page's pane).
    void setGround(const QColor &ground) { ground_ = ground; }

protected:
    // The style's button with an outline that stands apart from the ground it lies on: the
    // buttons have no caption, and a style may draw an unchecked one in the ground's own tone.
    void paintEvent(QPaintEvent *event) override;

private:
    const int index_;
    QColor ground_;
};
