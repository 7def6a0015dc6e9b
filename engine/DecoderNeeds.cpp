#include "engine/DecoderNeeds.h"

#include "engine/JpegFrame.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace Engine {

namespace {

// Sizes from a damaged header can be far beyond any memory: products saturate there.
qint64 saturatedBytes(double bytes) { return bytes < double(qint64(1) << 62) ? qint64(bytes) : qint64(1) << 62; }

// The bytes of the picture a decoder gives for samples of `bits`: 32-bit pixels for 8 bits or
// fewer, 64-bit for 16, four floats beyond.
int pictureBytesPerPixel(int bits) { return bits <= 8 ? 4 : bits <= 16 ? 8 : 16; }

std::optional<DecoderNeeds> jpegNeeds(const QString &path)
{
    const std::optional<JpegFrame> frame = readJpegFrame(path);
    if (!frame)
        return std::nullopt;
    DecoderNeeds needs;
    needs.buffers = frame->wholeBuffer ? frame->coefficientBytes : 0;
    return needs;
}

// The signature, then the image header chunk: width, height, bit depth.
std::optional<DecoderNeeds> pngNeeds(QFile &file)
{
    const QByteArray head = file.read(8 + 8 + 9);
    if (head.size() < 25 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    DecoderNeeds needs;
    needs.bytesPerPixel = pictureBytesPerPixel(static_cast<unsigned char>(head.at(24)));
    return needs;
}

// The logical screen: the decoder makes a picture of the whole screen, and a copy of what a frame
// covers when the frame is to be undone.
std::optional<DecoderNeeds> gifNeeds(QFile &file)
{
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return std::nullopt;
    const auto *screen = reinterpret_cast<const uchar *>(head.constData() + 6);
    DecoderNeeds needs;
    needs.canvas = QSize(qFromLittleEndian<quint16>(screen), qFromLittleEndian<quint16>(screen + 2));
    needs.bytesPerPixel = 8;
    return needs;
}

// The first directory of a TIFF or BigTIFF file.
class TiffDirectory {
public:
    TiffDirectory(QFile &file, std::initializer_list<quint16> tags)
        : file_(file)
        , wanted_(tags)
    {
    }

    // Reads the header and the directory's entries; false when either is cut off or damaged.
    bool read()
    {
        const QByteArray head = file_.read(16);
        if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM")))
            return false;
        little_ = head.startsWith("II");
        const quint64 version = number(head.mid(2, 2));
        if (version == 43) {   // BigTIFF: eight-byte offsets and counts
            if (head.size() < 16 || number(head.mid(4, 2)) != 8)
                return false;
            wide_ = true;
        } else if (version != 42) {
            return false;
        }
        const std::optional<quint64> entries = numberAt(number(wide_ ? head.mid(8, 8) : head.mid(4, 4)), countBytes());
        // More entries than the TIFF reader accepts: no directory.
        if (!entries || *entries > 4096)
            return false;
        const qint64 first = file_.pos();
        for (quint64 i = 0; i < *entries; ++i) {
            if (!readEntry(first + qint64(i) * entryBytes()))
                return false;
        }
        return true;
    }

    // The first value of a tag with a number type; none when the directory does not hold it.
    std::optional<quint64> value(quint16 tag) const
    {
        const auto found = values_.find(tag);
        return found == values_.end() ? std::nullopt : std::optional<quint64>(found->second);
    }

private:
    int countBytes() const { return wide_ ? 8 : 2; }
    int entryBytes() const { return wide_ ? 20 : 12; }
    int inlineBytes() const { return wide_ ? 8 : 4; }

    quint64 number(const QByteArray &bytes) const
    {
        std::array<uchar, 8> buffer {};
        std::memcpy(buffer.data() + (little_ ? 0 : 8 - bytes.size()), bytes.constData(), size_t(bytes.size()));
        return little_ ? qFromLittleEndian<quint64>(buffer.data()) : qFromBigEndian<quint64>(buffer.data());
    }

    std::optional<quint64> numberAt(quint64 offset, int bytes)
    {
        if (offset > quint64(file_.size()) || !file_.seek(qint64(offset)))
            return std::nullopt;
        const QByteArray read = file_.read(bytes);
        if (read.size() != bytes)
            return std::nullopt;
        return number(read);
    }

    // Keeps the first value of the tags asked for, of number types (BYTE, SHORT, LONG, LONG8); a
    // value too large to stand in the entry is read where the entry points. Other tags are not
    // read: the TIFF reader passes over damage in tags it does not need.
    bool readEntry(qint64 at)
    {
        if (!file_.seek(at))
            return false;
        const QByteArray bytes = file_.read(entryBytes());
        if (bytes.size() != entryBytes())
            return false;
        const auto tag = quint16(number(bytes.left(2)));
        const int type = int(number(bytes.mid(2, 2)));
        const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
        const quint64 count = number(bytes.mid(4, countBytes() == 2 ? 4 : 8));
        if (!wanted_.contains(tag) || size == 0 || count == 0)
            return true;
        const QByteArray field = bytes.mid(entryBytes() - inlineBytes());
        const std::optional<quint64> value =
            count > quint64(inlineBytes() / size) ? numberAt(number(field), size) : number(field.left(size));
        if (!value)
            return false;
        values_[tag] = *value;
        return true;
    }

    QFile &file_;
    const QList<quint16> wanted_;
    bool little_ = true;
    bool wide_ = false;
    std::map<quint16, quint64> values_;
};

// The picture beside one strip or tile of decoded samples.
std::optional<DecoderNeeds> tiffNeeds(QFile &file)
{
    enum Tag : quint16 {
        Width = 256, Height = 257, BitsPerSample = 258, SamplesPerPixel = 277, RowsPerStrip = 278,
        TileWidth = 322, TileHeight = 323,
    };
    TiffDirectory directory(file, {Width, Height, BitsPerSample, SamplesPerPixel, RowsPerStrip, TileWidth, TileHeight});
    if (!directory.read())
        return std::nullopt;
    const std::optional<quint64> width = directory.value(Width);
    const std::optional<quint64> height = directory.value(Height);
    if (!width || !height)
        return std::nullopt;
    const quint64 bits = std::clamp<quint64>(directory.value(BitsPerSample).value_or(1), 1, 64);
    const quint64 samples = std::clamp<quint64>(directory.value(SamplesPerPixel).value_or(1), 1, 0xFFFF);
    const std::optional<quint64> tileWidth = directory.value(TileWidth);
    const std::optional<quint64> tileHeight = directory.value(TileHeight);
    const bool tiled = tileWidth && tileHeight;
    const double across = double(tiled ? *tileWidth : *width);
    const double rows = double(tiled ? *tileHeight : std::min(directory.value(RowsPerStrip).value_or(*height), *height));
    DecoderNeeds needs;
    needs.bytesPerPixel = pictureBytesPerPixel(int(bits));
    needs.buffers = saturatedBytes(std::ceil(across * double(samples * bits) / 8) * rows);
    return needs;
}

} // namespace

std::optional<DecoderNeeds> readDecoderNeeds(const QString &path, const QByteArray &format)
{
    if (format == "jpeg")
        return jpegNeeds(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (format == "png")
        return pngNeeds(file);
    if (format == "gif")
        return gifNeeds(file);
    if (format == "tiff")
        return tiffNeeds(file);
    return DecoderNeeds{};
}

qint64 decoderBytes(const DecoderNeeds &needs, QSize decoded)
{
    const double width = std::max(decoded.width(), needs.canvas.width());
    const double height = std::max(decoded.height(), needs.canvas.height());
    return saturatedBytes(double(needs.buffers) + width * height * needs.bytesPerPixel);
}

} // namespace Engine
