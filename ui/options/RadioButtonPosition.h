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

private:
    const int index_;
};
