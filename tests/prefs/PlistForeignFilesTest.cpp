// Property lists the store did not write: files of other tools in their own layouts, keys that
// differ only in letter case, nesting too deep to read, and a file that cannot be read at all.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/BinaryPlist.h"
#include "prefs/PlistLines.h"
#include "prefs/WindowRecord.h"
#include "prefs/plist.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <functional>

namespace {

QByteArray fixture(const QString &name) { return readBytes(QStringLiteral(LC_FIXTURES_DIR "/prefs/") + name); }

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Tree = std::unique_ptr<void, PlistFree>;

// Every entry of `ours` has the type and value libplist reads in `theirs`, and no entry more.
void expectSameValues(plistDict &ours, plist_t theirs, const QString &where)
{
    SCOPED_TRACE(where.toStdString());
    const bool array = plist_get_node_type(theirs) == PLIST_ARRAY;
    std::vector<std::pair<QString, plist_t>> entries;
    if (array) {
        for (uint32_t i = 0; i < plist_array_get_size(theirs); ++i)
            entries.emplace_back(QString::number(i), plist_array_get_item(theirs, i));
    } else {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(theirs, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(theirs, it, &key, &value);
            if (!key)
                break;
            entries.emplace_back(QString::fromUtf8(key), value);
            free(key);
        }
        free(it);
    }
    ASSERT_EQ(ours.count(), qsizetype(entries.size()));
    for (const auto &[key, value] : entries) {
        const QString tag = ours.GetType(key);
        const QString text = ours.valueText(key);
        const QString at = where + QLatin1Char(':') + key;
        switch (plist_get_node_type(value)) {
        case PLIST_STRING:
            EXPECT_EQ(tag, "string") << at.toStdString();
            EXPECT_EQ(text, libplistString(value)) << at.toStdString();
            break;
        case PLIST_UINT: {
            uint64_t n = 0;
            plist_get_uint_val(value, &n);
            EXPECT_EQ(tag, "integer") << at.toStdString();
            EXPECT_EQ(text.toLongLong(), qint64(n)) << at.toStdString();
            break;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(value, &d);
            EXPECT_EQ(tag, "real") << at.toStdString();
            EXPECT_EQ(text.toDouble(), d) << at.toStdString();
            break;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(value, &b);
            EXPECT_EQ(tag, "boolean") << at.toStdString();
            EXPECT_EQ(text, b ? "true" : "false") << at.toStdString();
            break;
        }
        case PLIST_DATA: {
            char *bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(value, &bytes, &length);
            EXPECT_EQ(tag, "data") << at.toStdString();
            EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), QByteArray(bytes, qsizetype(length))) << at.toStdString();
            free(bytes);
            break;
        }
        case PLIST_DATE:
            EXPECT_EQ(tag, "date") << at.toStdString();
            EXPECT_EQ(text, "2011-03-05T09:04:07Z") << at.toStdString();
            break;
        case PLIST_DICT:
        case PLIST_ARRAY: {
            EXPECT_EQ(tag, plist_get_node_type(value) == PLIST_DICT ? "dict" : "array") << at.toStdString();
            plistDict *inner = ours.isArray() ? ours.index(key.toInt()) : ours.child(key);
            ASSERT_NE(inner, nullptr) << at.toStdString();
            expectSameValues(*inner, value, at);
            break;
        }
        default:
            ADD_FAILURE() << "unexpected type at " << at.toStdString();
        }
    }
}

class PlistForeignFiles : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString fallbackFile() const { return home() + "/app/lumencrafter2.plist"; }

    struct Layout {
        const char *name;
        QByteArray bytes;
    };
    std::vector<Layout> layouts() const
    {
        QByteArray crlf = fixture("commented.plist");
        crlf.replace("\n", "\r\n");
        return {
            {"python's plistlib", fixture("plistlib.plist")},
            {"xmllint --format, indented with blanks", fixture("blanks.plist")},
            {"comments, processing instruction, blank line, tabs", fixture("commented.plist")},
            {"the same with CRLF line ends", crlf},
            {"binary form written by libplist", fixture("libplist.bplist")},
            {"xmllint --noblanks, the whole file on one line", fixture("noblanks.plist")},
        };
    }
};

// ---- Other tools' layouts --------------------------------------------------------------------------

