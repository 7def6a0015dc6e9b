// Finding, reading and saving the preferences file: new, text, binary, fallback, bad and unwritable files.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/BinaryPlist.h"
#include "prefs/plist.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

// The six lines saved for a new, empty store: the default header followed by the closing lines.
const QByteArray kEmptyStore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "</dict>\n"
    "</plist>\n";

// A text store with one entry and no DOCTYPE line; the &amp; in it reads as a plain &.
const QByteArray kSendToFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>SendTo</key>\n"
    "\t<string>Mail &amp; More</string>\n"
    "</dict>\n"
    "</plist>\n";

// The preferences file lies in the config folder of the test's home; the fallback lies under
// home/app.
class PlistDocument : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString fallbackFile() const { return home() + "/app/lumencrafter2.plist"; }
};

TEST_F(PlistDocument, NewStoreIsSavedAsTheSixLineFile)
{
    plist prefs(prefsFile(), fallbackFile());
    // With neither file present the store records the fallback's absolute path as missing, but its
    // root is still usable.
    EXPECT_TRUE(prefs.error());
    EXPECT_EQ(prefs.errorMessage(), QFileInfo(fallbackFile()).absoluteFilePath() + " does not exist");
    EXPECT_EQ(prefs.root().name(), "root");
    EXPECT_EQ(prefs.root().rootClass(), &prefs);
    // Save writes the preferences file and never creates the fallback.
    prefs.Save();
    EXPECT_EQ(readBytes(prefsFile()), kEmptyStore);
    EXPECT_FALSE(QFileInfo::exists(fallbackFile()));
}

TEST_F(PlistDocument, PreferencesFileLivesInTheConfigFolder)
{
    EXPECT_EQ(plist::PreferencesFile(), configDir() + "/lumencrafter2.plist");
    EXPECT_TRUE(plist::FallbackFile().endsWith("/lumencrafter2.plist"));
}

TEST_F(PlistDocument, SavingCreatesAMissingPreferencesFolder)
{
    // Neither folder on this path exists yet; Save must create them.
    const QString file = home() + "/fresh/config/lumencrafter2.plist";
    plist prefs(file, fallbackFile());
    prefs.root().SetString("SendTo", "Mail.app");
    prefs.Save();
    plist again(file, fallbackFile());
    EXPECT_FALSE(again.error());
    EXPECT_EQ(again.root().GetString("SendTo", "x"), "Mail.app");
}

TEST_F(PlistDocument, TextFallbackIsReadAndSavedToThePreferencesFolder)
{
    writeFile("app/lumencrafter2.plist", kSendToFile);
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_FALSE(prefs.error());
    EXPECT_EQ(prefs.root().GetString("SendTo", "x"), "Mail & More");
    prefs.root().SetBoolean("AutoUpdates", false);
    // A store read from a text fallback is saved to the preferences file, and the fallback keeps
    // its old bytes.
    prefs.Save();
    EXPECT_EQ(readBytes(fallbackFile()), kSendToFile);  // left as it was
    plist again(prefsFile(), fallbackFile());
    EXPECT_FALSE(again.root().GetBoolean("AutoUpdates", true));
    EXPECT_EQ(again.root().GetString("SendTo", "x"), "Mail & More");
}

TEST_F(PlistDocument, FirstFileWinsOverTheFallback)
{
    writeFile("app/lumencrafter2.plist", kSendToFile);
    writeFile(".config/lumencrafter2.plist", kEmptyStore);
    // When the preferences file exists, the fallback is not read, so SendTo is absent.
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_FALSE(prefs.root().Exists("SendTo"));
}

TEST_F(PlistDocument, BinaryFallbackIsWrittenBackInBinaryFormInPlace)
{
    writeFile("app/lumencrafter2.plist", libplistBinary(kSendToFile));
    plist prefs(prefsFile(), fallbackFile());
    ASSERT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
    EXPECT_TRUE(prefs.isBinary());
    EXPECT_EQ(prefs.root().GetString("SendTo", "x"), "Mail & More");
    prefs.root().SetInteger("CSizePixels", 800);
    // A binary fallback is written back in binary form over itself. No preferences file appears,
    // and no temporary file is left beside the fallback.
    prefs.Save();
    EXPECT_FALSE(prefs.error());
    EXPECT_FALSE(QFileInfo::exists(prefsFile()));
    EXPECT_TRUE(QDir(home() + "/app").entryList(QDir::Files) == QStringList{"lumencrafter2.plist"}); // no temporary copy
    const QByteArray saved = readBytes(fallbackFile());
    // Binary property lists start with the "bplist00" marker.
    EXPECT_TRUE(saved.startsWith("bplist00"));
    plist again(prefsFile(), fallbackFile());
    EXPECT_TRUE(again.isBinary());
    EXPECT_EQ(again.root().GetInteger("CSizePixels", 0), 800);
}

