#pragma once
// The output file format and quality, and encoding a picture into the bytes of the output file.
#include "engine/ByteSink.h"
#include "engine/PictureRequest.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QThreadPool;

namespace Engine {

enum class FileFormat { Jpeg, Png, Psd };

// By SFormat: "JPG", "PNG", "PSD" (any case); any other word writes JPEG.
FileFormat fileFormat(const QString &format);

// The extension SFormat gives the output name: ".jpg", ".png", ".psd"; none for other words.
QString formatExtension(const QString &format);

// The codec quality of SQuality on the 0..1024 scale: "Low" 256, "Medium" 512, "High" 1023,
// "Lossless" 1024; none for "Target Size" and for other words (the encoder's own default).
std::optional<int> codecQuality(const QString &quality);

// JPEG quality 1..100 of a codec quality: round(q * 100 / 1024), clamped.
int jpegQuality(int codecQuality);

// Whether SQuality asks for a target data size ("Target Size", any case).
bool wantsTargetSize(const QString &quality);

// The encoded output file. JPEG: the quality of the table, or for a target size the largest
// quality whose output fits in `target` KiB (quality 1 when none fits); pictures with alpha are
// put on white first, keeping their colour space and resolution (JpegWriter.h); the picture's
// texts are not written. PNG: lossless with alpha
// (PngWriter.h), the same whatever the quality; its bands deflated on `bands` when given. PSD: our
// own writer. Empty when the picture cannot be encoded.
QByteArray encodePicture(const QImage &image, const ExportOptions &options, QThreadPool *bands = nullptr);

// The same file handed to `sink`: a PNG, and a JPEG of a quality word, as it is made; the other
// formats at once. False when the
// picture cannot be encoded or the sink refused bytes.
bool encodePicture(const QImage &image, const ExportOptions &options, const ByteSink &sink,
                   QThreadPool *bands = nullptr);

} // namespace Engine
