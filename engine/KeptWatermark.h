#pragma once
// The watermark picture, decoded once for every worker and kept while its file stays the same: the
// same path, device, inode, size, modification time and change time (which no tool can set back,
// so that a picture rewritten in place with its size and modification time restored is decoded
// anew). The watermark options are read at every picture and name the file each time; a picture
// decoded for every picture on every worker at once multiplied its memory. Drawn at its own size,
// it is kept at its own size. The one memory budget of the jobs counts what is kept (bytes()).
#include <QFile>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include "platform/FileIdentity.h"

#include <functional>
#include <future>
#include <mutex>
#include <optional>

namespace Engine {

class KeptWatermark {
public:
    // How the picture of an open file is made: by default decoded upright at its own size.
    using Decode = std::function<QImage(QFile &file)>;
    explicit KeptWatermark(Decode decode = decodeWhole);

    // The picture of the file at `path`, upright at its own size; null when it is no readable
    // picture or its decode is refused. The first caller for a file decodes it, later and
    // concurrent callers take that picture. It is kept only when what was decoded is known to be
    // the file as it stays: read from one open file whose identity is the path's, last changed in
    // an earlier tick of the file clock than the decode began (file times are as coarse as that
    // clock: a write within the same tick, or during the decode, would otherwise go unseen).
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

    static QImage decodeWhole(QFile &file);

private:
    struct Decoded {
        QImage picture;
        bool keep = false;
    };
    Decoded decodeAsItIs(const Identity &identity) const;
    void forget(const Identity &identity);   // unless another file's picture is kept meanwhile

    const Decode decode_;
    mutable std::mutex mutex_;
    std::optional<Identity> identity_;
    std::shared_future<QImage> picture_;
};

} // namespace Engine
