// Damaged property-list text: what the reader keeps is saved as a file that libplist and python's
// plistlib accept, and reading and saving that file again changes nothing.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// Writes test stores into the config folder of the test's own home.
class PlistDamagedText : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }

    // A store of the default header holding the given entry lines.
    QString writeStore(const QByteArray &entries) const
    {
        // The default header lines, then the given entries, then the closing lines of the top
        // dictionary and of the plist.
        return writeFile(".config/lumencrafter2.plist", (plist::DefaultHeaders().join('\n') + '\n').toUtf8() + entries
                                                            + "</dict>\n</plist>\n");
    }
};

// True when python's plistlib reads the file, or when there is no python to ask.
bool plistlibReads(const QString &file)
{
    // With no python3 on the path the check passes, so the test does not depend on python being
    // installed.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return true;
    QProcess p;
    // The script is given with -c and the file as sys.argv[1]. plistlib.load raises on a malformed
    // file, which makes the exit code non-zero.
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import plistlib, sys\nplistlib.load(open(sys.argv[1], 'rb'))\n"), file});
    // Waits up to 60000 ms. A timeout, a crash or a non-zero exit all count as a refusal.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct DamagedCase {
    const char *name;
    QByteArray entries;  // the lines of the top dictionary in the file
    QStringList kept;    // the entry lines of the saved file
};

TEST_F(PlistDamagedText, WhatIsKeptIsSavedWellFormedAndReadsBackTheSame)
{
    // The lines of the well-formed entry b, which every case with a damaged entry a must keep
    // intact.
    const QStringList b = {"\t<key>b</key>", "\t<string>v</string>"};
    const DamagedCase cases[] = {
        {"a key without a value", "\t<key>a</key>\n\t<key>b</key>\n\t<string>v</string>\n", b},
        {"an element of unknown name", "\t<key>a</key>\n\t<foo>x</foo>\n\t<key>b</key>\n\t<string>v</string>\n", b},
        {"a closing tag read as an element", "\t<key>a</key>\n\t/key>x\n\t<key>b</key>\n\t<string>v</string>\n", b},
        {"a key tag that loses its bracket", "\t<key>a</key>\n\tkey>x\">\n\t<key>b</key>\n\t<string>v</string>\n", b},
        {"a boolean element, not a property-list type", "\t<key>a</key>\n\t<boolean>x</boolean>\n\t<key>b</key>\n\t<string>v</string>\n", b},
        {"unknown elements take no array index",
         "\t<key>l</key>\n\t<array>\n\t\t<string>a</string>\n\t\t<foo/>\n\t\t<dict<x>\n\t\t<integer>2</integer>\n\t</array>\n",
         {"\t<key>l</key>", "\t<array>", "\t\t<string>a</string>", "\t\t<integer>2</integer>", "\t</array>"}},
        {"characters XML cannot hold are dropped, DEL stays",
         "\t<key>a\x01" "b</key>\n\t<string>c\x02\x1F" "d\x7F\xEF\xBF\xBF</string>\n",
         {"\t<key>ab</key>", "\t<string>cd\x7F</string>"}},
        {"references to them stay as written", "\t<key>a</key>\n\t<string>&#1;&#x1f;&#xFFFE;&#9;</string>\n",
         {"\t<key>a</key>", "\t<string>&amp;#1;&amp;#x1f;&amp;#xFFFE;\t</string>"}},
        {"a data value loses the blanks around it", "\t<key>a</key>\n\t<data>&#32;AAEC </data>\n",
         {"\t<key>a</key>", "\t<data>", "\tAAEC", "\t</data>"}},
    };
    // Each case: the damaged entry a is dropped and b survives. Unknown elements inside an array
    // are skipped without taking an index. Control characters and U+FFFF are removed while DEL
    // stays. Character references are written back as literal text with the & escaped, except
    // &#9;, which becomes a tab. Blanks around data are trimmed.
    for (const DamagedCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(c.entries);
        // Read the damaged file and save it straight away; the temporary store is gone before the
        // saved bytes are read.
        plist(prefsFile()).Save();
        const QByteArray saved = readBytes(prefsFile());
        plist again(prefsFile());
        EXPECT_FALSE(again.error());
        QStringList lines;
        // Indent 1 gives the entry lines as they sit inside the top dictionary, so they compare
        // directly with kept.
        again.root().Write(lines, 1);
        EXPECT_EQ(lines, c.kept);
        again.Save();
        // A second read and save must give byte-identical output; otherwise each start would alter
        // the file again.
        EXPECT_EQ(readBytes(prefsFile()), saved);
        plist_t doc = libplistRead(saved);
        EXPECT_NE(doc, nullptr) << "libplist refuses the saved file";
        plist_free(doc);
        EXPECT_TRUE(plistlibReads(prefsFile())) << saved.toStdString();
    }
}

TEST_F(PlistDamagedText, ValuesWithCharactersXmlCannotHoldAreSavedWithoutThem)
{
    {
        plist prefs(prefsFile());
        // The ESC in the key, and the \x01 and the lone surrogate 0xD800 in the value, cannot be
        // held by XML and are dropped. Tab and newline are kept.
        prefs.root().SetString("k\x1B", QString::fromUtf8("a\x01" "b\tc\n") + QChar(0xD800));
        prefs.Save();
    }
    EXPECT_TRUE(plistlibReads(prefsFile()));
    plist again(prefsFile());
    EXPECT_EQ(again.root().keys(), QStringList{"k"});
    EXPECT_EQ(again.root().GetString("k", "missing"), "ab\tc\n");
}

} // namespace
