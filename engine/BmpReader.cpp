#include "engine/BmpReader.h"

#include "engine/BmpHeader.h"
#include "engine/BmpRuns.h"
#include "engine/ByteSource.h"
#include "engine/IconEntries.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace Engine {

namespace {

// A channel its mask picks out of a pixel value, scaled to 8 bits and rounded: v * 255 / max,
// where max is the mask's value shifted down (a 5-bit 31 is 255, a 10-bit 1023 is 255). A mask
// of 0 gives 0.
class Channel {
public:
    explicit Channel(quint32 mask)
        : mask_(mask)
        , shift_(mask ? std::countr_zero(mask) : 0)
        , max_(mask >> shift_)
    {
        // Channels of up to 16 bits through a table, made once a picture.
        if (max_ > 0 && max_ <= 0xffff) {
            table_.resize(size_t(max_) + 1);
            for (quint32 v = 0; v <= max_; ++v)
                table_[v] = scaled(v);
        }
    }

    uchar operator()(quint32 pixel) const
    {
        const quint32 v = (pixel & mask_) >> shift_;
        return table_.empty() ? scaled(v) : table_[v];
    }

private:
    uchar scaled(quint32 v) const { return max_ ? uchar((quint64(v) * 255 + max_ / 2) / max_) : 0; }

    quint32 mask_;
    int shift_;
    quint32 max_;
    std::vector<uchar> table_;
};

constexpr QRgb kTransparent = 0;
using Palette = std::array<QRgb, 256>;

// The header's palette; indices past it are opaque black. None when the file ends within it.
std::optional<Palette> readPalette(QIODevice &file, const BmpHeader &header)
{
    Palette palette;
    palette.fill(qRgb(0, 0, 0));
    const qint64 bytes = qint64(header.colours) * header.colourBytes;
    if (bytes == 0)
        return palette;
    if (!file.seek(header.palette))
        return std::nullopt;
    const QByteArray entries = file.read(bytes);
    if (entries.size() != bytes)
        return std::nullopt;
    const auto *e = reinterpret_cast<const uchar *>(entries.constData());
    for (int i = 0; i < header.colours; ++i, e += header.colourBytes)
        palette[size_t(i)] = qRgb(e[2], e[1], e[0]);
    return palette;
}

// Turns stored rows into pixels: palette indices, or values of 2 to 4 bytes (little-endian) whose
// channels the masks give; without an alpha mask every pixel is opaque.
class RowDecoder {
public:
    RowDecoder(const BmpHeader &header, const Palette &palette)
        : header_(header)
        , palette_(palette)
        , red_(header.masks[0])
        , green_(header.masks[1])
        , blue_(header.masks[2])
        , alpha_(header.masks[3])
    {
    }

    void operator()(const uchar *row, QRgb *line) const
    {
        const int width = header_.size.width();
        const int bits = header_.bits;
        if (bits <= 8) {
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                line[x] = palette_[size_t((row[x / perByte] >> shift) & mask)];
            }
            return;
        }
        const int bytes = bits / 8;
        const bool alpha = header_.masks[3] != 0;
        for (int x = 0; x < width; ++x, row += bytes) {
            quint32 v = 0;
            for (int b = bytes - 1; b >= 0; --b)
                v = v << 8 | row[b];
            line[x] = qRgba(red_(v), green_(v), blue_(v), alpha ? alpha_(v) : 255);
        }
    }

private:
    const BmpHeader &header_;
    const Palette &palette_;
    Channel red_;
    Channel green_;
    Channel blue_;
    Channel alpha_;
};

// The picture's line of the `stored`th row of the file.
QRgb *lineOf(QImage &picture, bool topDown, int stored)
{
    return reinterpret_cast<QRgb *>(picture.scanLine(topDown ? stored : picture.height() - 1 - stored));
}

// Reads every stored row from `at`, the last one perhaps without its padding, decodes it and hands
// it to put(line of the picture, pixels). False when the file ends first.
template <typename Put>
bool readRows(QIODevice &file, qint64 at, const BmpHeader &header, const Palette &palette, QImage &picture, Put &&put)
{
    const qint64 rowBytes = bmpRowBytes(header.size.width(), header.bits);
    const qint64 needed = (qint64(header.size.width()) * header.bits + 7) / 8;
    if (!file.seek(at))
        return false;
    const RowDecoder decode(header, palette);
    QByteArray row(rowBytes, Qt::Uninitialized);
    std::vector<QRgb> pixels(size_t(header.size.width()));
    const int height = header.size.height();
    for (int stored = 0; stored < height; ++stored) {
        const qint64 read = file.read(row.data(), rowBytes);
        if (read < (stored == height - 1 ? needed : rowBytes))
            return false;
        decode(reinterpret_cast<const uchar *>(row.constData()), pixels.data());
        put(lineOf(picture, header.topDown, stored), pixels.data());
    }
    return true;
}

