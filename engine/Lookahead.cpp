/*
 * Prepares pictures ahead of their turn. start runs prepare on Qt's global thread pool and records
 * the source file's size and modification time beside the request. take gives that future back
 * only when the file still shows both and sameWork finds that the new request asks for the same
 * output. keepOnly drops the entries whose paths are no longer listed.
 */
#include "engine/Lookahead.h"

#include "engine/core/ExportFormat.h"
#include "engine/core/OutputSize.h"
#include "engine/core/Watermark.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

using namespace Engine;

namespace Lookahead {

Prepared prepare(const PictureRequest &request)
{
    Prepared prepared;
    prepared.rendered = renderPicture(request);
    prepared.made = !prepared.rendered.picture.isNull();
    if (prepared.made)
        prepared.bytes = encodePicture(prepared.rendered.picture, request.output);
    // The decoded picture is dropped once it is encoded, so a waiting entry holds the bytes and
    // the rest of the render result, not the pixels.
    prepared.rendered.picture = QImage();
    return prepared;
}

namespace {
// The size step keeps the job's previous size only for a size word that matches no case and no
// crop adjustment; only then does the job's newSize reach the picture.
bool usesPreviousSize(const PictureRequest &request)
{
    // getSize runs on a 1 x 1 picture with this marker as the previous size; the marker comes back
    // only when neither the size word nor the crop step gave a number.
    constexpr int marker = std::numeric_limits<int>::min();
    return getSize(1, 1, request.size, request.crop, marker) == marker;
}
} // namespace

bool sameWork(const PictureRequest &ahead, const PictureRequest &now)
{
    // Naming and destination do not change the bytes, so they are copied from ahead before the
    // whole requests are compared.
    PictureRequest compared = now;
    compared.naming = ahead.naming;
    compared.destination = ahead.destination;
    if (!usesPreviousSize(now))
        compared.newSize = ahead.newSize;
    // The instant matters only through the text it gives.
    if (watermarkText(ahead.watermark, ahead.row.path) == watermarkText(now.watermark, now.row.path))
        compared.watermark.now = ahead.watermark.now;
    return compared == ahead;
}

bool Queue::holds(const QString &path) const
{
    for (const Entry &entry : entries_) {
        if (entry.request.row.path == path)
            return true;
    }
    return false;
}

void Queue::start(const PictureRequest &request)
{
    const QFileInfo file(request.row.path);
    entries_.push_back({request, file.size(), file.lastModified(), QtConcurrent::run(prepare, request)});
}

void Queue::keepOnly(const QStringList &paths)
{
    std::erase_if(entries_, [&](const Entry &entry) { return !paths.contains(entry.request.row.path); });
}

std::optional<QFuture<Prepared>> Queue::take(const PictureRequest &request)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->request.row.path != request.row.path)
            continue;
        // The entry is removed whether or not it matches, so a stale preparation is never offered
        // twice.
        const Entry found = std::move(*entry);
        entries_.erase(entry);
        const QFileInfo file(request.row.path);
        if (file.size() == found.size && file.lastModified() == found.modified && sameWork(found.request, request))
            return found.work;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Lookahead
