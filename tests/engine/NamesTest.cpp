/*
 * Pins how getName builds an output file name from a source name, a rename choice, an output
 * format and an optional page tag, and how isSafeFileName sorts names. It also pins how
 * rowSettingsString joins a row's cells into one "*"-separated string that nthField reads back.
 * RowCells::fromCells instead reads the cells by position. Each table row carries its own inputs
 * and expected result, and streams its source so that a failure names the row.
 */
#include "engine/OutputNames.h"
#include "engine/RowCells.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(OutputNames, NamesTable)
{
    const struct {
        const char *source;
        const char *rename;
        const char *format;
        std::optional<PageTag> tag;
        const char *expected;
    } cases[] = {
        {"photo.jpg", "Same as Original", "JPG", {}, "photo.jpg"},
        {"IMG_1.JPG", "Same as Original", "PNG", {}, "IMG_1.png"},
        {"photo.jpeg", "Same as Original", "JPG", {}, "photo.jpeg.jpg"},
        {"photo.tiff", "Same as Original", "PSD", {}, "photo.tiff.psd"},
        {"photo", "Same as Original", "JPG", {}, "photo.jpg"},
        {"x.y.z", "Same as Original", "JPG", {}, "x.jpg"},
        {"my.holiday.pic.png", "Same as Original", "JPG", {}, "my.holiday.pic.jpg"},
        {".jpg", "Same as Original", "JPG", {}, ".jpg.jpg"},
        {"a.b", "Same as Original", "JPG", {}, "a.jpg"},
        {"ab", "Same as Original", "PNG", {}, "ab.png"},
        {"report.pdf", "Prefix and Suffix", "PSD", PageTag{3, 12}, "web-report [3|12]-s.psd"},
        {"report.pdf", "Suffix", "JPG", PageTag{4, 12}, "report [4|12]-s.jpg"},
        {"a.jpg", "Prefix", "JPG", {}, "web-a.jpg"},
        {"a.jpg", "prefix and suffix", "JPG", {}, "web-a-s.jpg"},
        {"a.jpg", "Reverse", "JPG", {}, "a.jpg"},
        {"a.jpg", "Same as Original", "TIFF", {}, "a"},
    };
    // One NameOptions serves every row, and only rename changes per row. The "web-" and "-s" texts
    // therefore show up only where the rename choice uses them. renameOf accepts "prefix and
    // suffix" in any case, and an unknown word such as "Reverse" leaves the name as it was.
    NameOptions naming;
    naming.prefix = QStringLiteral("web-");
    naming.suffix = QStringLiteral("-s");
    for (const auto &c : cases) {
        naming.rename = renameOf(QString::fromLatin1(c.rename));
        EXPECT_EQ(getName(QString::fromLatin1(c.source), naming, QString::fromLatin1(c.format), c.tag), c.expected) << c.source;
    }
}

// A default NameOptions has an empty prefix, so Rename::Prefix leaves "a.jpg" unchanged.
TEST(OutputNames, EmptyPrefixAddsNothing)
{
    NameOptions naming;
    naming.rename = Rename::Prefix;
    EXPECT_EQ(getName("a.jpg", naming, "JPG"), "a.jpg");
}

TEST(OutputNames, UnsafeNames)
{
    // The empty name, "." and "..", and any name with a "/" are refused. A leading "..", "*", "[",
    // "|" and a leading space are accepted, as the second loop shows.
    for (const char *name : {"", ".", "..", "../x.jpg", "a/b.jpg"})
        EXPECT_FALSE(isSafeFileName(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(isSafeFileName(QString(QChar(0)) + "a"));
    for (const char *name : {"a.jpg", "..a.jpg", "a*b.jpg", " [1|2].jpg"})
        EXPECT_TRUE(isSafeFileName(QString::fromLatin1(name))) << name;
}

TEST(RowSettings, StringAndCells)
{
    const QStringList cells{"a.jpg", "/p/a.jpg", "-", "0", "0"};
    // The five cells are followed by seven more "*", giving twelve fields. nthField counts from 1,
    // so field 3 is "-" and field 11 is one of the empty padding fields.
    EXPECT_EQ(rowSettingsString(cells), "a.jpg*/p/a.jpg*-*0*0*******");
    const QString settings = rowSettingsString(cells);
    EXPECT_EQ(nthField(settings, 3), "-");
    EXPECT_EQ(nthField(settings, 11), "");

    // A "*" in the name shifts the string's fields; the cells the pipeline reads do not shift.
    const QStringList starred{"a*b.jpg", "/p/a*b.jpg", "Left", "10", "-5"};
    EXPECT_EQ(nthField(rowSettingsString(starred), 2), "b.jpg");
    EXPECT_EQ(nthField(rowSettingsString(starred), 3), "/p/a");
    // fromCells takes each cell from its list position, so the "*" in the path does not shift
    // anything. "Left" becomes Rotation::Left, while brightness and contrast stay text.
    const RowCells row = RowCells::fromCells(starred);
    EXPECT_EQ(row.path, "/p/a*b.jpg");
    EXPECT_EQ(row.rotation, Rotation::Left);
    EXPECT_EQ(row.brightness, "10");
    EXPECT_EQ(row.contrast, "-5");
}
