#include "engine/KeptWatermark.h"

#include "engine/PictureLoader.h"

namespace Engine {

namespace {

std::optional<KeptWatermark::Identity> identityOf(const QString &path)
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    return file ? std::optional(KeptWatermark::Identity{path, *file}) : std::nullopt;
}

} // namespace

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
        const QImage made = loadPicture(path);
        decoded.set_value(made);
        // A file changed during the decode: the picture stands for this draw only.
        if (identityOf(path) != identity)
            forget(*identity);
        return made;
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
