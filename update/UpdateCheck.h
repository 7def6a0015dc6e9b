#pragma once
// The two steps that the main window and the update window share: starting a download of the
// version file, and the main window's start-up poll, which looks for the file on its first five
// ticks and gives up on the sixth.
#include <QUrl>

class QObject;
class URLAccess;

namespace UpdateCheck {

// A new download of `url` into the version file's place (replacing a file there), owned by
// `owner`, already started.
URLAccess *startVersionDownload(QObject *owner, const QUrl &url);

enum class Tick {
    Waiting,   // no file yet: the next tick looks again
    GivenUp,   // the sixth tick came without a file: stop polling
    Current,   // the file was taken; its build is not newer: stop polling, show nothing
    Newer,     // the file was taken; its build is newer: stop polling, show the update window
};

// One tick of the start-up poll: counts it in `checkUpdate` and, on ticks 1 to 5, takes the
// version file when it is there and compares its build with `runningBuild`.
Tick startupTick(int &checkUpdate, double runningBuild);

inline bool stopsPolling(Tick tick) { return tick != Tick::Waiting; }

} // namespace UpdateCheck
