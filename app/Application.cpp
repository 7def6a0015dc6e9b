#include "app/Application.h"

#include "app/Jobs.h"

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Jobs::unhandled(std::current_exception());
        return false;
    }
}
