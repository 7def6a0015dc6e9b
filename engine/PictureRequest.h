#pragma once
// Everything needed to make one output picture or one PDF page, as plain values.
//
// The conversion job fills one PictureRequest on the GUI thread, at the moment each option is
// due to be read (the store and the options window's fields, through JobOptions), and then
// hands it to the pipeline (Pipeline.h), which may run on a worker thread. Nothing in the engine reads
// the store or a widget. Option words (captions) are read into values once, where the request is
// made (OptionWords.h); a word that matches no case is Other and behaves as the rules for unknown
// words say. Every field's default is the default its reader passes (for a word: its key's default).
#include "engine/OptionWords.h"
#include "engine/RowCells.h"
#include "engine/Words.h"

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <memory>

namespace Engine {

class KeptWatermark;
class PdfDocument;

// How large the picture comes out (output size and scaling).
struct SizeOptions {
    SizeRow size{SizeChoice::Pixels, 640};        // SSize: the chosen size row (the screen's sizes read then)
    int percentage = 50;                          // CPercentage, for "Percentage"
    int customPixels = 640;                       // CSizePixels, for "Custom"
    SizeMode sizeMode = SizeMode::Other;          // SSizeMode ("Auto": Other)

    bool operator==(const SizeOptions &) const = default;
};

// Cropping. The numbers are the stored keys as the size step reads them; the crop step itself
// uses them repaired (a value below 1 counts as 400 for the sizes and 1 for the ratio terms),
// which is what the options window's field repair stores before the crop reads them.
struct CropOptions {
    int popupIndex = 0;                           // PopupMenuCrop.ListIndex: 0 none, 1 "-", 2 size, 3 ratio
    bool scaleChecked = true;                     // CheckBoxCropScale.Value (read by the size step)
    bool scaleStored = true;                      // CropScale key (read when loading a picture)
    CropKind kind = CropKind::Other;              // SCrop ("No Cropping": Other)
    int width = 400;                              // CCropWidth
    int height = 400;                             // CCropHeight
    int ratio1 = 1;                               // CCropRatio1
    int ratio2 = 1;                               // CCropRatio2

    bool operator==(const CropOptions &) const = default;
};

// The watermark drawn last.
struct WatermarkOptions {
    WatermarkKind kind = WatermarkKind::Other;    // SWatermark ("None": Other)
    QString text = QStringLiteral("LumenCrafter 2026"); // WatermarkText (PreferenceKeys::EngineWatermarkText)
    QString font = QStringLiteral("Helvetica");   // WatermarkFont (a family name)
    int size = 10;                                // WatermarkSize, in pixels
    QColor color = QColor(220, 40, 20);           // WatermarkTextColor
    int position = 9;                             // WatermarkPosition, 1..9 row by row from the top left
    QString imagePath;                            // WatermarkImage: path of the watermark picture
    QDateTime now = QDateTime::currentDateTime(); // the one instant of "Date" and "Time"
    // Where the decoded watermark picture is kept across pictures (the jobs' budget's); none: it is
    // decoded for this picture alone.
    std::shared_ptr<KeptWatermark> kept;

    bool operator==(const WatermarkOptions &) const = default;
};

// File format and quality of the output.
struct ExportOptions {
    QString format = QStringLiteral("JPG");       // SFormat: "JPG", "PNG", "PSD"
    QString quality = QStringLiteral("High");     // SQuality: "Low", "Medium", "High", "Lossless", "Target Size"
    int target = 50;                              // CTarget, KiB, read only for "Target Size"

    bool operator==(const ExportOptions &) const = default;
};

// The output file name.
struct NameOptions {
    Rename rename = Rename::Other;                // SRename ("Same as Original": Other)
    QString prefix;                               // EditFieldPrefix.Text at the save
    QString suffix;                               // EditFieldSuffix.Text at the save

    bool operator==(const NameOptions &) const = default;
};

// Where the output goes.
struct DestinationOptions {
    Action action = Action::ConvertFiles;         // the job's own action (ConvertFiles, MailFiles)
    Where where = Where::Default;                 // SWhere
    QString wherePath;                            // Where: the custom folder's absolute path
    QString previousFolder;                       // the job's lastSaveFolder: its previous save's folder, or empty

    bool operator==(const DestinationOptions &) const = default;
};

struct PictureRequest {
    RowCells row;                 // the list row's own cells (name, path, rotation, brightness, contrast)
    QString kind;                 // the source file's kind text (fileKindText), shown in the info line
    int newSize = 0;              // the job's newSize before this picture (0 in a new job)

    SizeOptions size;
    CropOptions crop;
    WatermarkOptions watermark;
    ExportOptions output;
    NameOptions naming;
    DestinationOptions destination;

    // Set for a PDF page: the open document (shared by the pages of one row), the page to render
    // (counted from 1) and the document's page count (for the name's page tag).
    std::shared_ptr<PdfDocument> pdf;
    int pdfPage = 0;
    int pdfPages = 0;

    bool operator==(const PictureRequest &) const = default;
};

} // namespace Engine
