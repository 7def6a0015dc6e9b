// Colours, window records, control-state records and path texts.
#include "EmptyStore.h"
#include "PrefsTestSupport.h"
#include "prefs/plist.h"

namespace {

class PlistRecords : public EmptyStore {};

TEST_F(PlistRecords, ColourText)
{
    // Each case pairs a colour with its stored text: six upper-case hex digits, two per channel,
    // so 220, 40, 20 becomes DC, 28, 14.
    const struct {
        QColor colour;
        const char *text;
    } cases[] = {{QColor(220, 40, 20), "DC2814"}, {QColor(255, 5, 10), "FF050A"}, {QColor(0, 0, 0), "000000"}};
    for (const auto &c : cases) {
        root->SetColor("c", c.colour);
        // A colour is kept as a plain string entry, not as a dictionary or as integers.
        EXPECT_EQ(root->GetType("c"), "string");
        EXPECT_EQ(root->valueText("c"), c.text);
        // The white default must not be used, because the entry now exists.
        EXPECT_EQ(root->GetColor("c", Qt::white), c.colour);
    }
    // Reading a missing colour with a default stores that default, so the text DC2814 can be read
    // back at once.
    EXPECT_EQ(root->GetColor("WatermarkTextColor", QColor(220, 40, 20)), QColor(220, 40, 20));
    EXPECT_EQ(root->valueText("WatermarkTextColor"), "DC2814");
    // Without a default a missing colour reads as black, and black is stored.
    EXPECT_EQ(root->GetColor("black"), QColor(0, 0, 0));
    EXPECT_EQ(root->valueText("black"), "000000");
}

TEST_F(PlistRecords, ColourFromAnyTextReadsNoCharacterOutOfRange)
{
    // Any string under the key is read as a colour: lower case, empty, short, non-hex and
    // over-long texts. The expected channels pin down what the reader makes of each, for example
    // "1G2H3I" gives 1, 2, 3 and "FFFFFFFF" gives white.
    const struct {
        const char *text;
        QColor colour;
    } cases[] = {
        {"dc2814", QColor(220, 40, 20)}, {"", QColor(0, 0, 0)}, {"F", QColor(15, 0, 15)},
        {"ABC", QColor(171, 12, 188)}, {"zzzzzz", QColor(0, 0, 0)}, {"1G2H3I", QColor(1, 2, 3)},
        {"FFFFFFFF", QColor(255, 255, 255)},
    };
    for (const auto &c : cases) {
        root->SetString("c", QString::fromUtf8(c.text));
        // Streaming the text names the failing case in the report.
        EXPECT_EQ(root->GetColor("c"), c.colour) << c.text;
    }
}

TEST_F(PlistRecords, WindowRecordLayoutAndRestore)
{
    WindowRecord main{"LumenCrafter 2", 10, 20, 640, 480};
    root->SetWindow("WindowMain", main);
    plistDict *record = root->child("WindowMain");
    // Keys keep the order in which they were added, so the name comes before the position record.
    EXPECT_EQ(record->keys(), (QStringList{"windowName", "WindowPos"}));
    plistDict *pos = record->child("WindowPos");
    EXPECT_EQ(pos->keys(), (QStringList{"left", "top", "width", "height"}));
    for (const QString &key : pos->keys())
        EXPECT_EQ(pos->GetType(key), "integer");

    // Every field starts out different from the stored one, so equality shows all five fields were
    // read back.
    WindowRecord restored{"other", 1, 1, 1, 1};
    root->GetWindow("WindowMain", restored);
    EXPECT_EQ(restored, main);
}

TEST_F(PlistRecords, GetWindowOnAMissingKeyStoresTheWindowAndLeavesIt)
{
    WindowRecord window{"Options", 5, 6, 7, 8};
    // On a missing key the record passed in is written to the store and left unchanged, so its
    // height of 8 is found under WindowPos.
    root->GetWindow("WindowOptions", window);
    EXPECT_EQ(window, (WindowRecord{"Options", 5, 6, 7, 8}));
    EXPECT_EQ(root->child("WindowOptions")->child("WindowPos")->GetInteger("height"), 8);
}

TEST_F(PlistRecords, MissingEntryInsideARecordReadsAsZero)
{
    root->SetWindow("WindowMain", WindowRecord{"Main", 1, 2, 3, 4});
    root->child("WindowMain")->child("WindowPos")->Remove(QString("height"));
    WindowRecord window{"x", 9, 9, 9, 9};
    // The missing height reads as 0 and 0 is stored back, while the name and the other positions
    // still come from the store.
    root->GetWindow("WindowMain", window);
    EXPECT_EQ(window, (WindowRecord{"Main", 1, 2, 3, 0}));
    EXPECT_EQ(root->child("WindowMain")->child("WindowPos")->valueText("height"), "0");
}

TEST_F(PlistRecords, WindowRecordOnAScalarKeyIsRefused)
{
    root->SetString("WindowMain", "text");
    // The setter fails because the key already holds a scalar, and the text stays.
    root->SetWindow("WindowMain", WindowRecord{"Main", 1, 2, 3, 4});
    EXPECT_EQ(doc->errorMessage(), "Child exists: WindowMain already exists");
    EXPECT_EQ(root->valueText("WindowMain"), "text");
    WindowRecord window{"keep", 1, 2, 3, 4};
    // child() makes "Rec" on first use; WindowPos inside it is a scalar, so the read leaves every
    // field of the record as it was passed in.
    root->child("Rec")->SetString("WindowPos", "scalar");
    root->GetWindow("Rec", window);
    EXPECT_EQ(window, (WindowRecord{"keep", 1, 2, 3, 4}));
}

TEST_F(PlistRecords, WindowEntryOfAnotherTypeKeepsItsValue)
{
    // The nested dictionaries are made on demand, so "left" is already a real number before the
    // record is set.
    root->child("WindowMain")->child("WindowPos")->SetDouble("left", 1.5);
    root->SetWindow("WindowMain", WindowRecord{"Main", 10, 20, 30, 40});
    plistDict *pos = root->child("WindowMain")->child("WindowPos");
    EXPECT_EQ(pos->valueText("left"), "1.5");
    EXPECT_EQ(pos->valueText("height"), "40");
    EXPECT_EQ(doc->errorMessage(), "");  // the last setter, for height, succeeded
}

TEST_F(PlistRecords, AppendWindow)
{
    root->AddArray("windows");
    plistDict *windows = root->child("windows");
    windows->AppendWindow(WindowRecord{"A", 1, 2, 3, 4});
    ASSERT_NE(windows->index(0), nullptr);
    // A default record, filled only by the keyed read below.
    WindowRecord read;
    windows->GetWindow("0", read);  // a keyed read on the array's element
    EXPECT_EQ(read, (WindowRecord{"A", 1, 2, 3, 4}));
}

TEST_F(PlistRecords, ListBoxRecords)
{
    // The record is stored under its name, a dot and its number ("ListBox1.0"), with its rows
    // under "elements".
    ListControlRecord two{"ListBox1", 0, "c", 2, {{"a", "b"}, {"c", "d"}}, 1};
    root->SetListbox(two);
    root->SetListbox(two);  // replaced, not added to
    plistDict *elements = root->child("ListBox1.0")->child("elements");
    ASSERT_EQ(elements->count(), 2);
    // With two columns each row is stored as an array of cells, so key "1" of the second row is
    // its second cell.
    EXPECT_TRUE(elements->index(1)->isArray());
    EXPECT_EQ(elements->index(1)->valueText("1"), "d");

    ListControlRecord empty{"ListBox1", 0, "", 2, {}, -1};
    // With true, the stored selection index 1 is restored along with the rows.
    root->GetListbox(empty, true);
    EXPECT_EQ(empty.rows, (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(empty.listIndex, 1);

    ListControlRecord prefilled{"ListBox1", 0, "", 2, {{"old"}}, -1};  // a short row already there
    root->GetListbox(prefilled, false);
    // The one short row passed in is not kept: the result is the two stored rows followed by a row
    // of two empty cells.
    EXPECT_EQ(prefilled.rows, (QList<QStringList>{{"a", "b"}, {"c", "d"}, {"", ""}}));

    ListControlRecord mismatch{"ListBox1", 0, "", 1, {}, -1};  // one column: array elements give empty rows
    root->GetListbox(mismatch, false);
    EXPECT_EQ(mismatch.rows, (QList<QStringList>{{""}, {""}}));
    // The read leaves behind an error that names key 1.
    EXPECT_EQ(doc->errorMessage(), "Key 1 does not exist");

    ListControlRecord single{"Single", 3, "", 1, {{"x"}, {"y"}}, -1};
    root->GetListbox(single, false);  // missing: the control's own state is stored
    EXPECT_EQ(root->child("Single.3")->child("elements")->valueText("1"), "y");
}

TEST_F(PlistRecords, PopupRecordsSelectTheStoredDefault)
{
    ListControlRecord stored{"PopupMenu1", 0, "Third", 1, {{"First"}, {"Second"}, {"third"}}, 2};
    root->SetPopup(stored);
    ListControlRecord selecting{"PopupMenu1", 0, "", 1, {}, -1};
    // With selection asked for, the stored index 2 comes back; with false, listIndex stays at -1.
    root->GetPopup(selecting, true);
    EXPECT_EQ(selecting.rows.size(), 3);
    EXPECT_EQ(selecting.listIndex, 2);
    ListControlRecord notSelecting{"PopupMenu1", 0, "", 1, {}, -1};
    root->GetPopup(notSelecting, false);
    EXPECT_EQ(notSelecting.listIndex, -1);
}

TEST_F(PlistRecords, ListRecords)
{
    // The last two arguments limit what is stored: 5 and 10 keep all three items, 1 and 1 keep
    // only "b", and 1 and 0 keep none.
    root->SetList("L", {"a", "b", "c"}, 5, 10);
    QStringList read;
    root->GetList("L", read, 0);
    EXPECT_EQ(read, (QStringList{"a", "b", "c"}));
    // With a third argument of 1, one empty item comes first.
    root->GetList("L", read, 1);
    EXPECT_EQ(read, (QStringList{"", "a", "b", "c"}));
    root->SetList("L", {"a", "b", "c"}, 1, 1);
    root->GetList("L", read, 0);
    EXPECT_EQ(read, QStringList{"b"});
    root->SetList("L", {"a", "b"}, 1, 0);
    root->GetList("L", read, 0);
    EXPECT_TRUE(read.isEmpty());
    // A missing list reads as empty and leaves an empty dictionary under that key.
    root->GetList("Missing", read, 0);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(root->GetType("Missing"), "dict");
}

TEST_F(PlistRecords, SimpleControlValues)
{
    BoolControlRecord box{"CheckBox1", true};
    // A missing checkbox stores the control's own value, so the text "true" is found afterwards.
    root->GetCheckbox(box);
    EXPECT_TRUE(box.value);
    EXPECT_EQ(root->valueText("CheckBox1"), "true");
    root->SetCheckbox(BoolControlRecord{"CheckBox1", false});
    root->GetCheckbox(box);
    EXPECT_FALSE(box.value);

    TextControlRecord field{"EditField1", "typed"};
    // A missing edit field stores the control's text as well.
    root->GetEditField(field);
    EXPECT_EQ(root->valueText("EditField1"), "typed");
    root->SetStaticText(TextControlRecord{"Label", "caption"});
    TextControlRecord label{"Label", ""};
    root->GetStaticText(label);
    EXPECT_EQ(label.text, "caption");
    root->SetRadio(BoolControlRecord{"Radio", true});
    BoolControlRecord radio{"Radio", false};
    root->GetRadio(radio);
    EXPECT_TRUE(radio.value);
}

TEST_F(PlistRecords, AbsolutePath)
{
    // A path joins the names from the top down, each one preceded by a colon.
    EXPECT_EQ(root->AbsolutePath(), ":root");
    root->SetWindow("WindowMain", WindowRecord{});
    EXPECT_EQ(root->child("WindowMain")->child("WindowPos")->AbsolutePath(), ":root:WindowMain:WindowPos");
    // A dictionary made on its own has no name, so its child's path begins with two colons.
    plistDict loose;
    loose.AddChild("x");
    EXPECT_EQ(loose.child("x")->AbsolutePath(), "::x");  // the unnamed top of a loose tree
}

} // namespace