TEST_F(PlistForeignFiles, OtherToolsFilesLoadSaveAndLoadAgainWithEveryValue)
{
    const Tree truth(libplistRead(fixture("plistlib.plist")));
    ASSERT_TRUE(truth);
    for (const Layout &layout : layouts()) {
        SCOPED_TRACE(layout.name);
        ASSERT_FALSE(layout.bytes.isEmpty());
        writeFile(".config/lumencrafter2.plist", layout.bytes);
        {
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            expectSameValues(prefs.root(), truth.get(), "root");
            prefs.Save();
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        }
        const QByteArray saved = readBytes(prefsFile());
        const Tree reread(libplistRead(saved));
        ASSERT_TRUE(reread) << "libplist refuses the saved file";
        plist again(prefsFile(), fallbackFile());
        EXPECT_FALSE(again.error());
        expectSameValues(again.root(), truth.get(), "again");
        expectSameValues(again.root(), reread.get(), "as libplist reads the saved file");
        // A QuitWhenDone after the comments is found, and a key after them takes new values.
        EXPECT_TRUE(again.root().GetBoolean("QuitWhenDone", false));
        again.root().SetString("SendTo", "xdg-email");
        EXPECT_FALSE(again.error());
    }
}

TEST_F(PlistForeignFiles, PythonsPlistlibReadsTheSavedFileWithTheSameValues)
{
    if (python().isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    for (const Layout &layout : layouts()) {
        SCOPED_TRACE(layout.name);
        const QString original = writeFile("original.plist", layout.bytes);
        writeFile(".config/lumencrafter2.plist", layout.bytes);
        plist(prefsFile(), fallbackFile()).Save();
        EXPECT_TRUE(plistlibReadsTheSame(original, prefsFile()));
    }
}

// ---- Content that a load and a save used to lose ----------------------------------------------------

// A key holding a line break was cut at the break (on libplist's route too, which lays such a key
// out over two lines), the blanks of a value's first line were lost when the value went on over
// more lines (as python's plistlib writes some strings), and libplist's route kept a CR LF inside
// a value as two characters where the line reader reads one line break. Each file is read as
// python's plistlib reads it, and saved so that it reads back the same.
TEST_F(PlistForeignFiles, KeysWithLineBreaksBlankFirstLinesAndCrlfSurviveALoadAndASave)
{
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // An entry that only libplist's route reads as it stands: the whole file goes that way.
    const QByteArray relaid = "\t<key>W</key>\n\t<dict><key>x</key><true/></dict>\n";
    auto file = [&](const QByteArray &entries, const QByteArray &more = {}) { return header + entries + more + "</dict>\n</plist>\n"; };
    auto crlf = [](QByteArray text) { return text.replace("\n", "\r\n"); };
    const QByteArray brokenKey = "\t<key>Two\nlines</key>\n\t<string>v</string>\n";
    const QByteArray blankFirstLine = "\t<key>S</key>\n\t<string> \t \nnext</string>\n";
    const QByteArray twoLines = "\t<key>S</key>\n\t<string>a\nb</string>\n";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *key;
        const char *value;
    } cases[] = {
        // A key that goes on over lines always takes libplist's route, which lays it out so again.
        {"a key holding a line break", file(brokenKey), "Two\nlines", "v"},
        {"a key whose end tag stands on a line of its own", file("\t<key>End\n</key>\n\t<string>v</string>\n"), "End\n", "v"},
        {"a value whose first line holds only blanks", file(blankFirstLine), "S", " \t \nnext"},
        {"the same on libplist's route", file(blankFirstLine, relaid), "S", " \t \nnext"},
        {"CR LF line ends, a value over two lines", crlf(file(twoLines)), "S", "a\nb"},
        {"the same on libplist's route", crlf(file(twoLines, relaid)), "S", "a\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString original = writeFile("original.plist", c.bytes);
        writeFile(".config/lumencrafter2.plist", c.bytes);
        for (int round = 0; round < 2; ++round) {  // as read, then as saved and read again
            SCOPED_TRACE(round);
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            EXPECT_EQ(prefs.root().GetType(QString::fromUtf8(c.key)), "string");
            EXPECT_EQ(prefs.root().valueText(QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
            prefs.Save();
        }
        const Tree saved(libplistRead(readBytes(prefsFile())));
        ASSERT_TRUE(saved) << "libplist refuses the saved file";
        EXPECT_EQ(libplistString(plist_dict_get_item(saved.get(), c.key)), QString::fromUtf8(c.value));
        if (!python().isEmpty()) {
            EXPECT_TRUE(plistlibReadsTheSame(original, prefsFile())) << readBytes(prefsFile()).toStdString();
        }
    }
}

// A binary file whose top object is no dictionary is a damaged file, kept as .bad. A UID at the
// top used to be read as a dictionary of one key (the way libplist writes a UID in XML) and saved
// over the file as one, without a copy.
TEST_F(PlistForeignFiles, ABinaryFileWhoseTopIsNoDictionaryIsKeptAsBad)
{
    auto binary = [](plist_t top) {
        const Tree node(top);
        char *out = nullptr;
        uint32_t length = 0;
        plist_to_bin(top, &out, &length);
        const QByteArray bytes(out, qsizetype(length));
        plist_to_bin_free(out);
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a UID", binary(plist_new_uid(7))},
        {"an array", binary(plist_new_array())},
        {"a string", binary(plist_new_string("text"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.bytes.startsWith("bplist"));
        QFile::remove(prefsFile() + ".bad");
        writeFile(".config/lumencrafter2.plist", c.bytes);
        {
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
            EXPECT_EQ(prefs.root().count(), 0);
            prefs.Save();
        }
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), c.bytes);
        EXPECT_FALSE(plist(prefsFile(), fallbackFile()).error());
    }
}

// ---- Keys that differ only in letter case ---------------------------------------------------------

TEST_F(PlistForeignFiles, CaseVariantKeysAreOneEntryAndTheLastReadCounts)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Sub</key>\n\t<dict>\n\t\t<key>a</key>\n\t\t<string>1</string>\n\t</dict>\n"
        "\t<key>sub</key>\n\t<dict>\n\t\t<key>b</key>\n\t\t<string>2</string>\n\t</dict>\n"
        "\t<key>Name</key>\n\t<string>first</string>\n"
        "\t<key>NAME</key>\n\t<string>second</string>\n"
        "\t<key>WindowMain</key>\n\t<dict>\n\t\t<key>WindowPos</key>\n\t\t<dict>\n"
        "\t\t\t<key>left</key>\n\t\t\t<integer>1</integer>\n\t\t</dict>\n\t</dict>\n"
        "\t<key>windowmain</key>\n\t<dict>\n\t\t<key>WindowName</key>\n\t\t<string>Main</string>\n"
        "\t\t<key>WindowPos</key>\n\t\t<dict>\n"
        "\t\t\t<key>left</key>\n\t\t\t<integer>5</integer>\n\t\t\t<key>top</key>\n\t\t\t<integer>6</integer>\n"
        "\t\t\t<key>width</key>\n\t\t\t<integer>300</integer>\n\t\t\t<key>height</key>\n\t\t\t<integer>200</integer>\n"
        "\t\t</dict>\n\t</dict>\n"
        "\t<key>Mixed</key>\n\t<dict>\n\t\t<key>c</key>\n\t\t<string>3</string>\n\t</dict>\n"
        "\t<key>MIXED</key>\n\t<string>scalar</string>\n"
        "</dict>\n</plist>\n";
    const struct {
        const char *name;
        QByteArray bytes;
    } forms[] = {{"text", xml}, {"binary", libplistBinary(xml)}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        ASSERT_FALSE(form.bytes.isEmpty());
        writeFile(".config/lumencrafter2.plist", form.bytes);
        for (int round = 0; round < 2; ++round) {  // as read, then as saved and read again
            SCOPED_TRACE(round);
            plist prefs(prefsFile(), fallbackFile());
            ASSERT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            plistDict &root = prefs.root();
            EXPECT_EQ(root.count(), 4);
            plistDict *sub = root.child("SUB");
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->count(), 1);
            EXPECT_EQ(sub->GetString("B", "none"), "2");
            EXPECT_EQ(root.GetString("name", "none"), round == 0 ? "second" : "third");
            EXPECT_EQ(root.GetType("mixed"), "string");
            WindowRecord window;
            root.GetWindow("WindowMain", window);
            EXPECT_EQ(window.left, 5);
            EXPECT_EQ(window.height, 200);
            root.SetString("nAmE", "third");  // a setter finds the one entry too
            EXPECT_FALSE(prefs.error());
            EXPECT_EQ(root.count(), 4);
            prefs.Save();
            ASSERT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            const Tree saved(libplistRead(readBytes(prefsFile())));
            ASSERT_TRUE(saved);
            EXPECT_EQ(plist_dict_get_size(saved.get()), 4u);
            EXPECT_EQ(libplistString(plist_dict_get_item(saved.get(), "Name")), "third");
        }
    }
}

// ---- Nesting too deep to read ------------------------------------------------------------------------

// A text store whose top dictionary holds `levels` dictionaries inside each other, counting itself.
QByteArray nestedXml(int levels)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (int i = 1; i < levels; ++i)
        text += "<key>k</key>\n<dict>\n";
    text += "<key>v</key>\n<string>x</string>\n";
    for (int i = 0; i < levels; ++i)
        text += "</dict>\n";
    return text + "</plist>\n";
}

