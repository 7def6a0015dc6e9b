#pragma once
// Reading a file's bytes one after another from a position, a block at a time: the walks that
// check a picture's data without holding the file.
#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

namespace Engine {

class ByteSource {
public:
    ByteSource(QIODevice &device, qint64 from)
        : device_(device)
        , position_(from)
    {
    }

    // The next byte; -1 at the end of the data.
    int next()
    {
        if (at_ == block_.size() && !fill())
            return -1;
        return static_cast<unsigned char>(block_[at_++]);
    }

    // Passes over the bytes before the next `byte`, which next() then gives; false when the data
    // end first.
    bool skipUntil(char byte)
    {
        for (;;) {
            if (at_ == block_.size() && !fill())
                return false;
            const qsizetype found = block_.indexOf(byte, at_);
            if (found >= 0) {
                at_ = found;
                return true;
            }
            at_ = block_.size();
        }
    }

    // Passes over `count` bytes; false when the data end first.
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (at_ == block_.size() && !fill())
                return false;
            const qint64 step = std::min<qint64>(count, block_.size() - at_);
            at_ += step;
            count -= step;
        }
        return true;
    }

private:
    static constexpr qint64 kBlockBytes = 64 * 1024;

    bool fill()
    {
        if (!device_.seek(position_))
            return false;
        block_ = device_.read(kBlockBytes);
        position_ += block_.size();
        at_ = 0;
        return !block_.isEmpty();
    }

    QIODevice &device_;
    qint64 position_;
    QByteArray block_;
    qsizetype at_ = 0;
};

} // namespace Engine
