#include "engine/IconEntries.h"

#include "engine/BmpHeader.h"
#include "engine/PngReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <unordered_set>
#include <vector>

namespace Engine {

namespace {

constexpr QByteArrayView kPngMagic("\x89PNG\r\n\x1a\n", 8);

// The picture of an embedded PNG of `bytes` at `offset`, which the reader reads into memory and
// decodes from there.
std::optional<IconPicture> embeddedPng(QIODevice &file, qint64 offset, qint64 bytes)
{
    const PngStream stream{offset, bytes};
    const std::optional<PngHeader> png = readPngHeader(file, stream);
    if (!png)
        return std::nullopt;
    IconPicture picture;
    picture.size = png->size;
    picture.pictureBits = pngDecodedBits(*png);
    picture.held = stream.bytes + kPngHeldCopies * png->keptBeforeImageData;
    picture.png = stream;
    picture.pngDecodedHere = pngIsDecodedHere(*png);
    return picture;
}

// ---- ICO ----------------------------------------------------------------------------------------

// A bitmap entry, decoded here (BmpReader.h) at the size its bitmap header gives, whatever the
// directory says; none when the file does not hold its rows (nothing is allocated for a header
// that claims more than the file holds).
std::optional<IconPicture> icoBitmap(QIODevice &file, qint64 offset)
{
    const std::optional<BmpHeader> header = readIconBmpHeader(file, offset);
    if (!header || !bmpIsWhole(file, *header))
        return std::nullopt;
    IconPicture picture;
    picture.size = header->size;
    picture.bitmap = offset;
    return picture;
}

} // namespace

std::optional<IconPicture> readIcoPicture(QIODevice &file)
{
    constexpr int kDirectoryBytes = 6;
    constexpr int kEntryBytes = 16;
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kDirectoryBytes + kEntryBytes);
    if (head.size() != kDirectoryBytes + kEntryBytes)
        return std::nullopt;
    const auto *directory = reinterpret_cast<const uchar *>(head.constData());
    const int type = qFromLittleEndian<quint16>(directory + 2);
    if (qFromLittleEndian<quint16>(directory) != 0 || (type != 1 && type != 2) || qFromLittleEndian<quint16>(directory + 4) == 0)
        return std::nullopt;
    const uchar *entry = directory + kDirectoryBytes;
    const qint64 bytes = qFromLittleEndian<quint32>(entry + 8);
    const qint64 offset = qFromLittleEndian<quint32>(entry + 12);
    if (offset + bytes > file.size() || !file.seek(offset))
        return std::nullopt;
    if (file.read(kPngMagic.size()).startsWith(kPngMagic))
        return embeddedPng(file, offset, bytes);
    return icoBitmap(file, offset);
}

// ---- ICNS ---------------------------------------------------------------------------------------

namespace {

// One entry of the file as the reader indexes it: its type, and where its data lies.
struct IcnsBlock {
    QByteArray type;
    qint64 data = 0;
    qint64 bytes = 0;
};

enum class IcnsKind { None, Png, Jpeg2000, Raw };

// The size of a raw bitmap entry, from the depth its type names and the length of its data, and
// whether it is an icon (not a mask alone). The reader's own rules, so that the picture found is
// the one it decodes.
struct RawIcon {
    QSize size;
    int depth = 0;
    bool icon = false;
};

bool isSquareSide(quint32 side, double root)
{
    return side == root && (side % 16 == 0 || (root >= 16 && (side & (side - 1)) == 0));
}

std::optional<RawIcon> rawIcon(const IcnsBlock &block)
{
    static const QRegularExpression name(
        QStringLiteral("^(?<junk>[a-z|A-Z]{0,4})(?<group>[a-z|A-Z]{1})(?<depth>[\\d]{0,2})(?<mask>[#mk]{0,2})$"));
    const QRegularExpressionMatch match = name.match(QString::fromLatin1(block.type));
    if (!match.hasMatch())
        return std::nullopt;
    const char group = match.captured(QStringLiteral("group")).at(0).toLatin1();
    const bool mask = !match.captured(QStringLiteral("mask")).isEmpty();
    const uint depth = match.captured(QStringLiteral("depth")).toUInt();
    if (depth > 32)
        return std::nullopt;
    RawIcon raw;
    raw.depth = depth == 0 ? 1 : int(depth);
    const double pixels = double(block.bytes) / (raw.depth / 8.0);
    const double single = std::sqrt(pixels);
    const double twice = std::sqrt(pixels / 2);
    int side = 0;
    if (isSquareSide(quint32(qRound(single)), single)) {
        side = qRound(single);
        raw.icon = !mask;
    } else if (isSquareSide(quint32(qRound(twice)), twice)) {
        side = qRound(twice);
        raw.icon = true;   // icon and mask in one entry
    } else if (group == 'm') {
        raw.size = QSize(16, 12);
        raw.icon = true;
        return raw;
    } else if (raw.depth == 32) {
        static const std::pair<char, int> rleSides[] = {{'s', 16}, {'l', 32}, {'h', 48}, {'t', 128}};
        for (const auto &[letter, rleSide] : rleSides)
            side = group == letter ? rleSide : side;
        raw.icon = !mask;
    }
    if (side == 0 || side > 4096)
        return std::nullopt;
    raw.size = QSize(side, side);
    return raw;
}

// Walks the file's blocks as the reader scans them: the table of contents first when it follows
// the header, then block by block (entries of variant containers included), each entry once. The
// walk reads each block's header once and stops past kMaxIcnsEntries blocks.
class IcnsScan {
public:
    explicit IcnsScan(QIODevice &file)
        : file_(file)
    {
    }