// The binary form of the same, written object by object: dictionaries 0 .. levels-1, each holding
// the next under the key "k" (object `levels`); with `loop`, the last holds the first instead.
QByteArray nestedBinary(int levels, bool loop = false)
{
    auto be = [](quint64 value, int width) {
        QByteArray out(width, '\0');
        for (int k = width - 1; k >= 0; --k, value >>= 8)
            out[k] = char(value & 0xFF);
        return out;
    };
    QByteArray bytes = "bplist00";
    std::vector<quint64> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(quint64(bytes.size()));
        const bool last = i == levels - 1;
        if (last && !loop) {
            bytes += char(0xD0);
            continue;
        }
        bytes += char(0xD1) + be(quint64(levels), 4) + be(last ? 0 : quint64(i + 1), 4);
    }
    offsets.push_back(quint64(bytes.size()));
    bytes += "\x51k";
    const quint64 table = quint64(bytes.size());
    for (quint64 offset : offsets)
        bytes += be(offset, 4);
    return bytes + QByteArray(6, '\0') + char(4) + char(4) + be(offsets.size(), 8) + be(0, 8) + be(table, 8);
}

TEST_F(PlistForeignFiles, NestingBeyondTheBoundIsADamagedFileKeptAsBad)
{
    const int bound = PlistLines::MaxNesting;
    const struct {
        const char *name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"text at the bound", nestedXml(bound), true},
        {"text one level deeper", nestedXml(bound + 1), false},
        {"text 40,000 levels deep", nestedXml(40000), false},
        {"text on one line at the bound", QByteArray(nestedXml(bound)).replace('\n', ""), true},
        {"text on one line one level deeper", QByteArray(nestedXml(bound + 1)).replace('\n', ""), false},
        // libplist reads and writes each level by recursion: this depth overflows its stack (and
        // the file stays within the size the store reads).
        {"text on one line 160,000 levels deep", QByteArray(nestedXml(160000)).replace('\n', ""), false},
        {"binary at the bound, by libplist", libplistBinary(nestedXml(bound)), true},
        {"binary at the bound, by hand", nestedBinary(bound), true},
        {"binary one level deeper", nestedBinary(bound + 1), false},
        {"binary 40,000 levels deep", nestedBinary(40000), false},
        {"binary dictionary inside itself", nestedBinary(3, true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        ASSERT_LE(c.bytes.size(), plist::MaxFileSize);
        writeFile(".config/lumencrafter2.plist.bad", "an earlier damaged file");
        writeFile(".config/lumencrafter2.plist", c.bytes);
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_EQ(prefs.error(), !c.loads) << prefs.errorMessage().toStdString();
        if (c.loads) {
            EXPECT_EQ(prefs.root().count(), 1);
            continue;
        }
        EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), c.bytes);
        prefs.Save();
        plist again(prefsFile(), fallbackFile());
        EXPECT_FALSE(again.error());
        EXPECT_EQ(again.root().count(), 0);
    }
}

