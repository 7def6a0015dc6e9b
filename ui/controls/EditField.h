#pragma once
// A one-line text field that reports losing the keyboard focus.
#include <QLineEdit>

class EditField : public QLineEdit {
    Q_OBJECT
public:
    explicit EditField(QWidget *parent = nullptr);

signals:
    void LostFocus();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
