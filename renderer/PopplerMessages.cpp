/*
 * Routes Poppler's single process-wide message handler either to a no-op or to a PopplerMessages
 * object, which prints each message to standard error while its allowance lasts and counts the
 * lines it printed.
 */
#include "renderer/PopplerMessages.h"

#include <poppler-qt6.h>

#include <cstdio>
#include <mutex>

namespace Renderer {

namespace {
void drop(const QString &, const QVariant &) {}
} // namespace

void dropPopplerMessages()
{
    static std::once_flag installed; // Poppler's handler is one per process
    std::call_once(installed, [] { Poppler::setDebugErrorFunction(drop, QVariant()); });
}

PopplerMessages::PopplerMessages()
{
    Poppler::setDebugErrorFunction(
        [](const QString &message, const QVariant &closure) { static_cast<PopplerMessages *>(closure.value<void *>())->pass(message); },
        QVariant::fromValue(static_cast<void *>(this)));
}

void PopplerMessages::pass(const QString &message)
{
    if (left_ <= 0)
        return;
    --left_;
    ++passed_;
    // The last line allowed is marked, so a log cut short shows that later messages were dropped.
    std::fprintf(stderr, "lumencrafter2-renderer: %s%s\n", qPrintable(message),
                 left_ == 0 ? " (further messages of this document dropped)" : "");
}

} // namespace Renderer