// Reads the pixels' rows from the header's place into the picture.
bool readPixels(QIODevice &file, const BmpHeader &header, const Palette &palette, QImage &picture)
{
    const auto copy = [width = header.size.width()](QRgb *line, const QRgb *pixels) { std::copy_n(pixels, width, line); };
    return readRows(file, header.pixels, header, palette, picture, copy);
}

// Run-length data: the pixels they pass over transparent, the picture opaque when they pass over
// none.
QImage readRuns(QIODevice &file, const BmpHeader &header, const Palette &palette)
{
    QImage picture(header.size, QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    picture.fill(kTransparent);
    uchar *const first = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const int height = header.size.height();
    ByteSource data(file, header.pixels);
    const bool indices = header.bits <= 8;
    const BmpRunsWalk walk = walkBmpRuns(data, header.size, header.bits, [&](int x, int y, int value) {
        const int row = header.topDown ? y : height - 1 - y;
        reinterpret_cast<QRgb *>(first + row * stride)[x] = indices ? palette[size_t(value)] : 0xff000000u | QRgb(value);
    });
    if (!walk.whole)
        return {};
    if (walk.given == qint64(header.size.width()) * height)
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    return picture;
}

// The AND mask of an icon entry at `at`, one bit a pixel in rows as the pixels', applied: a set
// bit makes its pixel transparent. False when the file ends within it.
bool applyAndMask(QIODevice &file, qint64 at, const BmpHeader &header, QImage &picture)
{
    BmpHeader mask = header;
    mask.bits = 1;
    Palette keep;
    keep.fill(~QRgb(0));
    keep[1] = kTransparent;
    const auto apply = [width = header.size.width()](QRgb *line, const QRgb *kept) {
        for (int x = 0; x < width; ++x)
            line[x] &= kept[x];
    };
    return readRows(file, at, mask, keep, picture, apply);
}

bool everyAlphaIsZero(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        if (std::any_of(line, line + picture.width(), [](QRgb p) { return qAlpha(p) != 0; }))
            return false;
    }
    return true;
}

void makeOpaque(QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        std::for_each(line, line + picture.width(), [](QRgb &p) { p |= 0xff000000u; });
    }
}

// The header's resolution, where it gives one (a written PNG keeps it).
QImage withResolution(QImage picture, const BmpHeader &header)
{
    picture.setDotsPerMeterX(header.pixelsPerMetre.width());
    picture.setDotsPerMeterY(header.pixelsPerMetre.height());
    return picture;
}

} // namespace

QImage readBmp(QIODevice &file, QSize stored)
{
    const std::optional<BmpHeader> header = readBmpHeader(file);
    if (!header || header->size != stored)
        return {};
    const std::optional<Palette> palette = readPalette(file, *header);
    if (!palette)
        return {};
    if (header->coding == BmpCoding::Runs)
        return withResolution(readRuns(file, *header, *palette), *header);
    QImage picture(header->size, header->masks[3] ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull() || !readPixels(file, *header, *palette, picture))
        return {};
    if (header->masks[3] && header->zeroAlphaIsOpaque && everyAlphaIsZero(picture)) {
        makeOpaque(picture);
        picture.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return withResolution(std::move(picture), *header);
}

QImage readIconBmp(QIODevice &file, QSize stored)
{
    const std::optional<IconPicture> icon = readIcoPicture(file);
    std::optional<BmpHeader> header = icon && icon->bitmap ? readIconBmpHeader(file, *icon->bitmap) : std::nullopt;
    if (!header || header->size != stored)
        return {};
    const std::optional<Palette> palette = readPalette(file, *header);
    if (!palette)
        return {};
    // A 32-bit entry stored without masks keeps its alpha in the fourth byte.
    const bool unmasked = header->masks == std::array<quint32, 4>{0xff0000, 0xff00, 0xff, 0};
    const bool ownAlpha = header->bits == 32 && (header->masks[3] != 0 || unmasked);
    if (ownAlpha && header->masks[3] == 0)
        header->masks[3] = 0xff000000u;
    QImage picture(header->size, QImage::Format_ARGB32);
    if (picture.isNull() || !readPixels(file, *header, *palette, picture))
        return {};
    if (ownAlpha && !everyAlphaIsZero(picture))
        return picture;
    makeOpaque(picture);
    const qint64 mask = header->pixels + bmpRowBytes(header->size.width(), header->bits) * header->size.height();
    return applyAndMask(file, mask, *header, picture) ? picture : QImage();
}

} // namespace Engine