// Installed, the fallback lies beside the program, root's: a user's changes written back into it
// were lost at every quit, without a word. A binary fallback the user cannot write is read as the
// starting values and saved to the preferences folder, as a text fallback is.
TEST_F(PlistDocument, BinaryFallbackTheUserCannotWriteIsSavedToThePreferencesFolder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
    // Run as root, the process is given a config folder it does not own.
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(configDir()).constData(), 65534, 65534), 0);
    }
    const QByteArray binary = libplistBinary(kSendToFile);
    writeFile("app/lumencrafter2.plist", binary);
    // The fallback file is read-only and, under the guard below, so is its folder, so the binary
    // fallback cannot be written in place.
    ASSERT_EQ(::chmod(QFile::encodeName(fallbackFile()).constData(), 0444), 0);
    {
        UnwritableFolder guard(home() + "/app");
        // effective() is false when this process can write to the folder anyway; the test is then
        // skipped rather than giving a false result.
        if (!guard.effective())
            GTEST_SKIP() << "this process can write to any folder";
        {
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            EXPECT_EQ(prefs.root().GetString("SendTo", "x"), "Mail & More");
            prefs.root().SetInteger("CSizePixels", 800);
            prefs.Save();
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        }
        plist again(prefsFile(), fallbackFile());
        EXPECT_EQ(again.root().GetInteger("CSizePixels", 0), 800);
        EXPECT_EQ(again.root().GetString("SendTo", "x"), "Mail & More");
    }
    // The preferences file is written as text, the fallback keeps its binary bytes, and its folder
    // holds no leftover file.
    EXPECT_TRUE(readBytes(prefsFile()).startsWith("<?xml"));
    EXPECT_EQ(readBytes(fallbackFile()), binary);
    EXPECT_EQ(QDir(home() + "/app").entryList(QDir::Files), QStringList{"lumencrafter2.plist"});
}

// Neither the folder nor the file can be written (a writable file is written in place).
TEST_F(PlistDocument, FailedSaveKeepsTheOldFileAndRecordsIt)
{
    writeFile(".config/lumencrafter2.plist", kSendToFile);
    plist prefs(prefsFile(), fallbackFile());
    prefs.root().SetString("SendTo", "Other");
    // With the file read-only and its folder unwritable, the file can be neither rewritten in
    // place nor replaced.
    QFile::setPermissions(prefsFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    {
        UnwritableFolder guard(configDir());
        if (!guard.effective())
            GTEST_SKIP() << "this process can write to any folder";
        prefs.Save();
    }
    EXPECT_TRUE(prefs.error());
    // The error is recorded, and the old file keeps its bytes.
    EXPECT_EQ(prefs.errorMessage(), "Could not open file for saving");
    EXPECT_EQ(readBytes(prefsFile()), kSendToFile);
}

TEST(BinaryPlist, ConversionsRefuseWhatLibplistCannotRead)
{
    // toXml gives an empty result for text that only starts like binary and for no bytes at all;
    // toBinary refuses an element that libplist does not know.
    EXPECT_FALSE(BinaryPlist::toXml("bplist00 but then nothing useful"));
    EXPECT_FALSE(BinaryPlist::toXml(QByteArray()));
    EXPECT_FALSE(BinaryPlist::toBinary("<plist version=\"1.0\"><dict><key>a</key><foo>b</foo></dict></plist>"));
    const auto binary = BinaryPlist::toBinary(kSendToFile);
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->startsWith("bplist00"));
    // A round trip keeps the escaped ampersand.
    EXPECT_TRUE(BinaryPlist::toXml(*binary)->contains("<string>Mail &amp; More</string>"));
}

TEST_F(PlistDocument, EmptyTopDictionaryIsAnEmptyStore)
{
    // A self-closing <dict/> is read as an empty store, without error.
    writeFile(".config/lumencrafter2.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n");
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_FALSE(prefs.error());
    EXPECT_EQ(prefs.root().count(), 0);
    prefs.root().SetString("SendTo", "Mail.app");
    prefs.Save();
    plist again(prefsFile(), fallbackFile());
    EXPECT_FALSE(again.error());
    EXPECT_EQ(again.root().GetString("SendTo", "x"), "Mail.app");
}

