/*
 * Lets a benchmark run press Batch Convert by itself. startIfAsked checks two environment
 * variables, sets QuitWhenDone and clears ShowWhenDone in the store, and then starts a detached
 * coroutine that triggers the toolbar action.
 */
#include "app/BenchConvert.h"

#include "app/App.h"
#include "app/Jobs.h"
#include "app/ScanFolder.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/main/WindowMain.h"

#include <QAction>
#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace BenchConvert {

void startIfAsked(App &app)
{
    if (qEnvironmentVariable("LUMENCRAFTER_BENCH_CONVERT") != QLatin1String("1") &&
        qEnvironmentVariable("LC_BENCH_BATCH_CONVERT") != QLatin1String("1")) // the name bench/run uses
        return;
    app.root().SetBoolean(QLatin1String(PreferenceKeys::QuitWhenDone), true);
    app.root().SetBoolean(QLatin1String(PreferenceKeys::ShowWhenDone), false);
    [](QPointer<App> app) -> QCoro::Task<> {
        try {
            // This loop polls every 10 ms while fs exists and has not finished. The QPointer ends
            // the wait if the App is destroyed meanwhile.
            while (app && app->fs && !app->fs->finished())
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await Jobs::turn();
            if (app)
                app->mainWindow().ToolbarItemConvert->trigger();
        } catch (...) {
            Jobs::unhandled(std::current_exception());
        }
    }(&app);
}

} // namespace BenchConvert
