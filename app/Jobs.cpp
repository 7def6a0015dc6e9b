#include "app/Jobs.h"

#include "app/App.h"

#include <QCoroTimer>

#include <QtGlobal>
#include <chrono>

namespace Jobs {

QCoro::Task<> turn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void unhandled(std::exception_ptr error)
{
    App *app = App::instance();
    if (app && app->Event_UnhandledException(error))
        return;
    // Any other error takes the default way of an uncaught exception: the program ends.
    qCritical("LumenCrafter 2: an unexpected error ended a background job");
    std::terminate();
}

} // namespace Jobs
