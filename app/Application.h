#pragma once
// The program's QApplication: errors that escape an event handler go to the application
// object's unhandled-error handling, and a held key acts once on every control that acts once.
#include "app/KeyRepeatGuard.h"

#include <QApplication>

class Application : public QApplication {
public:
    // Large picture buffers are given back to the system as soon as they are freed, so that a
    // batch's memory stays that of the pictures it holds at the moment.
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Delivers every event, before any event filter and before the shortcut map.
    KeyRepeatGuard keys_;
};
