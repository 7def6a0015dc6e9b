// Appending to arrays, removing entries, and the cursor over a node's keys.
#include "PrefsTestSupport.h"
#include "prefs/plist.h"
#include "support/TempHome.h"

namespace {

// Each test starts from a store whose file does not exist yet, with an empty array "list" under
// the root. The table test calls SetUp again for every case, so doc is replaced and list must be
// taken again after it.
class PlistArray : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        doc = std::make_unique<plist>(path("none/lumencrafter2.plist"));
        doc->root().AddArray("list");
        // list points into the tree that doc owns, so it is valid only while this doc lives; SetUp
        // takes it again every time it replaces doc.
        list = doc->root().child("list");
    }
    // The elements as "tag:text" (or "tag:name" for a child node), in key order.
    QStringList elements() const
    {
        QStringList out;
        for (const QString &key : list->keys()) {
            const QString tag = list->GetType(key);
            // A dictionary or array element shows as its node name, a slash and its "v" value. For
            // example, the eighth appended dictionary is named "7" and has no v, so it reads
            // "dict:7/".
            out << tag + ':' + (tag == "dict" || tag == "array" ? list->index(key.toInt())->name() + '/' + list->index(key.toInt())->valueText("v") : list->valueText(key));
        }
        return out;
    }
    std::unique_ptr<plist> doc;
    plistDict *list = nullptr;
};

TEST_F(PlistArray, AppendFamily)
{
    list->AppendString("a");
    // indexOf gives the index of the last element: 0 after one append, 7 after eight.
    EXPECT_EQ(list->indexOf(), 0);
    list->AppendInteger(-5);
    list->AppendBoolean(false);
    list->AppendDouble(0.5);
    // Dates are kept as UTC text ending in Z, as the expected "date:2011-03-05T09:04:07Z" shows.
    list->AppendDate(QDateTime(QDate(2011, 3, 5), QTime(9, 4, 7), Qt::UTC));
    list->AppendData("AAEC");
    // A colour is stored as a string of hex digits, one pair per channel: 255, 5, 10 gives
    // "FF050A".
    list->AppendColor(QColor(255, 5, 10));
    list->AppendDict();
    EXPECT_EQ(list->indexOf(), 7);
    EXPECT_EQ(elements(), (QStringList{"string:a", "integer:-5", "boolean:false", "real:0.5", "date:2011-03-05T09:04:07Z",
                                       "data:AAEC", "string:FF050A", "dict:7/"}));
    EXPECT_FALSE(list->searchMark("0").has_value());
}

TEST_F(PlistArray, AppendOnADictionaryIsRefused)
{
    // Appending to the root, which is a dictionary, adds nothing and records an error. The count
    // stays 1 because the root holds only "list".
    doc->root().AppendString("x");
    EXPECT_EQ(doc->errorMessage(), "root is not an array");
    EXPECT_EQ(doc->root().count(), 1);
    // child("d") makes an empty dictionary d. AppendWindow on it is refused in the same way, so d
    // stays empty.
    doc->root().child("d")->AppendWindow(WindowRecord{});
    EXPECT_EQ(doc->errorMessage(), "d is not an array");
    EXPECT_EQ(doc->root().child("d")->count(), 0);
}

