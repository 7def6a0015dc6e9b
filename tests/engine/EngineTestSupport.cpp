/*
 * Builds test inputs in memory and reads test outputs back: marked pictures, encoded images, PNG
 * and JPEG byte edits, PDF files, and a pixel-closeness check. It also has a small Photoshop
 * decoder that accepts only 8-bit RGB files, either raw or PackBits-compressed. The decoder uses a
 * bounds-checked big-endian Reader whose ok flag records any overrun, so the final check catches a
 * truncated file. identifySize runs ImageMagick's identify to get a second opinion on a file's
 * size.
 */
#include "EngineTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <zlib.h>

namespace TestPictures {

QImage marked(int w, int h, QColor fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    // The red 4 x 4 square is drawn over the fill at the top-left, so that one corner can be told
    // apart from the others.
    painter.fillRect(0, 0, 4, 4, Qt::red);
    return image;
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QByteArray encodeJpeg(const QImage &image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// If the file cannot be opened, nothing is written, but the path is still returned.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data, std::optional<quint32> claimed)
{
    QByteArray chunk(4, '\0');
    // claimed lets the length field disagree with the real data size. The CRC below is still
    // computed over the real type and data, so only the length is wrong.
    qToBigEndian<quint32>(claimed.value_or(quint32(data.size())), chunk.data());
    chunk += type + data;
    QByteArray checksum(4, '\0');
    const QByteArray covered = type + data;
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(covered.constData()), uInt(covered.size()))),
                          checksum.data());
    return chunk + checksum;
}

QByteArray withPngChunk(QByteArray png, const QByteArray &chunk, bool afterImageData)
{
    // The minus 4 steps back over the chunk's length field. The new chunk therefore goes before
    // the whole IDAT or IEND chunk, not into its middle.
    png.insert((afterImageData ? png.lastIndexOf("IEND") : png.indexOf("IDAT")) - 4, chunk);
    return png;
}

QByteArray withPngSize(QByteArray png, QSize size)
{
    // Width and height sit at bytes 16 and 20, inside IHDR's data after the 8-byte signature and
    // IHDR's length and type fields.
    qToBigEndian<quint32>(quint32(size.width()), png.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), png.data() + 20);
    const auto *chunk = reinterpret_cast<const Bytef *>(png.constData() + 12);
    // The CRC covers IHDR's type and 13 data bytes (17 bytes from offset 12) and is stored right
    // after them at offset 29.
    qToBigEndian<quint32>(quint32(crc32(0, chunk, 17)), png.data() + 29);
    return png;
}

QByteArray orientationExif(int orientation)
{
    // Big-endian TIFF header, one IFD with one SHORT entry (0x0112), no next IFD.
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    return tiff;
}

QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray tiff = orientationExif(orientation);
    QByteArray app1("\xff\xe1", 2);
    // The length counts its own 2 bytes, the 6-byte Exif header and the TIFF data. With the
    // 26-byte TIFF above, that gives 34.
    const int length = 2 + 6 + int(tiff.size());
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += QByteArray("Exif\x00\x00", 6);
    app1 += tiff;
    // The segment goes straight after the 2-byte start-of-image marker.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QString makePdf(const QString &path, int pages, QSizeF points)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch, one painter unit equals one point, so the 50 x 50 square is 50 points
    // wide at each page's top-left.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(QRectF(0, 0, 50, 50), Qt::black);
    }
    // Ends painting so the PDF is finished on disk before the path is returned.
    painter.end();
    return path;
}

bool near(const QImage &image, int x, int y, QColor colour, int tolerance)
{
    // Coordinates outside the image count as not near, instead of reading a missing pixel.
    if (!image.valid(x, y))
        return false;
    const QColor pixel = image.pixelColor(x, y);
    return std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance
        && std::abs(pixel.blue() - colour.blue()) <= tolerance;
}

namespace {

struct Reader {
    const QByteArray &bytes;
    qsizetype at = 0;
    bool ok = true;

