// Well-formed property lists that other tools or hands lay out otherwise than one element a line,
// or write in another encoding than UTF-8: each is read as python's plistlib reads it, saved in
// the store's own layout in UTF-8, and read back unchanged. What libplist refuses is damaged.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/PlistLayout.h"
#include "prefs/plist.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// The declaration every test document starts with; a save must also start with this line followed
// by a newline.
const QByteArray kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A whole file around the top dictionary's lines.
QByteArray document(const QByteArray &dict, const QByteArray &declaration = kUtf8Declaration)
{
    // Puts the declaration, the plist element and the dictionary's lines each on their own line,
    // and ends the file with a newline; no DOCTYPE line is written.
    return declaration + "\n<plist version=\"1.0\">\n" + dict + "\n</plist>\n";
}

// A file in `encoding` that declares it, holding a text of characters outside ASCII.
QByteArray encoded(const char *declared, QStringConverter::Encoding encoding, QStringEncoder::Flags flags = {})
{
    // The whole text is built in UTF-8 first, declaration included, so the declaration naming
    // `declared` is converted along with the content.
    const QString text = QString::fromUtf8(document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false/>\n"
                                                    "\t<key>SendTo</key>\n\t<string>Zo\xC3\xAB \xE2\x82\xAC</string>\n</dict>",
                                                    QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>"));
    // With the default flags the encoder writes no byte order mark; the UTF-16 cases pass WriteBom
    // to get one.
    QStringEncoder encoder(encoding, flags);
    // Every character comes out in `encoding`, the declaration and tags too, not only the value of
    // SendTo.
    return encoder.encode(text);
}

// Unlike encoded(), copies the bytes of sendTo into the file unconverted, so a byte above 0x7F
// means a character only in the encoding that `declared` names.
QByteArray latin(const char *declared, const QByteArray &sendTo)
{
    return document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string>" + sendTo + "</string>\n</dict>",
                    QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>");
}

// One file to load. The name labels failures through SCOPED_TRACE, and bytes are written as they
// stand.
struct LayoutCase {
    const char *name;
    QByteArray bytes;
    // Empty and unused in the damaged cases, which check only the error, the empty root and the
    // .bad copy.
    QString sendTo;  // the value of SendTo as plistlib reads it
};

// Fixture over TempHome, which supplies home() and configDir(); writeFile and readBytes paths are
// taken under home().
class PlistOtherLayouts : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    // Passed as the store's second path; the cases here write nothing there.
    QString fallbackFile() const { return home() + "/app/lumencrafter2.plist"; }
};

} // namespace

