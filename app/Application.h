#pragma once
// The program's QApplication: errors that escape an event handler go to the application
// object's unhandled-error handling.
#include <QApplication>

class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
};