TEST_F(PlistDocument, NonPlistFileIsKeptOnceAndReplacedByAWellFormedFile)
{
    struct Case {
        const char *name;
        QByteArray content;
    };
    // None of these is a dictionary plist. Each is reported as "Not a plist file", and its bytes
    // are copied to .bad before anything is saved.
    const Case cases[] = {
        {"plain text", "just some words\nno plist here\n"},
        {"empty file", ""},
        {"text that starts like a binary list", "BPLIST but text\n<dict>\n</dict>\n"},
        {"top-level array", "<plist version=\"1.0\">\n<array>\n</array>\n</plist>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the .bad left by the previous case, so each case checks its own copy.
        QFile::remove(prefsFile() + ".bad");
        writeFile(".config/lumencrafter2.plist", c.content);
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_TRUE(prefs.error());
        EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), c.content);
        prefs.root().SetString("SendTo", "Mail.app");
        prefs.Save();
        // A second save must not overwrite .bad with the new good file; it keeps the first damaged
        // bytes.
        prefs.Save();
        plist again(prefsFile(), fallbackFile());
        EXPECT_FALSE(again.error());
        EXPECT_EQ(again.root().count(), 1);
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), c.content);
    }
}

TEST_F(PlistDocument, BadFallbackIsLeftAlone)
{
    // A bad fallback is neither copied to .bad nor rewritten; Save writes the default empty store
    // to the preferences file.
    writeFile("app/lumencrafter2.plist", "garbage");
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
    prefs.Save();
    EXPECT_FALSE(QFileInfo::exists(fallbackFile() + ".bad"));
    EXPECT_EQ(readBytes(fallbackFile()), "garbage");
    EXPECT_EQ(readBytes(prefsFile()), kEmptyStore);
}

TEST_F(PlistDocument, HeaderLinesAreKeptAndTheClosingLinesRewritten)
{
    const QByteArray file =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<DICT>\n"
        "\t<key>a</key>\n"
        "\t<string>b</string>\n"
        "</dict>\n"
        "</plist>\n"
        "<!-- trailing words -->\n";
    writeFile(".config/lumencrafter2.plist", file);
    plist prefs(prefsFile(), fallbackFile());
    // The header runs up to and including the top dictionary line, matched without regard to case:
    // here the xml, DOCTYPE, plist and <DICT> lines.
    EXPECT_EQ(prefs.headers().size(), 4);
    EXPECT_EQ(prefs.headers().at(3), "<DICT>");
    prefs.Save();
    // The header lines are written back as they were, the closing lines are written fresh, and the
    // trailing comment is dropped.
    EXPECT_EQ(readBytes(prefsFile()), file.left(file.indexOf("<!--")));
}

// A text store is never saved so that it starts with "bplist", which the next start would take for
// a binary file and move to .bad, losing the session's settings. Header lines that would make it so
// (a character XML cannot hold dropped before "bplist", a file in UTF-16 written back in UTF-8)
// give way to the default header lines.
TEST_F(PlistDocument, ATextStoreIsNeverSavedToStartAsABinaryOne)
{
    // Encodes text as UTF-16 little-endian with a byte-order mark, so that its decoded first line
    // reads "bplist".
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *kept;  // the file's entry Kept
        // In the first case, the file ends inside its top dictionary, so it is kept as .bad and
        // its entry Kept is missing.
        bool cutShort;     // the file ends inside its top dictionary: it is kept as .bad
    } cases[] = {
        {"a control character before bplist (found by the fuzzer)", "\x0c" "bplist\n<dict>", "missing", true},
        {"the same in capitals, with an entry",
         "\x0c" "BPList00\n<dict>\n\t<key>Kept</key>\n\t<string>yes</string>\n</dict>\n</plist>\n", "yes", false},
        {"UTF-16 whose first line is bplist",
         utf16.encode(u"bplist\n<dict>\n\t<key>Kept</key>\n\t<string>yes</string>\n</dict>\n</plist>\n"), "yes", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prefsFile() + ".bad");
        writeFile(".config/lumencrafter2.plist", c.bytes);
        {
            plist prefs(prefsFile(), fallbackFile());
            EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
            prefs.root().SetString("SendTo", "this session's");
            prefs.Save();
        }
        // The check lower-cases the first six bytes, so no mix of capitals slips through.
        EXPECT_NE(readBytes(prefsFile()).left(6).toLower(), "bplist");
        plist again(prefsFile(), fallbackFile());
        EXPECT_FALSE(again.error()) << again.errorMessage().toStdString();
        EXPECT_EQ(again.root().GetString("SendTo", "lost"), "this session's");
        EXPECT_EQ(again.root().GetString("Kept", "missing"), c.kept);
        EXPECT_EQ(QFileInfo::exists(prefsFile() + ".bad"), c.cutShort);
    }
}

