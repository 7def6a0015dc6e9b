/*
 * Decodes uncompressed true-colour TGA pictures into a QImage. readTgaHeader parses the 18-byte
 * header and works out where the pixels begin. readTga then reads one stored row at a time,
 * converts each pixel with pixelAt, and places it as the header's direction bits say. isTgaFile
 * pairs the header check with the file's extension.
 */
#include "engine/TgaReader.h"

#include <QByteArray>
#include <QtEndian>

#include <array>

namespace Engine {

namespace {

constexpr int kHeaderBytes = 18;
constexpr int kTrueColour = 2;

// A 5-bit channel scaled to 8 bits, rounded.
constexpr std::array<uchar, 32> kFiveBits = [] {
    std::array<uchar, 32> scaled {};
    for (int v = 0; v < 32; ++v)
        scaled[size_t(v)] = uchar((v * 255 + 15) / 31);
    return scaled;
}();

QRgb pixelAt(const uchar *p, const TgaHeader &header)
{
    switch (header.bits) {
    case 16: {
        const quint16 v = qFromLittleEndian<quint16>(p);
        // With no alpha bits in the header, a pixel is opaque whatever its top bit holds.
        const int alpha = header.alphaBits == 0 || (v & 0x8000) ? 255 : 0;
        return qRgba(kFiveBits[(v >> 10) & 31], kFiveBits[(v >> 5) & 31], kFiveBits[v & 31], alpha);
    }
    case 24:
        // Stored order is blue, green, red.
        return qRgb(p[2], p[1], p[0]);
    default:
        // Reached only for 32 bits, since readTgaHeader accepts no other depth.
        return qRgba(p[2], p[1], p[0], p[3]);
    }
}

} // namespace

std::optional<TgaHeader> readTgaHeader(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kHeaderBytes);
    if (head.size() != kHeaderBytes)
        return std::nullopt;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const int idBytes = h[0];
    const bool colourMap = h[1] == 1;
    TgaHeader header;
    header.size = QSize(qFromLittleEndian<quint16>(h + 12), qFromLittleEndian<quint16>(h + 14));
    header.bits = h[16];
    header.alphaBits = h[17] & 0x0F;
    header.rightToLeft = h[17] & 0x10;
    header.topDown = h[17] & 0x20;
    // The map's entry count times its entry size rounded up to whole bytes: 256 entries of 24 bits
    // take 768 bytes.
    const qint64 mapBytes = colourMap ? qint64(qFromLittleEndian<quint16>(h + 5)) * ((h[7] + 7) / 8) : 0;
    header.pixels = kHeaderBytes + idBytes + mapBytes;
    if (h[2] != kTrueColour || (header.bits != 16 && header.bits != 24 && header.bits != 32))
        return std::nullopt;
    return header;
}

bool isTgaFile(QFile &file)
{
    // The header is read before the rewind below, so the file is left at its start whichever check
    // fails.
    const bool tga = file.fileName().endsWith(QLatin1String(".tga"), Qt::CaseInsensitive) && readTgaHeader(file);
    return file.seek(0) && tga;
}

QImage readTga(QIODevice &file, QSize stored)
{
    const std::optional<TgaHeader> header = readTgaHeader(file);
    if (!header || header->size != stored || !file.seek(header->pixels))
        return {};
    const bool alpha = header->bits == 32 || (header->bits == 16 && header->alphaBits > 0);
    QImage picture(header->size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const int width = header->size.width();
    const int height = header->size.height();
    const int pixelBytes = header->bits / 8;
    QByteArray row(qsizetype(width) * pixelBytes, Qt::Uninitialized);
    for (int stored = 0; stored < height; ++stored) {
        // A short read yields a null picture, never a partly filled one.
        if (file.read(row.data(), row.size()) != row.size())
            return {};
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(header->topDown ? stored : height - 1 - stored));
        const auto *pixels = reinterpret_cast<const uchar *>(row.constData());
        for (int x = 0; x < width; ++x)
            line[header->rightToLeft ? width - 1 - x : x] = pixelAt(pixels + qsizetype(x) * pixelBytes, *header);
    }
    return picture;
}

} // namespace Engine
