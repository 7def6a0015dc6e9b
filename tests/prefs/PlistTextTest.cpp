// The line reader and writer of property-list text, and the escaping of values.
#include "PrefsTestSupport.h"
#include "prefs/PlistLines.h"
#include "prefs/plist.h"

#include <gtest/gtest.h>

namespace {

// Reads the entries of a top dictionary given as the lines after its "<dict>" line.
void readInto(plistDict &node, const QString &body)
{
    // The body is split into lines, and the entries are read from them into the node.
    PlistLines lines = PlistLines::fromText(body);
    node.Load(&lines, "root", false, nullptr, nullptr, true);
}

QStringList written(const plistDict &node)
{
    QStringList lines;
    // Level 1 puts one tab before each top-level line.
    node.Write(lines, 1);
    return lines;
}

// A body holding one entry, and the key, type and value expected after reading it.
struct ReadCase {
    const char *name;
    const char *body;
    const char *key;
    const char *type;
    const char *value;
};

TEST(PlistText, ReaderCases)
{
    // Among the rules pinned down here: <TRUE/> in capitals reads as true; a capitalised type tag
    // is kept as written; entities are decoded only once ("&amp;amp;" gives "&amp;"); unknown or
    // broken entities stay as they are; a key cut short by an element keeps only its first line;
    // and a repeated key replaces the earlier entry.
    const ReadCase cases[] = {
        {"plain string", "\t<key>k</key>\n\t<string>v</string>\n</dict>", "k", "string", "v"},
        {"nothing between the tags", "\t<key>k</key>\n\t<string></string>\n</dict>", "k", "string", ""},
        {"empty string element", "\t<key>k</key>\n\t<string/>\n</dict>", "k", "string", ""},
        {"empty integer element", "\t<key>k</key>\n\t<integer/>\n</dict>", "k", "integer", ""},
        {"TRUE in capitals", "\t<key>k</key>\n\t<TRUE/>\n</dict>", "k", "boolean", "true"},
        {"false", "<key>k</key>\n<false/>\n</dict>", "k", "boolean", "false"},
        {"capital type tag kept", "\t<key>k</key>\n\t<String>v</String>\n</dict>", "k", "String", "v"},
        {"key and value on one line", "\t<key>k</key><integer>12</integer>\n</dict>", "k", "integer", "12"},
        {"entities decoded", "<key>k</key>\n<string>&lt;a&gt; &amp;amp; &quot;&apos; &#65;&#x42;&#x20AC;</string>\n</dict>", "k", "string", "<a> &amp; \"' AB\u20AC"},
        {"unknown and broken entities stay", "<key>k</key>\n<string>&nbsp; &#0; &#xZZ; & x</string>\n</dict>", "k", "string", "&nbsp; &#0; &#xZZ; & x"},
        {"entities in keys", "<key>a&amp;b&lt;c</key>\n<string>v</string>\n</dict>", "a&b<c", "string", "v"},
        {"value over several lines", "<key>k</key>\n<string>one\ntwo\n\nfour</string>\n</dict>", "k", "string", "one\ntwo\n\nfour"},
        {"value starting on its own line", "<key>k</key>\n<string>\nmiddle\n</string>\n</dict>", "k", "string", "\nmiddle\n"},
        {"blanks on a value's first line", "<key>k</key>\n\t<string>  \t\nmiddle</string>\n</dict>", "k", "string", "  \t\nmiddle"},
        {"key over two lines", "<key>k\nl</key>\n<string>v</string>\n</dict>", "k\nl", "string", "v"},
        {"key over three lines, its first line blanks", "<key> \nk\nl</key><string>v</string>\n</dict>", " \nk\nl", "string", "v"},
        {"key cut short by an element keeps its first line", "<key>k\nl\n<string>v</string>\n</dict>", "k", "string", "v"},
        {"data lines joined", "<key>k</key>\n\t<data>\n\tSGVs\n\tbG8=\n\t</data>\n</dict>", "k", "data", "SGVsbG8="},
        {"raw carriage return in a value", "<key>k</key>\n<string>a\rb</string>\n</dict>", "k", "string", "a\rb"},
        {"stray closing tags", "</key>\n</string>\n<key>k</key>\n<real>2.5</real>\n</dict>", "k", "real", "2.5"},
        {"empty and blank lines", "\n<key>k</key>\n\n\t\t\n<string>v</string>\n</dict>", "k", "string", "v"},
        {"reading replaces", "<key>k</key>\n<string>a</string>\n<key>k</key>\n<integer>3</integer>\n</dict>", "k", "integer", "3"},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        plistDict node;
        readInto(node, QString::fromUtf8(c.body));
        // A count of one also shows that reading stopped at "</dict>" and that the repeated key
        // was not added twice.
        EXPECT_EQ(node.count(), 1);
        EXPECT_EQ(node.GetType(QString::fromUtf8(c.key)), QString::fromUtf8(c.type));
        EXPECT_EQ(node.GetValue(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
}

TEST(PlistText, ArraysNumberTheirElementsWhateverTheirLength)
{
    plistDict node;
    // Array elements of any kind, including data spread over several lines, are keyed "0" to "4"
    // by position.
    readInto(node, "<key>a</key>\n<array>\n\t<string>x</string>\n\t<data>\n\tAAAA\n\t</data>\n\t<true/>\n\t<dict/>\n\t<integer>4</integer>\n</array>\n</dict>");
    plistDict *array = node.child("a");
    ASSERT_TRUE(array->isArray());
    EXPECT_EQ(array->keys(), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(array->GetType("1"), "data");
    EXPECT_EQ(array->GetType("3"), "dict");
    // An element dictionary is named by its position; indexOf() on this five-element array gives
    // 4.
    EXPECT_EQ(array->index(3)->name(), "3");
    EXPECT_EQ(array->GetInteger("4"), 4);
    EXPECT_EQ(array->indexOf(), 4);
}

TEST(PlistText, EndTagEndsANodeOnlyAsTheLastPieceOfItsLine)
{
    plistDict node;
    // Here "</dict>" is not the last piece of its line, so reading goes on and "b" is read too; in
    // the second body it stands alone, so reading stops before "b".
    readInto(node, "<key>a</key>\n<string>1</string>\n</dict></plist>\n<key>b</key>\n<string>2</string>\n");
    EXPECT_EQ(node.count(), 2);
    plistDict other;
    readInto(other, "<key>a</key>\n<string>1</string>\n</dict>\n<key>b</key>\n<string>2</string>\n");
    EXPECT_EQ(other.count(), 1);
}

TEST(PlistText, ValueStillOpenAtTheEndIsWrittenEmpty)
{
    plistDict node;
    // A value never closed is kept as a string and written out empty.
    readInto(node, "<key>a</key>\n<string>never closed\n");
    EXPECT_EQ(node.GetType("a"), "string");
    EXPECT_EQ(written(node), (QStringList{"\t<key>a</key>", "\t<string></string>"}));
}

TEST(PlistText, WriterLayout)
{
    plistDict node;
    node.SetBoolean("AutoUpdates", true);
    node.SetString("CPrefix", "pre");
    node.SetWindow("WindowMain", WindowRecord{"Main", 1, 2, 3, 4});
    node.AddChild("Empty");
    node.SetData("Blob", "AAEC");
    // Each key and each value takes its own line with one tab per level; nested dictionaries go
    // one level deeper; an empty dictionary is written as <dict/>; and data sits on its own line
    // between <data> and </data> at the same indentation.
    const QStringList expected = {
        "\t<key>AutoUpdates</key>", "\t<true/>",
        "\t<key>CPrefix</key>", "\t<string>pre</string>",
        "\t<key>WindowMain</key>", "\t<dict>",
        "\t\t<key>windowName</key>", "\t\t<string>Main</string>",
        "\t\t<key>WindowPos</key>", "\t\t<dict>",
        "\t\t\t<key>left</key>", "\t\t\t<integer>1</integer>",
        "\t\t\t<key>top</key>", "\t\t\t<integer>2</integer>",
        "\t\t\t<key>width</key>", "\t\t\t<integer>3</integer>",
        "\t\t\t<key>height</key>", "\t\t\t<integer>4</integer>",
        "\t\t</dict>", "\t</dict>",
        "\t<key>Empty</key>", "\t<dict/>",
        "\t<key>Blob</key>", "\t<data>", "\tAAEC", "\t</data>",
    };
    EXPECT_EQ(written(node), expected);
}

TEST(PlistText, ChildWhoseEntriesWereRemovedIsWrittenEmpty)
{
    plistDict node;
    node.child("c")->SetString("x", "1");
    node.child("c")->Remove(QString("x"));
    // A dictionary emptied by Remove is written as <dict/>, not as an open and close pair.
    EXPECT_EQ(written(node), (QStringList{"\t<key>c</key>", "\t<dict/>"}));
}

TEST(PlistText, Escaping)
{
    // Only <, >, & and line breaks are coded (newline as &#10;, return as &#13;), quotes are left
    // as they are, and decoding gives each plain text back; for example "&lt;" becomes "&amp;lt;"
    // and returns as "&lt;".
    const struct {
        const char *plain;
        const char *coded;
    } cases[] = {
        {"a<b>c", "a&lt;b&gt;c"},
        {"fish & chips", "fish &amp; chips"},
        {"&lt;", "&amp;lt;"},
        {"one\ntwo\rthree", "one&#10;two&#13;three"},
        {"\"quoted\" 'single'", "\"quoted\" 'single'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(plistDict::BracketsToCode(QString::fromUtf8(c.plain)), QString::fromUtf8(c.coded));
        EXPECT_EQ(plistDict::CodeToBrackets(QString::fromUtf8(c.coded)), QString::fromUtf8(c.plain));
    }
}

TEST(PlistText, StripAllRemovesLeadingControlCharactersOnly)
{
    // Leading tab, return, newline and 0x01 are removed, but the space is kept, so stripping stops
    // at the first space or visible character; an empty or all-control text gives "".
    EXPECT_EQ(plistDict::StripAll("\t\r\n\x01 <key> x"), " <key> x");
    EXPECT_EQ(plistDict::StripAll("\t\t"), "");
    EXPECT_EQ(plistDict::StripAll(""), "");
}

} // namespace