// For each layout: read with no error and the expected values, save, check the save is UTF-8 with
// the UTF-8 declaration, compare with plistlib when python is found, then read and save again to
// check the bytes do not change.
TEST_F(PlistOtherLayouts, ReadAsPlistlibReadsThemAndSavedInTheStoresLayout)
{
    // Expected SendTo of both UTF-16 cases, the same text encoded() writes.
    const QString zoe = QString::fromUtf8("Zo\xC3\xAB \xE2\x82\xAC");
    const LayoutCase cases[] = {
        {"the whole file on one line",
         kUtf8Declaration + "<plist version=\"1.0\"><dict><key>ClearAtStartup</key><false/><key>SendTo</key>"
                            "<string>one line</string><key>Empty</key><dict/></dict></plist>",
         "one line"},
        {"a dictionary opened and closed on one line",
         document("<dict>\n\t<key>WindowMain</key>\n\t<dict><key>left</key><integer>5</integer></dict>\n"
                  "\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string>after</string>\n</dict>"),
         "after"},
        {"an empty array on one line",
         document("<dict>\n\t<key>List</key>\n\t<array></array>\n"
                  "\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string>after</string>\n</dict>"),
         "after"},
        {"text ending in >",
         document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string>></string>\n"
                  "\t<key>Arrow</key>\n\t<string>--></string>\n</dict>"),
         ">"},
        {"a value of several lines whose first line holds >",
         document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string>a > b\nnext line</string>\n</dict>"),
         "a > b\nnext line"},
        {"a CDATA section",
         document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false/>\n\t<key>SendTo</key>\n\t<string><![CDATA[Tom & Jerry <x>]]></string>\n</dict>"),
         "Tom & Jerry <x>"},
        {"blanks inside tags",
         document("<dict>\n\t<key>ClearAtStartup</key>\n\t<false />\n\t<key>SendTo</key>\n\t<string >spaced</string >\n</dict>"),
         "spaced"},
        {"a key and its value apart on one line",
         document("<dict>\n\t<key>ClearAtStartup</key> <false/>\n\t<key>SendTo</key>\t<string>apart</string>\n</dict>"), "apart"},
        {"UTF-16 with a byte order mark", encoded("UTF-16", QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom), zoe},
        {"UTF-16 big-endian with a byte order mark", encoded("UTF-16", QStringConverter::Utf16BE, QStringEncoder::Flag::WriteBom), zoe},
        {"ISO-8859-1", latin("ISO-8859-1", "Zo\xEB"), QString::fromUtf8("Zo\xC3\xAB")},
        {"windows-1252", latin("windows-1252", "\x80 5"), QString::fromUtf8("\xE2\x82\xAC 5")},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prefsFile());
        // A copy of the case's bytes that the store never rewrites, so plistlib can compare what
        // the case held with what was saved.
        const QString original = writeFile("original.plist", c.bytes);
        // Written at the same path as prefsFile(), where the store reads it.
        writeFile(".config/lumencrafter2.plist", c.bytes);
        {
            // Scoped so this store is gone before the saved bytes are read and a second store
            // opens the file.
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            EXPECT_EQ(prefs.root().valueText("SendTo"), c.sendTo);
            // A boolean is compared as its text, so a false value reads as "false".
            EXPECT_EQ(prefs.root().valueText("ClearAtStartup"), "false");
            prefs.Save();
        }
        // A file that was read correctly must not be kept as damaged.
        EXPECT_FALSE(QFileInfo::exists(prefsFile() + ".bad"));
        const QByteArray saved = readBytes(prefsFile());
        // Whatever encoding the case declared, the save declares UTF-8.
        EXPECT_TRUE(saved.startsWith(kUtf8Declaration + '\n')) << saved.left(60).toStdString();
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8.decode(saved);
        // A decoding error or a replacement character would show that bytes of another encoding
        // were copied into the save unconverted.
        EXPECT_FALSE(utf8.hasError() || text.contains(QChar::ReplacementCharacter));
        // When python() is empty the plistlib comparison is skipped; every other check still runs.
        if (!python().isEmpty()) {
            EXPECT_TRUE(plistlibReadsTheSame(original, prefsFile())) << saved.toStdString();
        }
        plist again(prefsFile(), fallbackFile());
        EXPECT_FALSE(again.error());
        again.Save();
        // A save of the store's own layout must reproduce it byte for byte.
        EXPECT_EQ(readBytes(prefsFile()), saved);
    }
}

// A file in another layout that libplist refuses, or in an encoding no converter knows, is a
// damaged file as before: kept as .bad, and the store starts empty.
TEST_F(PlistOtherLayouts, WhatLibplistRefusesIsDamaged)
{
    // Stops inside a string, with no closing tags at all.
    const QByteArray oneLine = kUtf8Declaration + "<plist version=\"1.0\"><dict><key>SendTo</key><string>cut";
    const LayoutCase cases[] = {
        {"the whole file on one line, cut short", oneLine, {}},
        {"a dictionary on one line with an unescaped ampersand",
         document("<dict>\n\t<key>W</key>\n\t<dict><key>a</key><string>Tom & Jerry</string></dict>\n</dict>"), {}},
        {"the top object an array", kUtf8Declaration + "<plist version=\"1.0\"><array><string>a</string></array></plist>", {}},
        {"an encoding no converter knows", latin("x-no-such-encoding", "x"), {}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so the check below sees this case's copy, not one left by the case before.
        QFile::remove(prefsFile() + ".bad");
        writeFile(".config/lumencrafter2.plist", c.bytes);
        plist prefs(prefsFile(), fallbackFile());
        // Every refusal, an unknown encoding included, gives this same message.
        EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
        EXPECT_EQ(prefs.root().count(), 0);
        // The .bad copy holds the bytes exactly as they were written.
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), c.bytes);
    }
}

