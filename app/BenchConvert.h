#pragma once
// Benchmark runs only: with LUMENCRAFTER_BENCH_CONVERT=1 (or LC_BENCH_BATCH_CONVERT=1) in the environment the program presses
// Batch Convert by itself once the files and folders named on its command line are in the list
// (the latest folder scan has ended), with QuitWhenDone set and ShowWhenDone cleared in the
// store, so that it converts the list into the destination folder and exits after the end
// steps without a user. Nothing happens without the variable.
class App;

namespace BenchConvert {

void startIfAsked(App &app);

} // namespace BenchConvert