TEST_F(PlistArray, RemoveByIndexMovesTheFollowingElementsDown)
{
    // which is a QVariant so that one table can drive both Remove overloads: a QString picks
    // removal by key text, an int picks removal by index.
    struct Case {
        const char *name;
        std::function<void(plistDict &)> fill;
        QVariant which;
        QStringList after;
        QString message;
    };
    auto strings = [](plistDict &n) { n.AppendString("one"); n.AppendString("two"); n.AppendString("three"); };
    auto dicts = [](plistDict &n) {
        for (const char *v : {"a", "b", "c"}) {
            n.AppendDict();
            n.index(n.indexOf())->SetString("v", v);
        }
    };
    // A string at index 0 followed by a dictionary at index 1 whose v is "d".
    auto mixed = [](plistDict &n) { n.AppendString("s"); n.AppendDict(); n.index(1)->SetString("v", "d"); };
    const Case cases[] = {
        {"middle string", strings, 1, {"string:one", "string:three"}, ""},
        {"first string", strings, 0, {"string:two", "string:three"}, ""},
        {"last string", strings, 2, {"string:one", "string:two"}, ""},
        {"index as text", strings, QString("2"), {"string:one", "string:two"}, ""},
        {"first dictionary", dicts, 0, {"dict:0/b", "dict:1/c"}, ""},
        {"string before a dictionary", mixed, 0, {"dict:0/d"}, ""},
        {"past the end", strings, 3, {"string:one", "string:two", "string:three"}, "Subscript out of range"},
        {"below zero", strings, -1, {"string:one", "string:two", "string:three"}, "Subscript out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document and an empty list for each case. Without this, each case would append
        // to the elements left by the one before.
        SetUp();
        c.fill(*list);
        // The "index as text" case passes "2" as a QString; text that reads as a number removes by
        // index, so it removes the third string.
        if (c.which.typeId() == QMetaType::QString)
            list->Remove(c.which.toString());
        else
            list->Remove(std::int32_t(c.which.toInt()));
        // After a removal the dictionaries behind it are renamed to their new index: removing
        // index 0 of a, b, c leaves "dict:0/b" and "dict:1/c". An out-of-range index leaves the
        // list unchanged.
        EXPECT_EQ(elements(), c.after);
        EXPECT_EQ(doc->errorMessage(), c.message);
    }
}

TEST_F(PlistArray, RemovedDictionariesAreWrittenUnderTheirNewKeys)
{
    for (const char *v : {"a", "b", "c"}) {
        list->AppendDict();
        list->index(list->indexOf())->SetString("v", v);
    }
    list->Remove(0);
    QStringList lines;
    // With indent 0 the array's elements are written with no key lines, each dictionary as its own
    // block. Only b and c appear, in their new order.
    list->Write(lines, 0);
    EXPECT_EQ(lines, (QStringList{"<dict>", "\t<key>v</key>", "\t<string>b</string>", "</dict>",
                                  "<dict>", "\t<key>v</key>", "\t<string>c</string>", "</dict>"}));
}

TEST_F(PlistArray, RemoveByKey)
{
    plistDict &root = doc->root();
    root.SetString("scalar", "x");
    root.child("childDict")->SetString("in", "y");
    root.Remove(QString("scalar"));
    EXPECT_FALSE(root.Exists("scalar"));
    EXPECT_TRUE(root.childrenNames().contains("childDict"));
    // Removing a child dictionary takes it out of both the entries and childrenNames.
    root.Remove(QString("childDict"));
    EXPECT_FALSE(root.Exists("childDict"));
    EXPECT_FALSE(root.childrenNames().contains("childDict"));
    const int before = root.count();
    // Removing a key that is not there changes nothing.
    root.Remove(QString("missing"));
    EXPECT_EQ(root.count(), before);
    root.Remove(QString("1"));  // reads as a number: an index, and the root is no array
    EXPECT_EQ(doc->errorMessage(), "root is not an array");
}

TEST_F(PlistArray, Cursor)
{
    // A node that belongs to no document. On an empty node MoveFirst leaves no current key and
    // sets eof.
    plistDict empty;
    empty.MoveFirst();
    EXPECT_EQ(empty.CurrentKey(), "");
    EXPECT_TRUE(empty.eof());

    plistDict two;
    two.SetString("first", "1");
    two.SetString("second", "2");
    two.MoveFirst();
    EXPECT_EQ(two.CurrentKey(), "first");
    two.MoveNext();
    EXPECT_EQ(two.CurrentKey(), "second");
    EXPECT_FALSE(two.eof());
    // Moving past the last key sets eof, and currentIndex then reads 0.
    two.MoveNext();
    EXPECT_TRUE(two.eof());
    EXPECT_EQ(two.currentIndex(), 0);
    two.MoveLast();
    EXPECT_EQ(two.CurrentKey(), "second");
}

} // namespace
