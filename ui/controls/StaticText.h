#pragma once
// A label that shows plain text only (never rich text) and reports clicks as MouseDown.
#include <QLabel>

class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(const QString &text = QString(), QWidget *parent = nullptr);

signals:
    void MouseDown();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