TEST(BinaryPlistNesting, DamagedObjectTablesAreRefused)
{
    const QByteArray good = nestedBinary(4);
    ASSERT_TRUE(BinaryPlist::nestsWithin(good, 4));
    EXPECT_FALSE(BinaryPlist::nestsWithin(good, 3));
    auto patched = [&](qsizetype fromEnd, char value) {
        QByteArray bytes = good;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"too short", good.left(20)},
        {"offset size 0", patched(26, 0)},
        {"reference size 9", patched(25, 9)},
        {"top object beyond the table", patched(9, 99)},
        {"table beyond the file", patched(1, char(0xF0))},
        {"reference beyond the objects", [&] { QByteArray b = good; b[8 + 4] = char(0x7F); return b; }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BinaryPlist::nestsWithin(c.bytes, 100));
    }
}

// ---- A file that cannot be read ---------------------------------------------------------------------

TEST_F(PlistForeignFiles, AFileThatCannotBeReadIsNeverReplaced)
{
    // A folder at the file's path cannot be read by anyone; a file of mode 0200 by anyone but root.
    QDir().mkpath(prefsFile());
    {
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_TRUE(prefs.error());
        EXPECT_TRUE(prefs.errorMessage().startsWith("Could not open file for reading")) << prefs.errorMessage().toStdString();
        prefs.root().SetString("SendTo", "Mail.app");
        prefs.Save();
        EXPECT_TRUE(prefs.error());
    }
    EXPECT_TRUE(QFileInfo(prefsFile()).isDir());
    EXPECT_FALSE(QFileInfo::exists(prefsFile() + ".bad"));
    QDir(prefsFile()).removeRecursively();

    if (geteuid() == 0)
        return;  // root reads a file of any mode
    const QByteArray content = "<plist version=\"1.0\">\n<dict>\n</dict>\n</plist>\n";
    writeFile(".config/lumencrafter2.plist", content);
    QFile::setPermissions(prefsFile(), QFileDevice::WriteOwner);
    {
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_TRUE(prefs.error());
        prefs.Save();
    }
    QFile::setPermissions(prefsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readBytes(prefsFile()), content);
    EXPECT_FALSE(QFileInfo::exists(prefsFile() + ".bad"));
}

} // namespace