    // Reads size bytes as a big-endian number. On overrun, it returns 0, leaves at unchanged and
    // clears ok for good.
    quint32 take(int size)
    {
        if (at + size > bytes.size()) {
            ok = false;
            return 0;
        }
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | uchar(bytes[at + i]);
        at += size;
        return value;
    }
};

// PackBits decoding of one row into `out`.
bool unpack(Reader &r, qsizetype end, std::vector<uchar> &out)
{
    out.clear();
    while (r.at < end) {
        const int n = qint8(r.take(1));
        // A header of n from 0 upward copies the next n + 1 bytes as they are. A header from -1 to
        // -127 repeats the next byte 1 - n times, so -2 followed by 7 gives 7, 7, 7. The value
        // -128 is skipped.
        if (n >= 0) {
            for (int i = 0; i <= n; ++i)
                out.push_back(uchar(r.take(1)));
        } else if (n != -128) {
            const uchar value = uchar(r.take(1));
            out.insert(out.end(), size_t(1 - n), value);
        }
    }
    return r.ok;
}

} // namespace

std::optional<Psd> readPsd(const QByteArray &bytes)
{
    Reader r{bytes};
    if (!bytes.startsWith("8BPS"))
        return std::nullopt;
    r.at = 4;
    // After the 8BPS signature, the version must be 1. Six reserved bytes follow, then channels,
    // height and width.
    if (r.take(2) != 1)
        return std::nullopt;
    r.take(6);
    Psd psd;
    psd.channels = int(r.take(2));
    const int h = int(r.take(4));
    const int w = int(r.take(4));
    // Only depth 8 and colour mode 3 (RGB) with 3 or 4 channels are accepted.
    if (r.take(2) != 8 || r.take(2) != 3 || (psd.channels != 3 && psd.channels != 4))
        return std::nullopt;
    for (int section = 0; section < 3; ++section)
        r.at += r.take(4);
    psd.compression = int(r.take(2));
    std::vector<std::vector<uchar>> planes(size_t(psd.channels), std::vector<uchar>(size_t(w) * h));
    if (psd.compression == 0) {
        for (auto &plane : planes)
            for (uchar &value : plane)
                value = uchar(r.take(1));
    } else if (psd.compression == 1) {
        // The table holds one byte count per row, channel after channel, so row y of channel c is
        // at c * h + y.
        std::vector<int> counts(size_t(psd.channels) * h);
        for (int &count : counts)
            count = int(r.take(2));
        std::vector<uchar> row;
        for (int c = 0; c < psd.channels; ++c) {
            for (int y = 0; y < h; ++y) {
                // Each row must decode to exactly w bytes, or the file is rejected.
                if (!unpack(r, r.at + counts[size_t(c) * h + y], row) || int(row.size()) != w)
                    return std::nullopt;
                std::copy(row.begin(), row.end(), planes[size_t(c)].begin() + qsizetype(y) * w);
            }
        }
    } else {
        return std::nullopt;
    }
    if (!r.ok)
        return std::nullopt;
    psd.image = QImage(w, h, psd.channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // A fourth channel becomes alpha; three-channel files are fully opaque.
            const int alpha = psd.channels == 4 ? planes[3][i] : 255;
            psd.image.setPixel(x, y, qRgba(planes[0][i], planes[1][i], planes[2][i], alpha));
        }
    }
    return psd;
}

std::optional<QSize> identifySize(const QString &path, bool *available)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("identify"));
    *available = !program.isEmpty();
    if (!*available)
        return std::nullopt;
    QProcess process;
    // [0] asks for the first frame only, so a multi-page file prints one width and height.
    process.start(program, {QStringLiteral("-format"), QStringLiteral("%w %h"), path + QStringLiteral("[0]")});
    // The process gets up to 30 seconds, and a nonzero exit code counts as failure.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return std::nullopt;
    const QStringList parts = QString::fromLatin1(process.readAllStandardOutput()).split(u' ');
    if (parts.size() != 2)
        return std::nullopt;
    return QSize(parts[0].toInt(), parts[1].toInt());
}

} // namespace TestPictures
