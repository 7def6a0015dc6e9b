// Typed getters and setters, their defaults, their type rules and the errors they record.
#include "PrefsTestSupport.h"
#include "prefs/plist.h"
#include "EmptyStore.h"

#include <functional>
#include <limits>

namespace {

// Each test starts with one entry of each scalar type (s, i, r, b, d) plus an empty dictionary
// "dict" and an empty array "arr".
class PlistDictTest : public EmptyStore {
protected:
    void SetUp() override
    {
        EmptyStore::SetUp();
        root->SetString("s", "text");
        root->SetInteger("i", 42);
        root->SetDouble("r", 2.5);
        root->SetBoolean("b", true);
        root->SetDate("d", QDateTime(QDate(2011, 3, 5), QTime(9, 4, 7), Qt::UTC));
        root->AddChild("dict");
        root->AddArray("arr");
    }
};

TEST_F(PlistDictTest, MissingKeyStoresTheFirstReadersDefault)
{
    // A getter on a missing key returns its default and also stores that default, with the
    // getter's type, as a new entry.
    EXPECT_EQ(root->GetInteger("CSizePixels", 640), 640);
    EXPECT_EQ(root->GetType("CSizePixels"), "integer");
    EXPECT_EQ(root->GetValue("CSizePixels"), "640");
    EXPECT_EQ(root->GetString("CPrefix", "tmb"), "tmb");
    // The second reader gets "tmb", stored by the first, not its own default "pre".
    EXPECT_EQ(root->GetString("CPrefix", "pre"), "tmb");
    EXPECT_EQ(root->GetData("fresh", "abc"), "abc");
    // GetData stores its default under the string type, not as data.
    EXPECT_EQ(root->GetType("fresh"), "string");
    // With one argument GetBoolean defaults to true, and stores it.
    EXPECT_TRUE(root->GetBoolean("oneArgument"));
    EXPECT_EQ(root->GetType("oneArgument"), "boolean");
    EXPECT_DOUBLE_EQ(root->GetReal("realDefault", 0.25), 0.25);
    EXPECT_EQ(root->GetType("realDefault"), "real");
}

// Each row: an operation on the filled store, its result as text, and the error it records.
struct ErrorCase {
    const char *name;
    // Runs one operation on the freshly filled root and turns what it returns into text so every
    // row can be compared the same way.
    std::function<QString(plistDict &)> run;
    QString result;   // what the operation returned, or the entry's value text after a setter
    QString message;  // empty: no error
};

TEST_F(PlistDictTest, GetterAndSetterErrorTable)
{
    // QVariant gives "true"/"false" for a bool and decimal text for numbers.
    auto text = [](auto value) { return QVariant(value).toString(); };
    // Setters refuse a change of type and keep the old value, except SetData, which retags. Scalar
    // getters of the wrong type return false or -1 with "Type Mismatch". A container gives 0 with
    // "Illegal Type". GetInteger rounds the real 2.5 up to 3. CheckType ignores case and returns 1
    // for a match, 2 for a missing key.
    const ErrorCase cases[] = {
        {"SetString on an integer", [](plistDict &n) { n.SetString("i", "x"); return n.valueText("i"); }, "42", "Type Mismatch: i is a integer"},
        {"SetInteger on a string", [](plistDict &n) { n.SetInteger("s", 1); return n.valueText("s"); }, "text", "Type Mismatch: s is a string"},
        {"SetBoolean on a real", [](plistDict &n) { n.SetBoolean("r", true); return n.valueText("r"); }, "2.5", "Type Mismatch: r is a real"},
        {"SetDate on a boolean", [](plistDict &n) { n.SetDate("b", QDateTime::currentDateTimeUtc()); return n.valueText("b"); }, "true", "Type Mismatch: b is a boolean"},
        {"SetColor on a boolean", [](plistDict &n) { n.SetColor("b", Qt::red); return n.valueText("b"); }, "true", "Type Mismatch: b is a boolean"},
        {"SetDouble on a real replaces", [](plistDict &n) { n.SetDouble("r", 3.5); return n.valueText("r"); }, "3.5", ""},
        {"SetReal on a real replaces", [](plistDict &n) { n.SetReal("r", -1.25); return n.valueText("r"); }, "-1.25", ""},
        {"SetData retags without error", [](plistDict &n) { n.SetData("s", "AA"); return n.GetType("s"); }, "data", ""},
        {"GetBoolean on a string", [=](plistDict &n) { n.SetString("t", "true"); return text(n.GetBoolean("t", true)); }, "false", "Type Mismatch: t is a string"},
        {"GetBoolean on a dict", [=](plistDict &n) { return text(n.GetBoolean("dict", true)); }, "false", "Type Mismatch: dict is a dict"},
        {"GetInteger on a date", [=](plistDict &n) { return text(n.GetInteger("d", 5)); }, "-1", "Type Mismatch: d is a date"},
        {"GetDouble on a date", [=](plistDict &n) { return text(n.GetDouble("d", 5)); }, "-1", "Type Mismatch: d is a date"},
        {"GetReal on a date", [=](plistDict &n) { return text(n.GetReal("d", 5)); }, "-1", "Type Mismatch: d is a date"},
        {"GetInteger on a dict", [=](plistDict &n) { return text(n.GetInteger("dict", 5)); }, "0", "Illegal Type: dict is a dict"},
        {"GetDouble on an array", [=](plistDict &n) { return text(n.GetDouble("arr", 5)); }, "0", "Illegal Type: arr is a array"},
        {"GetDate on a dict", [=](plistDict &n) { return text(n.GetDate("dict").isValid()); }, "false", "Illegal Type: dict is a dict"},
        {"GetString on a dict", [](plistDict &n) { return n.GetString("dict", "x"); }, "", "Key dict does not exist"},
        {"GetColor on an integer", [](plistDict &n) { return n.GetColor("i", Qt::red).name(); }, "#000000", "Type Mismatch: i is a integer"},
        {"GetInteger reads any scalar", [=](plistDict &n) { return text(n.GetInteger("r", 0)); }, "3", ""},
        {"GetString on a boolean", [](plistDict &n) { return n.GetString("b", "x"); }, "true", ""},
        {"GetString on a date", [](plistDict &n) { return n.GetString("d", "x"); }, "2011-03-05T09:04:07Z", ""},
        {"GetDate of no date", [=](plistDict &n) { n.GetDate("s"); return QString(); }, "", "Could not create date object from s(text)"},
        {"child on a scalar", [=](plistDict &n) { return text(n.child("s") == nullptr); }, "true", "Child exists: s already exists"},
        {"AddChild on a taken key", [](plistDict &n) { n.AddChild("i"); return n.GetType("i"); }, "integer", "Child exists: i already exists"},
        {"AddArray on a taken key", [=](plistDict &n) { return text(n.AddArray("dict")); }, "false", "Array exists: dict already exists"},
        {"CheckType in capitals", [=](plistDict &n) { return text(n.CheckType("s", "STRING")) + text(n.CheckType("none", "string")); }, "12", ""},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the store for each case, so one row's changes and recorded error cannot leak
        // into the next.
        SetUp();
        EXPECT_EQ(c.run(*root), c.result);
        // error() is true exactly when a message is recorded.
        EXPECT_EQ(doc->error(), !c.message.isEmpty());
        EXPECT_EQ(doc->errorMessage(), c.message);
    }
}

TEST_F(PlistDictTest, SuccessfulSetterClearsTheLastError)
{
    // Writing text over the integer i is refused and records an error; the next setter that
    // succeeds clears both the flag and the message.
    root->SetString("i", "x");
    ASSERT_TRUE(doc->error());
    root->SetString("s", "y");
    EXPECT_FALSE(doc->error());
    EXPECT_EQ(doc->errorMessage(), "");
}

TEST_F(PlistDictTest, NodeWithoutDocumentRecordsNothing)
{
    // A node outside any document has a null rootClass. A refused setter leaves the value as it
    // was and records nothing anywhere.
    plistDict loose;
    loose.SetString("k", "v");
    loose.SetInteger("k", 3);  // refused, but there is nowhere to record it
    EXPECT_EQ(loose.GetValue("k"), "v");
    EXPECT_EQ(loose.rootClass(), nullptr);
}

TEST_F(PlistDictTest, NumberConversionsSaturate)
{
    const struct {
        const char *text;
        std::int32_t value;
    } cases[] = {
        {"12", 12}, {"  12abc", 12}, {"-3.5", -4}, {"2.5", 3}, {"abc", 0}, {"", 0},
        {"99999999999", std::numeric_limits<std::int32_t>::max()},
        {"-1e300", std::numeric_limits<std::int32_t>::min()}, {"1e999", std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto &c : cases) {
        root->SetString("n", QString::fromUtf8(c.text));
        EXPECT_EQ(root->GetInteger("n", 0), c.value) << c.text;
    }
    // SetInteger takes a double and stores it saturated: 1e20 becomes 2147483647, -2.5 becomes -3
    // and NaN becomes 0.
    root->SetInteger("big", 1e20);
    EXPECT_EQ(root->GetValue("big"), "2147483647");
    root->SetInteger("frac", -2.5);
    EXPECT_EQ(root->GetValue("frac"), "-3");
    root->SetInteger("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(root->GetValue("nan"), "0");
}

TEST_F(PlistDictTest, Dates)
{
    const QDateTime when(QDate(2011, 3, 5), QTime(9, 4, 7), Qt::UTC);
    root->SetDate("when", when);
    EXPECT_EQ(root->GetValue("when"), "2011-03-05T09:04:07Z");
    EXPECT_EQ(root->GetDate("when"), when);
    // Reading the date back keeps the same instant, so it also matches in local time.
    EXPECT_EQ(root->GetDate("when").toLocalTime(), when.toLocalTime());
    root->SetString("day", "2011-03-05");
    // A string holding only a day still reads as a date.
    EXPECT_EQ(root->GetDate("day").date(), QDate(2011, 3, 5));
    root->SetString("lower", "2011-03-05t09:04:07z");
    // Lower-case t and z separators are accepted.
    EXPECT_EQ(root->GetDate("lower"), when);
    // MakeTwo pads to two digits: 7 gives "07", 10 stays "10".
    EXPECT_EQ(plistDict::MakeTwo(7), "07");
    EXPECT_EQ(plistDict::MakeTwo(10), "10");
}

TEST_F(PlistDictTest, ChildrenAndCounts)
{
    // child creates WindowPos when it is missing. Asking again in lower case returns the same
    // node, so child names match without regard to case.
    plistDict *pos = root->child("dict")->child("WindowPos");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(root->child("dict")->child("windowpos"), pos);
    EXPECT_EQ(pos->name(), "WindowPos");
    EXPECT_EQ(pos->parent(), root->child("dict"));
    EXPECT_EQ(pos->rootClass(), doc.get());
    // A dictionary has no numbered elements: index(3) is null and "3" is not a key.
    EXPECT_EQ(root->index(3), nullptr);
    EXPECT_FALSE(root->Exists("3"));
    plistDict counted;
    counted.SetString("a", "1");
    counted.SetBoolean("b", true);
    counted.AddChild("c");
    // count takes scalar entries and child nodes together: two values and one child give 3.
    EXPECT_EQ(counted.count(), 3);
}

TEST_F(PlistDictTest, SetDataOnAContainerDropsItsNode)
{
    root->child("dict")->SetString("inner", "x");
    // SetData over a dictionary replaces it with a data entry and drops the child node. The
    // dictionary's inner entries are not written any more.
    root->SetData("dict", "AA");
    EXPECT_EQ(root->GetType("dict"), "data");
    EXPECT_FALSE(root->childrenNames().contains("dict"));
    QStringList lines;
    root->Write(lines, 1);
    EXPECT_FALSE(lines.join('\n').contains("inner"));
}

} // namespace
