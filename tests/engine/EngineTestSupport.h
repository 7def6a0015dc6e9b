#pragma once
// Small fixtures for the engine tests: pictures made in memory, JPEGs with an orientation tag,
// PDF documents, a Photoshop reader of our own and ImageMagick's identify.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

namespace TestPictures {

// A grey picture whose top-left 4 x 4 corner is pure red (the marked corner).
QImage marked(int w, int h, QColor fill = QColor(128, 128, 128));

// Encodes a picture; format "jpeg", "png", ...
QByteArray encode(const QImage &image, const char *format, int quality = 90);

// A JPEG, progressive or in one scan.
QByteArray encodeJpeg(const QImage &image, bool progressive);

// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString &path, const QByteArray &bytes);

// A PNG chunk: its length (or `claimed`), type, data and checksum.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data, std::optional<quint32> claimed = {});

// The PNG with a chunk put before its first image data chunk, or before its end.
QByteArray withPngChunk(QByteArray png, const QByteArray &chunk, bool afterImageData = false);

// PNG data whose image header gives another width and height, with its checksum made again.
QByteArray withPngSize(QByteArray png, QSize size);

// EXIF data (a big-endian TIFF structure) holding only the orientation tag (1..8).
QByteArray orientationExif(int orientation);

// JPEG data with an EXIF APP1 segment holding only the orientation tag (1..8).
QByteArray withOrientation(const QByteArray &jpeg, int orientation);

// A PDF with `pages` pages of `points` size, drawn by QPdfWriter; each page shows a black square.
QString makePdf(const QString &path, int pages, QSizeF points = QSizeF(612, 792));

// Whether the pixel at (x, y) is close to the colour (each channel within `tolerance`).
bool near(const QImage &image, int x, int y, QColor colour, int tolerance = 40);

// A Photoshop file as our reader sees it.
struct Psd {
    int channels = 0;
    int compression = -1;
    QImage image;          // RGB32 or ARGB32
};
std::optional<Psd> readPsd(const QByteArray &bytes);

// The size ImageMagick reports for the file's first picture; none when identify fails.
// *available is false when identify is not installed.
std::optional<QSize> identifySize(const QString &path, bool *available);

} // namespace TestPictures
