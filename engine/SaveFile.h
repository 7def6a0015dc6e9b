#pragma once
// Writing output pictures: encoded in memory, then written by ReplaceFile, so an existing file
// is replaced only by a complete new one; never over the source picture itself.
#include "engine/PictureRequest.h"

#include <QByteArray>
#include <QImage>
#include <QString>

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
// source picture. For the single-picture saves as well as the batch.
SaveStatus writePicture(const QImage &image, const ExportOptions &output, const QString &target,
                        const QString &sourcePath);

// The batch save (SaveFile): destination folder by the job's action and SWhere (created when
// missing), output name with the page tag for a PDF page, then writePicture. The result's folder
// is set whenever a folder was chosen, also when the save itself is skipped or fails.
SaveResult saveFile(const QImage &image, const PictureRequest &request);

// saveFile for a picture already encoded (encodePicture with request.output): the same folder,
// name and checks, then the bytes are written. Lets a batch encode ahead and write in row order.
SaveResult saveEncoded(const QByteArray &bytes, const PictureRequest &request);

} // namespace Engine
