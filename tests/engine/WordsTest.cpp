// Option and action words are read once into enums: letter case ignored, every other word
// (also one with extra spaces) falls to Other, which keeps the rules for unknown words.
#include "engine/Destinations.h"
#include "engine/OptionWords.h"
#include "engine/Words.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(WordsTest, EachFamilyReadsItsWordsIgnoringCaseAndAnyOtherWordIsOther)
{
    EXPECT_EQ(actionOf("convertfiles"), Action::ConvertFiles);
    EXPECT_EQ(actionOf("MAILFILES"), Action::MailFiles);
    EXPECT_EQ(actionOf("ShowPreview"), Action::ShowPreview);
    EXPECT_EQ(actionOf("Convert Files"), Action::Other);
    EXPECT_EQ(actionOf(""), Action::Other);

    EXPECT_EQ(sizeModeOf("max. size"), SizeMode::MaxSize);
    EXPECT_EQ(sizeModeOf("Max. Width"), SizeMode::MaxWidth);
    EXPECT_EQ(sizeModeOf("MAX. HEIGHT"), SizeMode::MaxHeight);
    EXPECT_EQ(sizeModeOf("Auto"), SizeMode::Other);
    EXPECT_EQ(sizeModeOf("Max Width"), SizeMode::Other);

    EXPECT_EQ(cropKindOf("crop by size"), CropKind::BySize);
    EXPECT_EQ(cropKindOf("Crop by Ratio"), CropKind::ByRatio);
    EXPECT_EQ(cropKindOf("No Cropping"), CropKind::Other);

    EXPECT_EQ(watermarkKindOf("date and time"), WatermarkKind::DateAndTime);
    EXPECT_EQ(watermarkKindOf("Date"), WatermarkKind::Date);
    EXPECT_EQ(watermarkKindOf("IMAGE"), WatermarkKind::Image);
    EXPECT_EQ(watermarkKindOf("None"), WatermarkKind::Other);
    EXPECT_EQ(watermarkKindOf(" Date"), WatermarkKind::Other);

    EXPECT_EQ(renameOf("prefix and suffix"), Rename::PrefixAndSuffix);
    EXPECT_EQ(renameOf("Suffix"), Rename::Suffix);
    EXPECT_EQ(renameOf("Same as Original"), Rename::Other);

    EXPECT_EQ(pdfPagesOf("all pages"), PdfPages::AllPages);
    EXPECT_EQ(pdfPagesOf("CUSTOM"), PdfPages::Custom);
    EXPECT_EQ(pdfPagesOf("Some Pages"), PdfPages::Other);

    EXPECT_EQ(whereOf("same as original"), Where::SameAsOriginal);
    EXPECT_EQ(whereOf("Default"), Where::Default);
    EXPECT_EQ(whereOf("custom"), Where::Custom);
    EXPECT_EQ(whereOf("Desktop"), Where::Other);
}

// The size rows: the word rows ignore letter case; the numbers are compared exactly as the pop-up
// writes them, the screen's own sizes as it is when the row is read.
TEST(WordsTest, SizeRowsCarryTheirNumber)
{
    const QSize screen(1920, 1200);
    const struct {
        const char *word;
        SizeRow row;
    } cases[] = {
        {"same as original", {SizeChoice::SameAsOriginal}},
        {"320", {SizeChoice::Pixels, 320}},
        {"1024", {SizeChoice::Pixels, 1024}},
        {"1920", {SizeChoice::Pixels, 1920}},
        {"1200", {SizeChoice::Pixels, 1200}},
        {"PERCENTAGE", {SizeChoice::Percentage}},
        {"Custom", {SizeChoice::Custom}},
        {" 640", {SizeChoice::Other}},
        {"0640", {SizeChoice::Other}},
        {"2560", {SizeChoice::Other}},
        {"", {SizeChoice::Other}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeRowOf(QString::fromLatin1(c.word), screen), c.row) << c.word;
    EXPECT_EQ(sizeRowOf("1920", QSize()), SizeRow{SizeChoice::Other});   // no screen: no screen rows
}
