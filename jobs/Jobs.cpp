#include "jobs/Jobs.h"

#include <QCoroTimer>

#include <QtGlobal>
#include <chrono>

namespace Jobs {
namespace {
std::function<bool(std::exception_ptr)> &handler()
{
    static std::function<bool(std::exception_ptr)> installed;
    return installed;
}
} // namespace

QCoro::Task<> turn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void unhandled(std::exception_ptr error)
{
    if (handler() && handler()(error))
        return;
    // Any other error takes the default way of an uncaught exception: the program ends.
    qCritical("LumenCrafter 2: an unexpected error ended a background job");
    std::terminate();
}

void setUnhandledHandler(std::function<bool(std::exception_ptr)> installed) { handler() = std::move(installed); }

} // namespace Jobs
