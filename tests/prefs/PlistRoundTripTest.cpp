// Every kind of value survives a save and a load, in text and in binary form, and files that
// libplist wrote (XML and binary) are read correctly.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QTimeZone>

namespace {

// The texts hold markup characters, line breaks, tabs, a carriage return, non-ASCII letters and
// text that already looks like entities, so escaping must be exact in both directions; for example
// "&amp;" must come back as five characters.
const QStringList kTexts = {
    "a < b > c & d", "two\nlines", "ends with a break\n", "", "\tleading tab", "carriage\rreturn",
    "quotes \" and '", "Ümlaut € 漢字", "&amp; stays five characters", "&lt;tag&gt;", "trailing space ",
};

// A UTC time compares equal after loading, whatever the local time zone.
const QDateTime kDate(QDate(2011, 3, 5), QTime(9, 4, 7), Qt::UTC);

// Fills a store with every kind of entry.
void fill(plistDict &root)
{
    // The keys are "text0" up to "text10", one for each entry of kTexts.
    for (int i = 0; i < kTexts.size(); ++i)
        root.SetString("text" + QString::number(i), kTexts.at(i));
    // The key itself holds markup, so keys must be escaped too.
    root.SetString("key & <markup>", "value");
    root.SetInteger("negative", -5);
    root.SetInteger("zero", 0);
    // A double at the largest 32-bit integer value is passed in; expectFilled reads back exactly
    // 2147483647.
    root.SetInteger("max", 2147483647.0);
    root.SetDouble("real", 1.5);
    root.SetDouble("tiny", 1e-7);
    root.SetBoolean("yes", true);
    root.SetBoolean("no", false);
    root.SetDate("date", kDate);
    // Data is passed in and read back as its base64 text.
    root.SetData("data", "SGVsbG8gd29ybGQ=");
    // An empty dictionary must survive as a dictionary with no entries.
    root.AddChild("empty");
    plistDict *nested = root.child("nested");
    nested->SetString("inner", "x & y");
    nested->child("deeper")->SetInteger("n", 3);
    root.AddArray("list");
    plistDict *list = root.child("list");
    list->AppendString("first");
    list->AppendInteger(2);
    // index(2) reaches the dictionary that was just appended, so it can be filled.
    list->AppendDict();
    list->index(2)->SetBoolean("flag", true);
    list->AppendArray();
    list->AppendData("AAEC");
}

void expectFilled(plistDict &root)
{
    // The trace names the text that failed.
    for (int i = 0; i < kTexts.size(); ++i) {
        SCOPED_TRACE(kTexts.at(i).toStdString());
        // Every text, including the empty one, must still be a string after loading.
        EXPECT_EQ(root.GetType("text" + QString::number(i)), "string");
        EXPECT_EQ(root.GetString("text" + QString::number(i), "missing"), kTexts.at(i));
    }
    EXPECT_EQ(root.GetString("key & <markup>", "missing"), "value");
    EXPECT_EQ(root.GetInteger("negative", 0), -5);
    EXPECT_EQ(root.GetInteger("zero", 9), 0);
    EXPECT_EQ(root.GetInteger("max", 0), 2147483647);
    EXPECT_DOUBLE_EQ(root.GetDouble("real", 0), 1.5);
    EXPECT_DOUBLE_EQ(root.GetDouble("tiny", 0), 1e-7);
    EXPECT_EQ(root.GetType("yes"), "boolean");
    EXPECT_TRUE(root.GetBoolean("yes", false));
    EXPECT_FALSE(root.GetBoolean("no", true));
    EXPECT_EQ(root.GetDate("date", QDateTime()), kDate);
    EXPECT_EQ(root.GetType("data"), "data");
    EXPECT_EQ(root.GetData("data", ""), "SGVsbG8gd29ybGQ=");
    EXPECT_EQ(root.GetType("empty"), "dict");
    EXPECT_EQ(root.child("empty")->count(), 0);
    EXPECT_EQ(root.child("nested")->GetString("inner", ""), "x & y");
    EXPECT_EQ(root.child("nested")->child("deeper")->GetInteger("n", 0), 3);
    plistDict *list = root.child("list");
    // These are asserts, so a wrong structure stops the test before the element pointers are used.
    ASSERT_TRUE(list->isArray());
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->GetString("0"), "first");
    EXPECT_EQ(list->GetType("1"), "integer");
    EXPECT_EQ(list->GetInteger("1"), 2);
    ASSERT_NE(list->index(2), nullptr);
    EXPECT_TRUE(list->index(2)->GetBoolean("flag", false));
    ASSERT_NE(list->index(3), nullptr);
    EXPECT_TRUE(list->index(3)->isArray());
    EXPECT_EQ(list->GetData("4"), "AAEC");
}

class PlistRoundTrip : public TempHome {};

