#include "engine/KeptWatermark.h"

#include "engine/PictureLoader.h"

#include <chrono>
#include <thread>

namespace Engine {

namespace {

std::optional<KeptWatermark::Identity> identityOf(const QString &path)
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    return file ? std::optional(KeptWatermark::Identity{path, *file}) : std::nullopt;
}

// A file changed in the file clock's current tick could change again within it unseen. Its decode
// waits for the tick to pass (a few milliseconds), so that the picture can be kept; a change time
// further ahead (a clock set back, another machine's file server) is not waited for.
void waitForItsTick(const FileIdentity &file)
{
    constexpr qint64 kLongestTickNs = 50'000'000;
    for (qint64 now = FileIdentity::coarseNow(); !file.settledBefore(now) && file.changedNs - now < kLongestTickNs;
         now = FileIdentity::coarseNow())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

KeptWatermark::KeptWatermark(Decode decode)
    : decode_(std::move(decode))
{
}

QImage KeptWatermark::decodeWhole(QFile &file)
{
    const std::optional<SourcePicture> source = probePicture(file);
    return source ? decodePicture(*source, QSize(), file) : QImage();
}

KeptWatermark::Decoded KeptWatermark::decodeAsItIs(const Identity &identity) const
{
    QFile file(identity.path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (const std::optional<FileIdentity> opened = FileIdentity::of(file.handle()))
        waitForItsTick(*opened);
    const qint64 start = FileIdentity::coarseNow();
    Decoded decoded;
    decoded.picture = decode_(file);
    const std::optional<FileIdentity> read = FileIdentity::of(file.handle());
    decoded.keep = read && *read == identity.file && read->settledBefore(start);
    return decoded;
}

QImage KeptWatermark::picture(const QString &path)
{
    const std::optional<Identity> identity = identityOf(path);
    if (!identity)
        return {};
    std::promise<QImage> decoded;
    std::shared_future<QImage> kept;
    {
        const std::lock_guard lock(mutex_);
        if (identity_ == identity) {
            kept = picture_;
        } else {
            identity_ = identity;
            picture_ = decoded.get_future().share();
        }
    }
    // Waited for and decoded outside the lock, so that asking what is kept never waits for a decode.
    if (kept.valid())
        return kept.get();
    try {
        const Decoded made = decodeAsItIs(*identity);
        decoded.set_value(made.picture);
        // Not known to be the file as it stays: the picture stands for this draw only.
        if (!made.keep)
            forget(*identity);
        return made.picture;
    } catch (...) {
        // Those waiting for it get the error too; the next picture tries again.
        decoded.set_exception(std::current_exception());
        forget(*identity);
        throw;
    }
}

void KeptWatermark::forget(const Identity &identity)
{
    const std::lock_guard lock(mutex_);
    if (identity_ == identity) {
        identity_.reset();
        picture_ = {};
    }
}

bool KeptWatermark::holds(const QString &path) const
{
    const std::optional<Identity> identity = identityOf(path);
    const std::lock_guard lock(mutex_);
    return identity && identity_ == identity;
}

qint64 KeptWatermark::bytes() const
{
    const std::lock_guard lock(mutex_);
    const bool decoded = picture_.valid() && picture_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    return decoded ? picture_.get().sizeInBytes() : 0;
}

void KeptWatermark::release()
{
    const std::lock_guard lock(mutex_);
    identity_.reset();
    picture_ = {};
}

} // namespace Engine
