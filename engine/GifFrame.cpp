#include "engine/GifFrame.h"

#include "engine/ByteSource.h"

#include <QByteArray>
#include <QtEndian>

#include <array>

namespace Engine {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

// Counts the pixels LZW codes give, as a decoder builds its table, without making them: each
// entry is as long as the entry it extends and one more.
class LzwCount {
public:
    explicit LzwCount(int rootBits)
        : rootBits_(rootBits)
        , clear_(1 << rootBits)
    {
        reset();
    }

    // Feeds one byte of image data; false once a code is one no table holds. Bytes after the end
    // code are passed over.
    bool feed(int byte)
    {
        if (ended_)
            return true;
        bits_ |= quint32(byte) << held_;
        held_ += 8;
        while (held_ >= codeBits_ && !ended_) {
            const int code = int(bits_ & ((1u << codeBits_) - 1));
            bits_ >>= codeBits_;
            held_ -= codeBits_;
            if (!take(code))
                return false;
        }
        return true;
    }

    qint64 pixels() const { return pixels_; }

private:
    void reset()
    {
        codeBits_ = rootBits_ + 1;
        next_ = clear_ + 2;
        previous_ = -1;
    }

    bool take(int code)
    {
        if (code == clear_) {
            reset();
            return true;
        }
        if (code == clear_ + 1) {   // end of information
            ended_ = true;
            return true;
        }
        if (previous_ < 0) {
            if (code > clear_)
                return false;
            pixels_ += 1;
            previous_ = code;
            return true;
        }
        if (code > next_)
            return false;
        const int length = code == next_ ? lengthOf(previous_) + 1 : lengthOf(code);
        pixels_ += length;
        if (next_ < kMaxCodes) {
            lengths_[size_t(next_)] = lengthOf(previous_) + 1;
            if (++next_ == 1 << codeBits_ && codeBits_ < kMaxCodeBits)
                ++codeBits_;
        }
        previous_ = code;
        return true;
    }

    int lengthOf(int code) const { return code < clear_ ? 1 : lengths_[size_t(code)]; }

    const int rootBits_;
    const int clear_;
    int codeBits_ = 0;
    int next_ = 0;
    int previous_ = -1;
    bool ended_ = false;
    quint32 bits_ = 0;
    int held_ = 0;
    qint64 pixels_ = 0;
    std::array<int, kMaxCodes> lengths_ {};
};

// Passes over sub-blocks up to the empty one that ends them, handing each byte to `take`; false
// when the data end first or `take` refuses a byte.
template <typename Take>
bool subBlocks(ByteSource &data, Take take)
{
    for (int size = data.next(); size != 0; size = data.next()) {
        if (size < 0)
            return false;
        for (int i = 0; i < size; ++i) {
            const int byte = data.next();
            if (byte < 0 || !take(byte))
                return false;
        }
    }
    return true;
}

bool colourTableSkipped(ByteSource &data, int packed) { return !(packed & 0x80) || data.skip(3 * (2 << (packed & 7))); }

} // namespace

bool gifIsWhole(QIODevice &file)
{
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(13);
    if (head.size() < 13)
        return false;
    ByteSource data(file, 13);
    if (!colourTableSkipped(data, static_cast<unsigned char>(head.at(10))))
        return false;
    for (;;) {
        const int introducer = data.next();
        if (introducer == '!') {   // an extension: its label, then its sub-blocks
            if (data.next() < 0 || !subBlocks(data, [](int) { return true; }))
                return false;
        } else if (introducer == ',') {
            std::array<uchar, 9> frame {};
            for (uchar &byte : frame) {
                const int value = data.next();
                if (value < 0)
                    return false;
                byte = uchar(value);
            }
            const qint64 pixels = qint64(qFromLittleEndian<quint16>(&frame[4])) * qFromLittleEndian<quint16>(&frame[6]);
            const int rootBits = colourTableSkipped(data, frame[8]) ? data.next() : -1;
            if (rootBits < 1 || rootBits > kMaxCodeBits - 1)
                return false;
            LzwCount codes(rootBits);
            return subBlocks(data, [&codes](int byte) { return codes.feed(byte); }) && codes.pixels() >= pixels;
        } else {
            return false;   // the trailer or damage before the first picture
        }
    }
}

} // namespace Engine
