/*
 * Writes a flattened Photoshop file: a fixed header with empty colour-mode, resource and layer
 * sections, then the image data in planes, every row of the first channel before any of the next.
 * Each channel row is PackBits-packed and its packed byte count kept. When the count table plus
 * the packed data is not smaller than the raw planes, the rows are taken from the image again and
 * written raw.
 */
#include "engine/PsdWriter.h"

#include <QtEndian>
#include <vector>

namespace Engine {

namespace {

// Pictures with a larger side make encodePsd return an empty array.
constexpr int kMaxPsdSide = 30000;
// Values of the compression word written just before the image data.
constexpr quint16 kRaw = 0;
constexpr quint16 kPackBits = 1;

// Writes the value big-endian, as every PSD field is stored.
template <typename T>
void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

QByteArray header(const QImage &image, int channels)
{
    QByteArray out;
    out.append("8BPS", 4);
    put<quint16>(out, 1);                 // version
    out.append(6, '\0');                  // reserved
    put<quint16>(out, quint16(channels));
    put<quint32>(out, quint32(image.height()));
    put<quint32>(out, quint32(image.width()));
    put<quint16>(out, 8);                 // bits per channel
    put<quint16>(out, 3);                 // RGB colour mode
    put<quint32>(out, 0);                 // colour mode data
    put<quint32>(out, 0);                 // image resources
    put<quint32>(out, 0);                 // layer and mask information
    return out;
}

// One channel's row: red, green, blue or alpha of each pixel.
void channelRow(const QImage &image, int y, int channel, std::vector<uchar> &row)
{
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    // Channels 0, 1 and 2 shift by 16, 8 and 0 to reach red, green and blue (channel 1: 16 - 8 =
    // 8); channel 3 takes alpha from the top byte.
    const int shift = channel == 3 ? 24 : 16 - 8 * channel;
    for (int x = 0; x < image.width(); ++x)
        row[size_t(x)] = uchar(line[x] >> shift);
}

} // namespace

// A run of 3 to 128 equal bytes becomes the header 1 - run and the byte; a run of 5 gives -4. A
// run of two is packed only at the end of the row; elsewhere it goes into a literal stretch, whose
// header is its length less one (0 to 127).
void packBits(const uchar *data, int size, QByteArray &out)
{
    int i = 0;
    while (i < size) {
        int run = 1;
        while (i + run < size && run < 128 && data[i + run] == data[i])
            ++run;
        if (run >= 3 || (run == 2 && i + run == size)) {
            out.append(char(1 - run));
            out.append(char(data[i]));
            i += run;
            continue;
        }
        // A literal stretch up to the next run of three equal bytes.
        int start = i;
        int length = 0;
        // The stretch stops before three equal bytes so that the next pass packs them as a run.
        while (i < size && length < 128) {
            if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2])
                break;
            ++i;
            ++length;
        }
        out.append(char(length - 1));
        out.append(reinterpret_cast<const char *>(data + start), length);
    }
}

QByteArray encodePsd(const QImage &source)
{
    if (source.isNull() || source.width() > kMaxPsdSide || source.height() > kMaxPsdSide)
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int channels = alpha ? 4 : 3;
    const int w = image.width();
    const int h = image.height();

    std::vector<uchar> row(size_t(w), 0);
    QByteArray packed;
    std::vector<quint16> counts;
    // One count per channel row, in the same channel-major order as the packed rows.
    counts.reserve(size_t(channels) * h);
    for (int channel = 0; channel < channels; ++channel) {
        for (int y = 0; y < h; ++y) {
            channelRow(image, y, channel, row);
            const qsizetype before = packed.size();
            packBits(row.data(), w, packed);
            counts.push_back(quint16(packed.size() - before));
        }
    }

    QByteArray out = header(image, channels);
    const qint64 rawSize = qint64(channels) * w * h;
    // The count table costs 2 bytes a row. At 100 by 100 with 3 channels it takes 600 bytes
    // against 30000 raw, so PackBits is chosen only when the packed rows stay under 29400 bytes.
    if (qint64(counts.size()) * 2 + packed.size() < rawSize) {
        put<quint16>(out, kPackBits);
        for (quint16 count : counts)
            put<quint16>(out, count);
        out.append(packed);
        return out;
    }
    // The packed rows are not reused here; each raw row is unpacked from the image again.
    put<quint16>(out, kRaw);
    for (int channel = 0; channel < channels; ++channel) {
        for (int y = 0; y < h; ++y) {
            channelRow(image, y, channel, row);
            out.append(reinterpret_cast<const char *>(row.data()), w);
        }
    }
    return out;
}

} // namespace Engine