TEST_F(PlistDocument, IndentedDictLineEndsTheHeader)
{
    // The layout of xmllint --format: the top dictionary indented inside <plist>.
    writeFile(".config/lumencrafter2.plist", "<plist version=\"1.0\">\n  <dict>\n    <key>k</key>\n    <integer>7</integer>\n  </dict>\n</plist>\n");
    // An indented <dict> line still ends the header and is kept as it stands.
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_FALSE(prefs.error());
    EXPECT_EQ(prefs.headers().last(), "  <dict>");
    EXPECT_EQ(prefs.root().GetInteger("k", 0), 7);
    EXPECT_EQ(prefs.root().count(), 1);
}

TEST_F(PlistDocument, FileWhoseFirstLineIsTheDictLine)
{
    writeFile(".config/lumencrafter2.plist", "<dict>\n\t<key>k</key>\n\t<integer>7</integer>\n</dict>\n");
    plist prefs(prefsFile(), fallbackFile());
    // A file whose very first line is the top dictionary has a header of just that line.
    EXPECT_EQ(prefs.headers(), QStringList{"<dict>"});
    EXPECT_EQ(prefs.root().GetInteger("k", 0), 7);
}

TEST_F(PlistDocument, CrlfFilesReadLikeLfFiles)
{
    QByteArray crlf = kSendToFile;
    // Every line ending becomes CR LF; the store must still find its one entry.
    crlf.replace("\n", "\r\n");
    writeFile(".config/lumencrafter2.plist", crlf);
    plist prefs(prefsFile(), fallbackFile());
    EXPECT_FALSE(prefs.error());
    EXPECT_EQ(prefs.root().GetString("SendTo", "x"), "Mail & More");
    EXPECT_EQ(prefs.root().count(), 1);
}

TEST_F(PlistDocument, SavedFileIsReadByLibplist)
{
    plist prefs(prefsFile(), fallbackFile());
    // Values and keys holding markup characters and a newline must be escaped so that libplist
    // reads them back unchanged.
    prefs.root().SetString("Text", "a < b & c > d\nsecond line");
    prefs.root().SetString("a&b<c>", "key with markup");
    prefs.root().SetInteger("Count", -12);
    WindowRecord window{"Main & Co", 10, 20, 300, 400};
    prefs.root().SetWindow("WindowMain", window);
    prefs.Save();
    plist_t doc = libplistRead(readBytes(prefsFile()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(libplistString(plist_dict_get_item(doc, "Text")), "a < b & c > d\nsecond line");
    EXPECT_EQ(libplistString(plist_dict_get_item(doc, "a&b<c>")), "key with markup");
    plist_t count = plist_dict_get_item(doc, "Count");
    uint64_t raw = 0;
    // libplist hands back the integer as unsigned. Cast back to signed, it must give -12.
    plist_get_uint_val(count, &raw);
    EXPECT_EQ(int64_t(raw), -12);
    plist_t record = plist_dict_get_item(doc, "WindowMain");
    // A window record is saved as a nested dictionary whose windowName keeps the ampersand.
    EXPECT_EQ(libplistString(plist_dict_get_item(record, "windowName")), "Main & Co");
    plist_free(doc);
}

} // namespace

namespace {

// Every prefix of the saved file, from zero bytes up, in both text and binary form, is read,
// queried and saved. The test passes if none of these steps crashes or hangs.
TEST_F(PlistDocument, TruncatedFilesReadWithoutHarm)
{
    plist full(prefsFile(), fallbackFile());
    full.root().SetString("text", "a & b\nc");
    full.root().SetWindow("WindowMain", WindowRecord{"Main", 1, 2, 3, 4});
    full.root().AddArray("list");
    full.root().child("list")->AppendData("AAEC");
    full.root().child("list")->AppendDict();
    full.Save();
    const QByteArray text = readBytes(prefsFile());
    const QByteArray binary = libplistBinary(text);
    ASSERT_FALSE(binary.isEmpty());
    for (const QByteArray &whole : {text, binary}) {
        for (qsizetype length = 0; length < whole.size(); ++length) {
            // Each length overwrites the same file, so every cut starts from nothing but its own
            // prefix.
            const QString file = writeFile("cut/lumencrafter2.plist", whole.left(length));
            plist cut(file);
            cut.root().GetString("text", "x");
            cut.Save();
        }
    }
}

} // namespace
