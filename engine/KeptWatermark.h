#pragma once
// The watermark picture, decoded once for every worker and kept while its file stays the same: the
// same path, device, inode, size and modification time. The watermark options are read at every
// picture and name the file each time; a picture decoded for every picture on every worker at once
// multiplied its memory. Drawn at its own size, it is kept at its own size. The one memory budget
// of the jobs counts what is kept (bytes()).
#include <QImage>
#include <QString>
#include <QtGlobal>

#include "platform/FileIdentity.h"

#include <future>
#include <mutex>
#include <optional>

namespace Engine {

class KeptWatermark {
public:
    // The picture of the file at `path`, upright at its own size; null when it is no readable
    // picture or its decode is refused. The first caller for a file decodes it, later and
    // concurrent callers take that picture.
    QImage picture(const QString &path);
    // Whether the picture of the file at `path`, as the file is now, is kept or being decoded.
    bool holds(const QString &path) const;
    // What the kept picture holds; 0 while it is being decoded (its decode counts as the work of
    // the picture that asked for it).
    qint64 bytes() const;
    // Lets the kept picture go; pictures drawing it keep their copy until they are done.
    void release();

    // A file as it is now: where it lies and what it holds.
    struct Identity {
        QString path;
        FileIdentity file;
        bool operator==(const Identity &) const = default;
    };

private:
    void forget(const Identity &identity);   // unless another file's picture is kept meanwhile

    mutable std::mutex mutex_;
    std::optional<Identity> identity_;
    std::shared_future<QImage> picture_;
};

} // namespace Engine
