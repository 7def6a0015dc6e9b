#include "jobs/Lookahead.h"

#include "engine/ExportFormat.h"
#include "engine/JpegFrame.h"
#include "engine/OutputSize.h"
#include "engine/PngWriter.h"
#include "engine/Watermark.h"

#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Engine;

namespace Lookahead {

Prepared prepare(const PictureRequest &request)
{
    Prepared prepared;
    prepared.rendered = renderPicture(request);
    prepared.made = !prepared.rendered.picture.isNull();
    if (prepared.made)
        prepared.encoded = encodeForSave(prepared.rendered.picture, request);
    prepared.rendered.picture = QImage();
    return prepared;
}

Prepared prepareUnlessStopped(const PictureRequest &request, const std::atomic_bool &stop)
{
    Prepared prepared;
    if (stop)
        return prepared;
    prepared.rendered = renderUnlessStopped(request, stop);
    prepared.made = !prepared.rendered.picture.isNull() && !stop;
    if (prepared.made)
        prepared.encoded = encodeForSave(prepared.rendered.picture, request);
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

// A PDF page: the rendered page, the edited copy and the encoded bytes.
qint64 pageWorkingSet(const PictureRequest &request)
{
    const QSize pixels = pdfPageSize(request).pixels;
    if (!pixels.isValid())
        return 0;
    const qint64 made = qint64(pixels.width()) * pixels.height();
    return 8 * made + encodedBytes(request, made);
}
} // namespace

qint64 workingSet(const PictureRequest &request)
{
    if (request.pdf)
        return pageWorkingSet(request);
    const QFileInfo file(request.row.path);
    QImageReader reader(file.filePath());
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return 0;
    const bool sideways = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize original = sideways ? stored.transposed() : stored;
    const qint64 pixels = qint64(original.width()) * original.height();
    const int size = getSize(original.width(), original.height(), request.size, request.crop, request.newSize);
    const ScalePlan plan = scalePlan(original, size, request.size, request.crop);
    // A picture kept at its own size is neither reduced nor copied.
    const bool resized = plan.scale && plan.size != original;
    const qint64 made = resized ? qint64(plan.size.width()) * plan.size.height() : pixels;
    // A JPEG decoder step covers the target with at most twice its sides.
    const bool reduced = resized && reader.format() == "jpeg" && made < pixels;
    const qint64 decoded = reduced ? std::min(pixels, 4 * made) : pixels;
    const qint64 encoded = encodedBytes(request, made);
    // A progressive JPEG keeps all its coefficients while it decodes, at any scale.
    const std::optional<JpegFrame> frame = reader.format() == "jpeg" ? readJpegFrame(file.filePath()) : std::nullopt;
    const qint64 coefficients = frame && frame->wholeBuffer ? frame->coefficientBytes : 0;
    return coefficients + 4 * decoded + (resized ? 4 * made : 0) + encoded;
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

bool Queue::holds(const QString &path) const
{
    for (const Entry &entry : entries_) {
        if (entry.request.row.path == path)
            return true;
    }
    return false;
}

Queue::Queue(Limits limits)
    : limits_(limits)
{
    pool_->setMaxThreadCount(std::max(QThread::idealThreadCount(), 1));
}

Queue::~Queue()
{
    stop();
    // The pool's destructor waits for its threads; a worker of the application's pool does the
    // waiting, so the job goes without holding up the GUI thread.
    QThreadPool::globalInstance()->start([pool = pool_.release()] { delete pool; });
}

void Queue::stop()
{
    for (const Entry &entry : entries_)
        entry.stop->store(true);
    entries_.clear();
}

// Work that has finished holds only its encoded bytes.
qint64 Queue::held() const
{
    return std::accumulate(entries_.begin(), entries_.end(), qint64(0), [](qint64 sum, const Entry &entry) {
        return sum + (entry.work.isFinished() ? entry.work.result().encoded.bytesHeld() : entry.cost);
    });
}

bool Queue::full() const
{
    const auto unfinished = std::count_if(entries_.begin(), entries_.end(), [](const Entry &entry) { return !entry.work.isFinished(); });
    return int(entries_.size()) >= limits_.pictures || unfinished >= pool_->maxThreadCount();
}

bool Queue::fits(qint64 cost) const
{
    if (full())
        return false;
    return (entries_.empty() && current_ == 0) || current_ + held() + cost <= limits_.bytes;
}

void Queue::start(const PictureRequest &request, qint64 cost)
{
    const QFileInfo file(request.row.path);
    auto stop = std::make_shared<std::atomic_bool>(false);
    QFuture<Prepared> work = QtConcurrent::run(pool_.get(), [request, stop] { return prepareUnlessStopped(request, *stop); });
    if (context_ && finished_)
        work.then(context_.data(), [call = finished_](const Prepared &) { call(); });
    entries_.push_back({request, file.size(), file.lastModified(), cost, std::move(work), std::move(stop)});
}

void Queue::whenFinished(QObject *context, std::function<void()> call)
{
    context_ = context;
    finished_ = std::move(call);
}

void Queue::keepOnly(const QStringList &paths)
{
    std::erase_if(entries_, [&](const Entry &entry) {
        const bool gone = !paths.contains(entry.request.row.path);
        if (gone)
            entry.stop->store(true); // nobody will take it
        return gone;
    });
}

std::optional<QFuture<Prepared>> Queue::take(const PictureRequest &request)
{
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->request.row.path != request.row.path)
            continue;
        const Entry found = std::move(*entry);
        entries_.erase(entry);
        current_ = found.cost;
        const QFileInfo file(request.row.path);
        if (file.size() == found.size && file.lastModified() == found.modified && sameWork(found.request, request))
            return found.work;
        found.stop->store(true); // stale: made anew at its turn
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Lookahead
