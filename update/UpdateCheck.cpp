/*
 * Starts version-file downloads and runs the start-up poll one tick at a time, counting ticks in
 * the caller's counter.
 */
#include "update/UpdateCheck.h"

#include "update/URLAccess.h"
#include "update/VersionFile.h"

namespace UpdateCheck {

URLAccess *startVersionDownload(QObject *owner, const QUrl &url)
{
    auto *transfer = new URLAccess(owner);
    transfer->File = VersionFile::path();
    transfer->URL = url;
    transfer->ReplaceExisting = true;
    transfer->Open();
    return transfer;
}

Tick startupTick(int &checkUpdate, double runningBuild)
{
    ++checkUpdate;
    // The count rises before the check, so a counter at 5 becomes 6 here and gives up without
    // looking for the file.
    if (checkUpdate > 5)
        return Tick::GivenUp;
    const std::optional<VersionFile::Contents> file = VersionFile::take();
    if (!file)
        return Tick::Waiting;
    return VersionFile::isNewer(runningBuild, file->build) ? Tick::Newer : Tick::Current;
}

} // namespace UpdateCheck