    // The entries in the reader's order; none when a block header is damaged or the file holds more
    // than kMaxIcnsEntries blocks.
    std::optional<std::vector<IcnsBlock>> entries()
    {
        const std::optional<IcnsBlock> top = blockAt(0, file_.size());
        if (!top || top->type != "icns" || top->bytes + 8 > file_.size())
            return std::nullopt;
        const qint64 end = top->bytes + 8;
        for (qint64 at = 8; at < end;) {
            const std::optional<IcnsBlock> block = blockAt(at, end);
            if (!block)
                return std::nullopt;
            if (block->type == "TOC ") {
                if (tableOfContents(*block, end))
                    break;
            } else if (isContainer(block->type))
                container(*block);
            else if (block->type != "icns" && block->type != "icnV" && block->type != "clut")
                add(*block);
            at = block->data + block->bytes;
        }
        if (steps_ > kMaxIcnsEntries)
            return std::nullopt;
        return entries_;
    }

private:
    static bool isContainer(const QByteArray &type)
    {
        return type == "tile" || type == "over" || type == "open" || type == "drop" || type == "odrp";
    }

    // Counts a block or table entry read; false past kMaxIcnsEntries.
    bool step() { return ++steps_ <= kMaxIcnsEntries; }

    // The header at `at`: a type other than 0 and a length within `end`.
    std::optional<IcnsBlock> blockAt(qint64 at, qint64 end)
    {
        if (!step() || !file_.seek(at))
            return std::nullopt;
        const QByteArray head = file_.read(8);
        if (head.size() != 8 || qFromBigEndian<quint32>(head.constData()) == 0)
            return std::nullopt;
        const qint64 length = qFromBigEndian<quint32>(head.constData() + 4);
        if (length < 8 || at + length > end)
            return std::nullopt;
        return IcnsBlock{head.left(4), at + 8, length - 8};
    }

    void add(const IcnsBlock &block)
    {
        if (indexed_.insert(block.data).second)
            entries_.push_back(block);
    }

    // Entries named by the table, laid one after another behind it, as the reader takes them
    // (their types and lengths the table's own); true when they reach the end of the file, which
    // ends the reader's scan.
    bool tableOfContents(const IcnsBlock &table, qint64 end)
    {
        if (table.data != 16 || !file_.seek(table.data))
            return false;
        qint64 data = table.data + table.bytes + 8;
        for (qint64 i = 0; i < table.bytes / 8 && step(); ++i) {
            const QByteArray head = file_.read(8);
            if (head.size() != 8 || qFromBigEndian<quint32>(head.constData()) == 0)
                return false;
            const quint32 length = qFromBigEndian<quint32>(head.constData() + 4);
            add({head.left(4), data, quint32(length - 8)});
            data += length;
            if (data == end)
                return true;
        }
        return false;
    }

    void container(const IcnsBlock &outer)
    {
        for (qint64 at = outer.data; at < outer.data + outer.bytes;) {
            const std::optional<IcnsBlock> inner = blockAt(at, outer.data + outer.bytes);
            if (!inner)
                return;
            add(*inner);
            at = inner->data + inner->bytes;
        }
    }

    QIODevice &file_;
    std::vector<IcnsBlock> entries_;
    std::unordered_set<qint64> indexed_;   // where each entry's data lie
    int steps_ = 0;                        // blocks and entries of the table of contents read, up to one past the cap
};

IcnsKind kindOf(QIODevice &file, const IcnsBlock &block)
{
    if (!file.seek(block.data))
        return IcnsKind::None;
    const QByteArray magic = file.read(12);
    if (magic.startsWith(kPngMagic) && magic.endsWith(QByteArrayView("\0\0\0\r", 4)) && magic.size() == 12)
        return IcnsKind::Png;
    if (magic == QByteArrayLiteral("\0\0\0\x0cjP  \r\n\x87\n"))
        return IcnsKind::Jpeg2000;
    return IcnsKind::Raw;
}

} // namespace

std::optional<IconPicture> readIcnsPicture(QIODevice &file)
{
    const std::optional<std::vector<IcnsBlock>> entries = IcnsScan(file).entries();
    if (!entries)
        return std::nullopt;
    for (const IcnsBlock &entry : *entries) {
        // The reader reads a PNG's data whole, into a buffer of the length it claims.
        const bool inFile = entry.bytes <= file.size() - entry.data;
        switch (kindOf(file, entry)) {
        case IcnsKind::Png:
            return inFile ? embeddedPng(file, entry.data, entry.bytes) : std::nullopt;
        case IcnsKind::Jpeg2000:
        case IcnsKind::None:
            return std::nullopt;
        case IcnsKind::Raw:
            if (const std::optional<RawIcon> raw = rawIcon(entry); raw && raw->icon) {
                IconPicture picture;
                picture.size = raw->size;
                picture.pictureBits = raw->depth == 32 ? 32 : raw->depth == 1 ? 1 : 8;
                picture.held = qint64(raw->size.width()) * raw->size.height() * 4;   // its mask
                return picture;
            }
            break;
        }
    }
    return std::nullopt;
}

} // namespace Engine
