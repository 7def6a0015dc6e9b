#pragma once
// The cooperative jobs of the program run as coroutines on the GUI thread. Where a job gives the
// others a turn it awaits one pass of the event loop; nothing is locked, because nothing runs
// beside it on another thread.
#include <QCoro/QCoroTask>

#include <exception>

namespace Jobs {

// Suspends the calling coroutine for one pass of the event loop.
QCoro::Task<> turn();

// Hands an error that escaped a job to the application's unhandled-error handling; rethrows it
// when there is no application object to take it.
void unhandled(std::exception_ptr error);

} // namespace Jobs
