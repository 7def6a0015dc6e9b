#pragma once
// The option words the store holds (the captions of the options window's pop-ups), each family
// read once into an enum where it is used. Letter case is ignored; a word that matches no row is
// Other and takes the rules for unknown words.
#include <QString>

namespace Engine {

enum class SizeMode { MaxWidth, MaxHeight, MaxSize, Other };             // SSizeMode ("Auto": Other)
enum class CropKind { BySize, ByRatio, Other };                           // SCrop ("No Cropping": Other)
enum class WatermarkKind { Date, Time, DateAndTime, Filename, Text, Image, Other }; // SWatermark ("None": Other)
enum class Rename { Prefix, Suffix, PrefixAndSuffix, Other };             // SRename ("Same as Original": Other)
enum class PdfPages { AllPages, Custom, Other };                          // SPDF

SizeMode sizeModeOf(const QString &word);
CropKind cropKindOf(const QString &word);
WatermarkKind watermarkKindOf(const QString &word);
Rename renameOf(const QString &word);
PdfPages pdfPagesOf(const QString &word);

} // namespace Engine
