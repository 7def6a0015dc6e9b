#pragma once
// The option words the store holds (the captions of the options window's pop-ups) and the row's
// rotation cell, each family read once into a value where the request is built (JobOptions).
// Letter case is ignored; a word that matches no row is Other and takes the rules for unknown words.
#include <QSize>
#include <QString>

namespace Engine {

enum class SizeMode { MaxWidth, MaxHeight, MaxSize, Other };             // SSizeMode ("Auto": Other)
enum class CropKind { BySize, ByRatio, Other };                           // SCrop ("No Cropping": Other)
enum class WatermarkKind { Date, Time, DateAndTime, Filename, Text, Image, Other }; // SWatermark ("None": Other)
enum class Rename { Prefix, Suffix, PrefixAndSuffix, Other };             // SRename ("Same as Original": Other)
enum class PdfPages { AllPages, Custom, Other };                          // SPDF
enum class Where { Default, SameAsOriginal, Custom, Other };              // SWhere
enum class Rotation { None, Left, Right, Flip };                          // the row's rotation cell ("-": None)

// SSize: "Same as Original", a number of pixels, "Percentage", "Custom" or a word that matches no row.
enum class SizeChoice { SameAsOriginal, Pixels, Percentage, Custom, Other };
struct SizeRow {
    SizeChoice choice = SizeChoice::Other;
    int pixels = 0;   // for Pixels: the row's number

    bool operator==(const SizeRow &) const = default;
};

SizeMode sizeModeOf(const QString &word);
CropKind cropKindOf(const QString &word);
WatermarkKind watermarkKindOf(const QString &word);
Rename renameOf(const QString &word);
PdfPages pdfPagesOf(const QString &word);
Where whereOf(const QString &word);
Rotation rotationOf(const QString &word);

// The numeric rows are "320", "640", "800", "1024" and the screen's width and height, compared
// exactly as the pop-up writes them (the screen as it is now, so a later screen change does not
// reach a request already read).
SizeRow sizeRowOf(const QString &word, QSize screen);

} // namespace Engine