// Which texts the line reader keeps (with their header lines and comments) and which go through
// libplist: the store's own files and other tools' indented layouts, damaged lines included, stay.
TEST(PlistLayout, TheLineReadersLayoutAndOthers)
{
    // Reads a fixture file from the prefs folder under LC_FIXTURES_DIR as UTF-8 text.
    auto fixture = [](const char *name) {
        return QString::fromUtf8(readBytes(QStringLiteral(LC_FIXTURES_DIR "/prefs/") + QLatin1String(name)));
    };
    const QTemporaryDir folder;
    const QString file = folder.filePath("lumencrafter2.plist");
    {
        // The values hold a multi-line text with <, > and &, a nested dictionary and an empty
        // array, so the store's own file has these lines for the first case.
        plist store(file);
        store.root().SetString("Text", "a <b> & c\nnext line >");
        store.root().child("Window")->SetInteger("left", 5);
        store.root().AddArray("Empty");
        store.Save();
    }
    const QString ownFile = QString::fromUtf8(readBytes(file));
    // Declaration, plist and top dictionary each on their own line; cases add body lines after it,
    // and some leave out the closing lines.
    const QString header = QString::fromUtf8(kUtf8Declaration) + "\n<plist version=\"1.0\">\n<dict>\n";
    const struct {
        const char *name;
        QString text;
        // The result suitsLineReader must give; true means the line reader keeps the text.
        bool suits;
    } cases[] = {
        {"the store's own file", ownFile, true},
        {"python's plistlib", fixture("plistlib.plist"), true},
        {"xmllint --format", fixture("blanks.plist"), true},
        {"comments, blank lines, a key and a comment on one line", fixture("commented.plist"), true},
        {"a key and its value on one line", header + "<key>a</key><string>b</string>\n</dict>\n</plist>\n", true},
        {"the top dictionary's end and the plist's on one line", header + "<key>a</key>\n<true/>\n</dict></plist>\n", true},
        {"damaged lines", header + "<key>a</key>\n/key>x\n<dict<x>\n<foo>x</foo>\n<string>cut</str\n", true},
        {"xmllint --noblanks", fixture("noblanks.plist"), false},
        {"the top dictionary on the plist's line", QString::fromUtf8(kUtf8Declaration) + "\n<plist version=\"1.0\"><dict>\n</dict>\n</plist>\n", false},
        {"two values side by side", header + "<key>a</key>\n<array>\n<true/><false/>\n</array>\n</dict>\n", true},
        {"a value's last line and the next element", header + "<key>a</key>\n<string>x\ny</string><key>b</key>\n<true/>\n</dict>\n", true},
        {"two values apart on one line", header + "<key>a</key>\n<array>\n<true/> <false/>\n</array>\n</dict>\n", false},
        {"a child dictionary's end before a key", header + "<key>a</key>\n<dict>\n<key>b</key>\n<true/>\n</dict><key>c</key>\n<true/>\n</dict>\n", false},
    };
    for (const auto &c : cases) {
        // A fixture that fails to read comes back empty, and would otherwise be judged as an empty
        // text.
        ASSERT_FALSE(c.text.isEmpty()) << c.name;
        // Only the choice of reader is checked here; what each reader reads is checked in the
        // tests above.
        EXPECT_EQ(PlistLayout::suitsLineReader(c.text), c.suits) << c.name;
    }
}
