#include "jobs/Lookahead.h"

#include "jobs/Budget.h"

#include "engine/ExportFormat.h"
#include "engine/OutputSize.h"
#include "engine/PdfDocument.h"
#include "engine/PictureLoader.h"
#include "engine/PixelLimits.h"
#include "engine/PngWriter.h"
#include "engine/Watermark.h"
#include "renderer/PageRenders.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Engine;

namespace Lookahead {

Prepared prepare(const PictureRequest &request, QThreadPool *bands)
{
    Prepared prepared;
    prepared.rendered = renderPicture(request);
    prepared.made = !prepared.rendered.picture.isNull();
    if (prepared.made)
        prepared.encoded = encodeForSave(prepared.rendered.picture, request, bands);
    prepared.rendered.picture = QImage();
    return prepared;
}

Prepared prepareUnlessStopped(const PictureRequest &request, const std::atomic_bool &stop, QThreadPool *bands,
                              qint64 pageBytes)
{
    Prepared prepared;
    if (stop)
        return prepared;
    prepared.rendered = renderUnlessStopped(request, stop, pageBytes);
    prepared.made = !prepared.rendered.picture.isNull() && !stop;
    if (prepared.made)
        prepared.encoded = encodeForSave(prepared.rendered.picture, request, bands);
    prepared.rendered.picture = QImage();
    return prepared;
}

namespace {
// The size step keeps the job's previous size only for a size word that matches no case and no
// crop adjustment; only then does the job's newSize reach the picture.
bool usesPreviousSize(const PictureRequest &request)
{
    constexpr int marker = std::numeric_limits<int>::min();
    return getSize(1, 1, request.size, request.crop, marker) == marker;
}
} // namespace

namespace {
// The encoded bytes a picture of this many pixels holds while it is encoded: a PNG goes to its
// file band by band, the other formats are encoded whole first.
qint64 encodedBytes(const PictureRequest &request, qint64 pixels)
{
    switch (fileFormat(request.output.format)) {
    case FileFormat::Png:
        return std::min(3 * pixels, pngBytesInFlight());
    case FileFormat::Psd:
        return 3 * pixels;
    case FileFormat::Jpeg:
        break;
    }
    return pixels / 2;
}

// A PDF page: the rendered page, the edited copy and the encoded bytes, and its renderer.
qint64 pageWorkingSet(const PictureRequest &request)
{
    const QSize pixels = pdfPageSize(request).pixels;
    if (!pixels.isValid() || !withinPixelLimit(pixels))
        return 0; // no page is made
    const qint64 made = qint64(pixels.width()) * pixels.height();
    return 8 * made + encodedBytes(request, made) + Renderer::kRendererBaseline;
}

// A picture: what its decode holds as the pipeline asks for it, the resized picture and its
// encoded bytes.
qint64 pictureWorkingSet(const PictureRequest &request)
{
    const std::optional<SourcePicture> source = probePicture(request.row.path);
    if (!source)
        return 0;
    const QSize original = source->upright;
    const int size = getSize(original.width(), original.height(), request.size, request.crop, request.newSize);
    const ScalePlan plan = scalePlan(original, size, request.size, request.crop);
    // What the pipeline's decode holds, as it asks for it; a picture the decode gate refuses
    // allocates nothing.
    const qint64 decoding = decodeBytes(*source, plan.scale ? plan.size : QSize());
    if (decoding > kMaxDecodeBytes)
        return 0;
    // A picture kept at its own size is neither reduced nor copied.
    const bool resized = plan.scale && plan.size != original;
    const qint64 made = resized ? qint64(plan.size.width()) * plan.size.height() : qint64(original.width()) * original.height();
    return decoding + (resized ? 4 * made : 0) + encodedBytes(request, made);
}
} // namespace

qint64 pageBytes(qint64 admitted) { return admitted + kPageMargin; }

qint64 pageAlone(const PictureRequest &request)
{
    return PdfDocument::pageBound(pdfPageSize(request).pixels) + Renderer::kRendererBaseline;
}

// The picture or page, and the decode of the watermark picture it draws while that is not kept.
qint64 workingSet(const PictureRequest &request)
{
    const qint64 made = request.pdf ? pageWorkingSet(request) : pictureWorkingSet(request);
    return made > 0 ? made + watermarkBytes(request.watermark) : 0;
}

bool sameWork(const PictureRequest &ahead, const PictureRequest &now)
{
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

Queue::Queue(Budget &budget, int pictures)
    : budget_(budget)
    , pictures_(pictures)
{
}

Queue::~Queue() { stop(); }

void Queue::stop()
{
    for (const Entry &entry : entries_)
        entry.piece->callOff();
    entries_.clear();
}

bool Queue::full() const { return int(entries_.size()) >= pictures_ || budget_.busy(); }

bool Queue::holds(const QString &path) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&path](const Entry &entry) { return entry.request.row.path == path; });
}

void Queue::start(const PictureRequest &request, qint64 cost)
{
    const QFileInfo file(request.row.path);
    Handle piece = budget_.startAhead(budget_.preparing(request), cost);
    entries_.push_back({request, file.size(), file.lastModified(), std::move(piece)});
}

void Queue::keepOnly(const QStringList &paths)
{
    std::erase_if(entries_, [&](const Entry &entry) {
        const bool gone = !paths.contains(entry.request.row.path);
        if (gone)
            entry.piece->callOff(); // nobody will take it
        return gone;
    });
}

Handle Queue::take(const PictureRequest &request)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&request](const Entry &entry) { return entry.request.row.path == request.row.path; });
    if (found == entries_.end())
        return nullptr;
    const Entry entry = std::move(*found);
    entries_.erase(found);
    const QFileInfo file(request.row.path);
    if (file.size() != entry.size || file.lastModified() != entry.modified || !sameWork(entry.request, request)) {
        entry.piece->callOff(); // stale: made anew at its turn
        return nullptr;
    }
    budget_.claim(entry.piece);
    return entry.piece;
}

} // namespace Lookahead
