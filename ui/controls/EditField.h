#pragma once
// A one-line text field that selects all its text when it gets the keyboard focus and reports
// gaining and losing the focus.
#include <QLineEdit>

class EditField : public QLineEdit {
    Q_OBJECT
public:
    explicit EditField(QWidget *parent = nullptr);

signals:
    void GotFocus();
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
