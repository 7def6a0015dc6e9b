#pragma once
// The cooperative jobs of the program run as coroutines on the GUI thread. Where a job gives the
// others a turn it awaits one pass of the event loop; nothing is locked, because nothing runs
// beside it on another thread.
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace Jobs {

// Suspends the calling coroutine for one pass of the event loop.
QCoro::Task<> turn();

// Hands an error that escaped a job to the handler the application installed; when none takes
// it, the program ends as with any uncaught exception.
void unhandled(std::exception_ptr error);

// The application's unhandled-error handling: returns whether it took the error. App installs
// it while it lives (an empty function removes it).
void setUnhandledHandler(std::function<bool(std::exception_ptr)> handler);

} // namespace Jobs
