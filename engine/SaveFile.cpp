/*
 * Puts an encoded picture at its destination and never over its source. writePicture encodes in
 * memory and then writes. The batch path splits the work in two. encodeForSave streams the
 * encoding into a staged temporary file in the destination folder when it can. Later, saveEncoded
 * forms the name, checks against the source and commits the staged file or writes the bytes.
 * saveFile runs the two in a row.
 */
#include "engine/SaveFile.h"

#include "engine/Destinations.h"
#include "engine/ExportFormat.h"
#include "engine/FileKind.h"
#include "engine/OutputNames.h"
#include "platform/ReplaceFile.h"

#include <QFileInfo>

namespace Engine {

bool isSameFile(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a path that does not exist, so a target not yet on disk never
    // matches.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

namespace {
SaveStatus written(const QString &path, const QByteArray &bytes)
{
    // Any ReplaceFile result other than Written is reported as a write failure.
    return ReplaceFile::write(path, bytes) == ReplaceFile::Result::Written ? SaveStatus::Saved : SaveStatus::WriteFailed;
}
} // namespace

SaveStatus writePicture(const QImage &image, const ExportOptions &output, const QString &target,
                        const QString &sourcePath, QThreadPool *bands)
{
    // Checked before encoding, so no work is spent on a target that is the source.
    if (isSameFile(target, sourcePath))
        return SaveStatus::WouldOverwriteSource;
    const QByteArray bytes = encodePicture(image, output, bands);
    if (bytes.isEmpty())
        return SaveStatus::EncodeFailed;
    return written(target, bytes);
}

namespace {
// The folder and file a batch save goes to; status UnsafeName or NoFolder when there is none.
SaveResult saveTarget(const PictureRequest &request)
{
    // The status starts as NoFolder, which an empty folder returns as it stands.
    SaveResult result;
    result.folder = destinationFolder(request.destination, request.row.path);
    if (result.folder.isEmpty())
        return result;
    std::optional<PageTag> tag;
    // Only a PDF page's name carries the page tag.
    if (isPdfKind(request.kind))
        tag = PageTag{request.pdfPage, request.pdfPages};
    const QString displayName = QFileInfo(request.row.path).fileName();
    const QString name = getName(displayName, request.naming, request.output.format, tag);
    if (!isSafeFileName(name)) {
        result.status = SaveStatus::UnsafeName;
        return result;
    }
    // The file path is set only for a safe name; saveEncoded skips the save when it is empty.
    result.file = fileInFolder(result.folder, name);
    return result;
}
} // namespace

SaveResult saveFile(const QImage &image, const PictureRequest &request, QThreadPool *bands)
{
    return saveEncoded(encodeForSave(image, request, bands), request);
}

Encoded encodeForSave(const QImage &image, const PictureRequest &request, QThreadPool *bands)
{
    Encoded encoded;
    const QString folder = destinationFolder(request.destination, request.row.path);
    // The staged file is made in the same folder that saveTarget later chooses.
    auto staged = folder.isEmpty() ? nullptr : std::make_shared<ReplaceFile::Staged>(folder);
    if (!staged || !staged->good()) {
        // Empty bytes from this fallback are reported later as EncodeFailed.
        encoded.bytes = encodePicture(image, request.output, bands);
        return encoded;
    }
    const bool made = encodePicture(
        image, request.output, [&staged](const char *data, qint64 length) { return staged->append(data, length); },
        bands);
    // A sink that failed (a full disk) is a write failure, reported when the file is saved.
    if (made || !staged->good()) {
        staged->finish();
        encoded.staged = std::move(staged);
    }
    // When encoding failed with the staged file still good, neither staged nor bytes is set, and
    // saveEncoded reports EncodeFailed.
    return encoded;
}

SaveResult saveEncoded(const Encoded &encoded, const PictureRequest &request)
{
    SaveResult result = saveTarget(request);
    if (result.file.isEmpty())
        return result;
    // The name is formed only now, so the source check is repeated here; a staged file that
    // matches it is not committed.
    if (isSameFile(result.file, request.row.path))
        result.status = SaveStatus::WouldOverwriteSource;
    else if (encoded.staged)
        result.status = encoded.staged->commit(result.file) == ReplaceFile::Result::Written ? SaveStatus::Saved
                                                                                          : SaveStatus::WriteFailed;
    else if (encoded.bytes.isEmpty())
        result.status = SaveStatus::EncodeFailed;
    else
        result.status = written(result.file, encoded.bytes);
    // The folder stays set on every path, skipped and failed saves included.
    return result;
}

} // namespace Engine