TEST_F(PlistRoundTrip, TextForm)
{
    // The first plist is gone before the file is read again, so the second object depends only on
    // the saved file.
    const QString file = path("prefs.plist");
    {
        plist prefs(file);
        fill(prefs.root());
        prefs.Save();
        ASSERT_EQ(prefs.errorMessage(), "");
    }
    plist again(file);
    EXPECT_FALSE(again.error());
    expectFilled(again.root());
    // A second save of what was read writes the same bytes.
    const QByteArray first = readBytes(file);
    again.Save();
    EXPECT_EQ(readBytes(file), first);
}

TEST_F(PlistRoundTrip, BinaryForm)
{
    // The file starts as an empty dictionary in binary form; the store must detect that form on
    // load and keep it on save.
    const QString file = writeFile("prefs.plist", libplistBinary("<plist version=\"1.0\"><dict/></plist>"));
    {
        plist prefs(file);
        ASSERT_TRUE(prefs.isBinary());
        fill(prefs.root());
        prefs.Save();
        ASSERT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
    }
    // Binary property lists begin with the "bplist00" marker.
    ASSERT_TRUE(readBytes(file).startsWith("bplist00"));
    plist again(file);
    EXPECT_TRUE(again.isBinary());
    expectFilled(again.root());
}

// A document as libplist writes it, in XML and in binary form.
QByteArray libplistDocument(bool binary)
{
    // The document is built with the libplist C interface, so the store is tested against files it
    // did not write itself.
    plist_t doc = plist_new_dict();
    plist_dict_set_item(doc, "text", plist_new_string("a < b & c > d\nline two\tend"));
    plist_dict_set_item(doc, "a&b", plist_new_string("ampersand key"));
    plist_dict_set_item(doc, "count", plist_new_uint(42));
    plist_dict_set_item(doc, "real", plist_new_real(0.1));
    plist_dict_set_item(doc, "flag", plist_new_bool(1));
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    // libplist dates count seconds from 1 January 2001 UTC, so the offset of kDate from that
    // instant gives the same date.
    plist_dict_set_item(doc, "when", plist_new_date(int32_t(epoch.secsTo(kDate)), 0));
    // 53 is the byte length of the text: four copies of "Hello world " (48 bytes) plus "Hello" (5
    // bytes).
    plist_dict_set_item(doc, "blob", plist_new_data("Hello world Hello world Hello world Hello world Hello", 53));
    plist_dict_set_item(doc, "emptyDict", plist_new_dict());
    plist_t inner = plist_new_dict();
    plist_dict_set_item(inner, "left", plist_new_uint(10));
    plist_dict_set_item(doc, "inner", inner);
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("zero"));
    plist_array_append_item(array, plist_new_bool(0));
    plist_array_append_item(array, plist_new_string(""));
    plist_dict_set_item(doc, "array", array);
    char *out = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(doc, &out, &length);
    else
        plist_to_xml(doc, &out, &length);
    // libplist allocates the output buffer, so the bytes are copied before that buffer is freed.
    QByteArray bytes(out, qsizetype(length));
    // Each buffer is freed by the function that matches how it was made.
    binary ? plist_to_bin_free(out) : plist_to_xml_free(out);
    // Freeing the top dictionary frees every item set into it.
    plist_free(doc);
    return bytes;
}

TEST_F(PlistRoundTrip, FilesWrittenByLibplistAreReadCorrectly)
{
    // Both forms go through the same checks.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const QString file = writeFile(binary ? "lib.bin.plist" : "lib.xml.plist", libplistDocument(binary));
        plist prefs(file);
        ASSERT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        EXPECT_EQ(prefs.isBinary(), binary);
        plistDict &root = prefs.root();
        EXPECT_EQ(root.GetString("text", "x"), "a < b & c > d\nline two\tend");
        EXPECT_EQ(root.GetString("a&b", "x"), "ampersand key");
        EXPECT_EQ(root.GetInteger("count", 0), 42);
        EXPECT_DOUBLE_EQ(root.GetDouble("real", 0), 0.1);
        EXPECT_TRUE(root.GetBoolean("flag", false));
        EXPECT_EQ(root.GetDate("when", QDateTime()), kDate);
        // GetData returns base64 text; decoding it must give the original 53 bytes.
        EXPECT_EQ(QByteArray::fromBase64(root.GetData("blob", "").toLatin1()),
                  QByteArray("Hello world Hello world Hello world Hello world Hello"));
        EXPECT_EQ(root.GetType("emptyDict"), "dict");
        EXPECT_EQ(root.child("inner")->GetInteger("left", 0), 10);
        plistDict *array = root.child("array");
        ASSERT_EQ(array->count(), 3);
        EXPECT_EQ(array->GetString("0"), "zero");
        EXPECT_FALSE(array->GetBoolean("1"));
        EXPECT_EQ(array->GetString("2", "x"), "");
        // The ten top-level keys are text, a&b, count, real, flag, when, blob, emptyDict, inner
        // and array.
        EXPECT_EQ(root.count(), 10);
    }
}

} // namespace
