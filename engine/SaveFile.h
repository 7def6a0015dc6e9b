#pragma once
// Writing output pictures: encoded, then written by ReplaceFile, so an existing file is replaced
// only by a complete new one; never over the source picture itself.
#include "engine/PictureRequest.h"
#include "platform/ReplaceFile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class QThreadPool;

namespace Engine {

enum class SaveStatus {
    Saved,
    NoFolder,             // no destination folder (an SWhere word naming none, first save of a job)
    UnsafeName,           // the name holds "/" or is "." or ".." (a prefix or suffix would escape)
    WouldOverwriteSource, // the target is the source picture itself
    EncodeFailed,         // the picture cannot be written in that format
    WriteFailed,          // the file could not be written; an earlier file of that name is intact
};

struct SaveResult {
    SaveStatus status = SaveStatus::NoFolder;
    QString folder;       // the destination folder chosen (the job's lastSaveFolder), empty when none
    QString file;         // the target's path, empty when no name was formed
};

// Whether two paths name the same existing file (links resolved).
bool isSameFile(const QString &a, const QString &b);

// Encodes the picture by the export options and writes it to `target`, unless `target` is the
// source picture. For the single-picture saves as well as the batch. A PNG's bands are deflated on
// `bands` when given (ExportFormat.h), here too below.
SaveStatus writePicture(const QImage &image, const ExportOptions &output, const QString &target,
                        const QString &sourcePath, QThreadPool *bands = nullptr);

// The batch save (SaveFile): destination folder by the job's action and SWhere (created when
// missing), output name with the page tag for a PDF page, then the picture is written as the
// batch writes it (encodeForSave, then saveEncoded). The result's folder is set whenever a folder
// was chosen, also when the save itself is skipped or fails.
SaveResult saveFile(const QImage &image, const PictureRequest &request, QThreadPool *bands = nullptr);

// A batch picture encoded before its turn. The file goes straight into a temporary file in the
// folder the request saves to, so that it holds no memory while it waits for its turn and its
// name; it stays in memory when the request has no folder or no temporary file could be made.
// Neither: the picture could not be encoded.
struct Encoded {
    std::shared_ptr<ReplaceFile::Staged> staged; // the temporary file, when there is one
    QByteArray bytes;                            // otherwise the file's bytes

    qint64 bytesHeld() const { return bytes.size(); }
};
Encoded encodeForSave(const QImage &image, const PictureRequest &request, QThreadPool *bands = nullptr);

// saveFile for a picture already encoded: the same folder, name and checks, then the temporary
// file is put at its name (renamed there, or copied when the folder changed meanwhile) or the
// bytes are written. Lets a batch encode ahead and write in row order.
SaveResult saveEncoded(const Encoded &encoded, const PictureRequest &request);

} // namespace Engine
