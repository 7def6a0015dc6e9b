// The search over values and keys, and the diagnostic dump.
#include "EmptyStore.h"
#include "PrefsTestSupport.h"
#include "prefs/plist.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The tests reach the empty store through root and through doc, which holds the search state.
class PlistSearch : public EmptyStore {};

TEST_F(PlistSearch, FindReportsEachMatchOnceInWalkOrder)
{
    root->SetString("WatermarkFont", "Helvetica");
    root->SetString("SFormat", "JPG");
    // Find ignores case: "helv" matches "Helvetica".
    EXPECT_TRUE(doc->Find("helv"));
    EXPECT_EQ(doc->foundDict(), root);
    EXPECT_EQ(doc->foundKey(), "WatermarkFont");
    EXPECT_EQ(doc->foundValue(), "Helvetica");
    EXPECT_EQ(doc->foundType(), "string");
    // With the same text, FindNext goes on after the last match; when no match is left it returns
    // false and keeps the last result.
    EXPECT_FALSE(doc->FindNext("helv"));
    EXPECT_EQ(doc->foundKey(), "WatermarkFont");  // kept after the last match
    EXPECT_FALSE(doc->Find("nothing"));
    // A failed Find clears the found dictionary and key.
    EXPECT_EQ(doc->foundDict(), nullptr);
    EXPECT_EQ(doc->foundKey(), "");
}

TEST_F(PlistSearch, ValuesOnlyUnlessKeysAreAskedFor)
{
    root->SetString("Helvetica", "Arial");
    // Find looks at values only, so a key name is not matched.
    EXPECT_FALSE(doc->Find("Helvetica"));
    // The "KEYSEARCH" mode also matches key names, again ignoring case; any other mode string does
    // not.
    EXPECT_TRUE(doc->ReadStructure(*root, "helvetica", "KEYSEARCH"));
    EXPECT_EQ(doc->foundKey(), "Helvetica");
    EXPECT_FALSE(doc->ReadStructure(*root, "helvetica", "otherSearch"));
}

TEST_F(PlistSearch, ScalarsOfEveryKindAndInsideRecords)
{
    root->SetBoolean("flag", true);
    root->SetInteger("number", 1234);
    root->AddChild("empty");
    root->SetWindow("WindowMain", WindowRecord{"Main", 5, 6, 1234, 8});
    // Booleans are matched by their text, ignoring case, so "TRUE" finds the true flag.
    EXPECT_TRUE(doc->Find("TRUE"));
    EXPECT_EQ(doc->foundKey(), "flag");
    EXPECT_TRUE(doc->Find("1234"));
    EXPECT_EQ(doc->foundKey(), "number");
    // Entries are walked in the order they were added, and the walk goes down into records, so the
    // next match is the width inside WindowPos.
    EXPECT_TRUE(doc->FindNext("1234"));
    EXPECT_EQ(doc->foundDict(), root->child("WindowMain")->child("WindowPos"));
    EXPECT_EQ(doc->foundKey(), "width");
    EXPECT_FALSE(doc->FindNext("1234"));
}

TEST_F(PlistSearch, FindNextWithAnotherTextStartsOverAndSettersResetMarks)
{
    root->SetString("a", "red one");
    root->SetString("b", "blue one");
    root->SetString("c", "red two");
    EXPECT_TRUE(doc->Find("one"));
    // A text other than the last one starts the search again from the top, so "red" first finds
    // "a".
    EXPECT_TRUE(doc->FindNext("red"));
    EXPECT_EQ(doc->foundKey(), "a");
    EXPECT_TRUE(doc->FindNext("red"));
    EXPECT_EQ(doc->foundKey(), "c");
    EXPECT_FALSE(doc->FindNext("red"));
    // Setting a value clears its found mark, so "a" is found again after the last match.
    root->SetString("a", "red again");
    EXPECT_TRUE(doc->FindNext("red"));
    EXPECT_EQ(doc->foundKey(), "a");
}

TEST_F(PlistSearch, DumpText)
{
    const QString file = writeFile("prefs.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                                  "\t<key>SendTo</key>\n\t<string>a &lt; b</string>\n</dict>\n</plist>\n");
    plist read(file);
    // The dump ends each line with a carriage return, whatever line ends the file had.
    const QString header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<plist version=\"1.0\">\r<dict>\r";
    // An entry just read is dumped with <nosearch/> and its value stays escaped; after ClearSearch
    // it shows <search/>.
    EXPECT_EQ(read.DumpText(), header + "\t<key>SendTo</key>\r\t<nosearch/>\r\t<string>a &lt; b</string>\r</dict>\r</plist>\r");
    read.ClearSearch(read.root());
    EXPECT_TRUE(read.DumpText().contains("\t<search/>\r"));

    read.root().AddChild("empty");
    read.root().child("full")->SetBoolean("on", false);
    read.root().AddArray("list");
    read.root().child("list")->AppendInteger(3);
    // Dumping from level 1 shows the marks of newly added entries, an empty dictionary as <dict/>,
    // and array elements with no key or mark.
    const QString dump = read.root().Dump(1);
    EXPECT_TRUE(dump.contains("\t<key>empty</key>\r\t<search/>\r\t<dict/>\r"));
    EXPECT_TRUE(dump.contains("\t<dict>\r\t\t<key>on</key>\r\t\t<search/>\r\t\t<false/>\r\t</dict>\r"));
    EXPECT_TRUE(dump.contains("\t<array>\r\t\t<integer>3</integer>\r\t</array>\r"));
}

TEST_F(PlistSearch, DumpGoesToTheGivenSinkOrTheClipboard)
{
    root->SetString("k", "v");
    QString received;
    // With a sink the dump text is handed to it; without one it goes to the system clipboard.
    doc->Dump([&](const QString &text) { received = text; });
    EXPECT_EQ(received, doc->DumpText());
    doc->Dump();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), doc->DumpText());
}

} // namespace
