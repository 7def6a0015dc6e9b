/*
 * Reads the option words into enum values. Each family has a table of its words and a fallback
 * that wordOf returns for a word matching no row: Other for most families, None for rotation.
 * sizeRowOf tests its rows one after another.
 */
#include "engine/OptionWords.h"

#include "engine/Words.h"

namespace Engine {

SizeMode sizeModeOf(const QString &word)
{
    static constexpr std::pair<const char *, SizeMode> table[] = {
        {"Max. Width", SizeMode::MaxWidth}, {"Max. Height", SizeMode::MaxHeight}, {"Max. Size", SizeMode::MaxSize}};
    return wordOf(word, table, SizeMode::Other);
}

CropKind cropKindOf(const QString &word)
{
    static constexpr std::pair<const char *, CropKind> table[] = {
        {"Crop by Size", CropKind::BySize}, {"Crop by Ratio", CropKind::ByRatio}};
    return wordOf(word, table, CropKind::Other);
}

WatermarkKind watermarkKindOf(const QString &word)
{
    static constexpr std::pair<const char *, WatermarkKind> table[] = {
        {"Date", WatermarkKind::Date},         {"Time", WatermarkKind::Time},
        {"Date and Time", WatermarkKind::DateAndTime}, {"Filename", WatermarkKind::Filename},
        {"Text", WatermarkKind::Text},         {"Image", WatermarkKind::Image}};
    return wordOf(word, table, WatermarkKind::Other);
}

Rename renameOf(const QString &word)
{
    static constexpr std::pair<const char *, Rename> table[] = {
        {"Prefix", Rename::Prefix}, {"Suffix", Rename::Suffix}, {"Prefix and Suffix", Rename::PrefixAndSuffix}};
    return wordOf(word, table, Rename::Other);
}

PdfPages pdfPagesOf(const QString &word)
{
    static constexpr std::pair<const char *, PdfPages> table[] = {{"All Pages", PdfPages::AllPages}, {"Custom", PdfPages::Custom}};
    return wordOf(word, table, PdfPages::Other);
}

Where whereOf(const QString &word)
{
    static constexpr std::pair<const char *, Where> table[] = {
        {"Default", Where::Default}, {"Same as Original", Where::SameAsOriginal}, {"Custom", Where::Custom}};
    return wordOf(word, table, Where::Other);
}

Rotation rotationOf(const QString &word)
{
    static constexpr std::pair<const char *, Rotation> table[] = {
        {"Left", Rotation::Left}, {"Right", Rotation::Right}, {"Flip", Rotation::Flip}};
    // An unknown rotation word means no rotation, because Rotation has no Other value.
    return wordOf(word, table, Rotation::None);
}

SizeRow sizeRowOf(const QString &word, QSize screen)
{
    // Named rows are matched with sameWord, the numeric ones by exact string comparison.
    if (sameWord(word, QStringLiteral("Same as Original")))
        return {SizeChoice::SameAsOriginal};
    // With a 1920 x 1080 screen, "1080" gives Pixels 1080, while "1080 " or "01080" match no
    // number and end as Other. A screen side equal to a fixed row gives the same result either
    // way.
    for (const int fixed : {320, 640, 800, 1024, screen.width(), screen.height()}) {
        if (word == QString::number(fixed))
            return {SizeChoice::Pixels, fixed};
    }
    if (sameWord(word, QStringLiteral("Percentage")))
        return {SizeChoice::Percentage};
    if (sameWord(word, QStringLiteral("Custom")))
        return {SizeChoice::Custom};
    return {SizeChoice::Other};
}

} // namespace Engine
