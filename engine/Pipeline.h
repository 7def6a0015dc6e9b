#pragma once
// The picture pipeline: one source picture or PDF page in, the finished picture (and its saved
// file) out. Every function here is reentrant: it reads only its PictureRequest and the files
// it names, and touches no store, widget or shared state, so the job may run it on a worker
// thread of the program's pools and several pictures may be made at once.
//
// A conversion job, per list row, on the GUI thread:
//   1. isPictureFile(path) (FileKind.h); rows that fail are removed.
//   2. kind = fileKindText(path); for isPdfKind(kind): pdf = PdfDocument::open(path, renders) and
//      range = getPdfPages(pdf ? pdf->pageCount() : 0, SPDF, CPDFfrom, CPDFto, range).
//   3. Per picture or page: fill a PictureRequest (options read now; for a page also pdf,
//      pdfPage, pdfPages), then repair the options window's empty or zero crop fields (the
//      engine applies the same repair to the numbers it was given); then on a worker:
//      renderPicture and encodeForSave for a batch (put at its name by saveEncoded, in row
//      order), or renderPicture(request) for a preview.
//   4. Back on the GUI thread: keep the result's newSize for the next request; when it has a
//      picture, show its info line; keep saved.folder, when not empty, as the job's lastSaveFolder.
// The single-picture saves use renderPicture, getName (OutputNames.h, no page tag), whereFolder
// or mailStagingFolder (Destinations.h) and writePicture (SaveFile.h).
#include "engine/PictureRequest.h"
#include "engine/SaveFile.h"

#include <QImage>
#include <QString>

#include <atomic>

namespace Engine {

struct Rendered {
    QImage picture;       // null: no picture (unreadable, damaged, truncated, beyond the pixel limit)
    QString info;         // the info line for the picture; empty when there is none
    int newSize = 0;      // the job's newSize after this picture
    bool overBound = false; // a PDF page that needed more memory than the bound it was rendered under
};

// The row's adjustments (rotation, brightness, contrast), then the crop and the watermark.
// Null when a step would go beyond the pixel limit.
QImage editPicture(QImage picture, const PictureRequest &request);

// A raster picture (MakePicture): loaded upright, scaled by the size options, edited.
Rendered makePicture(const PictureRequest &request);

// The PDF page request.pdfPage (GetPDFpicture): rendered at the target size on white, edited.
// No picture for a missing document or page.
Rendered getPdfPicture(const PictureRequest &request);

// The size a PDF page is rendered at, before crop and watermark, and the job's newSize after it;
// pixels are invalid for a page the document does not have.
struct PdfPageSize {
    QSize pixels;
    int newSize = 0;
};
PdfPageSize pdfPageSize(const PictureRequest &request);

// getPdfPicture when request.pdf is set, makePicture otherwise (the preview's rendering).
Rendered renderPicture(const PictureRequest &request);

// renderPicture for work that may be called off: once `stop` is set it goes no further than the
// step it is in (the decode or the render of the page), and gives no picture. A PDF page renders
// under `pageBytes` beyond its renderer's own memory (0: PdfDocument::pageBound).
Rendered renderUnlessStopped(const PictureRequest &request, const std::atomic_bool &stop, qint64 pageBytes = 0);

struct Conversion {
    Rendered rendered;
    SaveResult saved;     // status NoFolder and no folder when there was no picture to save
};

// renderPicture, then, when there is a picture, the batch's save: encodeForSave and saveEncoded.
Conversion convertPicture(const PictureRequest &request);

} // namespace Engine
