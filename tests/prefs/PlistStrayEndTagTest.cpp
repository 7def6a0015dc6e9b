// A top dictionary that ends before more entries, whatever the layout around its stray end tag:
// libplist keeps the first dictionary of a file it reads and the line reader stops at the end
// tag, so every entry after it is missing from the store and a save would drop it. Such a file is
// kept as .bad before the first save, and not saved over where no copy can be kept. Valid files of
// every layout are read whole and never taken for damaged.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QFileInfo>

namespace {

constexpr int kKeys = 900;

// The lines of a text laid out on one line, as a tool that writes no line breaks writes it.
QByteArray onOneLine(QByteArray text) { return text.replace('\n', "").replace('\t', ""); }

// A valid document holding every kind of value, with `kTyped` keys at the top.
constexpr int kTyped = 9;
const QByteArray kTypedDict =
    "<dict>\n"
    "\t<key>Nested</key>\n\t<dict>\n\t\t<key>Inner</key>\n\t\t<dict>\n\t\t\t<key>a</key>\n\t\t\t<integer>1</integer>\n\t\t</dict>\n\t</dict>\n"
    "\t<key>Empty</key>\n\t<dict/>\n"
    "\t<key>EmptyToo</key>\n\t<dict>\n\t</dict>\n"
    "\t<key>Records</key>\n\t<array>\n\t\t<dict>\n\t\t\t<key>x</key>\n\t\t\t<string>1</string>\n\t\t</dict>\n"
    "\t\t<dict>\n\t\t\t<key>x</key>\n\t\t\t<string>2</string>\n\t\t</dict>\n\t</array>\n"
    "\t<key>Data</key>\n\t<data>AAECAw==</data>\n"
    "\t<key>Date</key>\n\t<date>2024-05-06T07:08:09Z</date>\n"
    "\t<key>Real</key>\n\t<real>2.5</real>\n"
    "\t<key>Text</key>\n\t<string><![CDATA[</dict><key>Not</key>]]></string>\n"
    "\t<key>Last</key>\n\t<true/>\n"
    "</dict>";

QByteArray typedDocument(const QByteArray &afterDict = "\n")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + kTypedDict + afterDict + "</plist>\n";
}

class PlistStrayEndTag : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString badFile() const { return prefsFile() + ".bad"; }

    // A store of `kKeys` string entries, as written by the store itself.
    QByteArray wholeStore()
    {
        const QString file = path("whole/lumencrafter2.plist");
        plist store(file);
        for (int i = 0; i < kKeys; ++i)
            store.root().SetString(QStringLiteral("Key%1").arg(i), QStringLiteral("value %1").arg(i));
        store.Save();
        return readBytes(file);
    }
};

// The store's text with `stray` put after the value of key 450.
QByteArray strayAfterHalf(const QByteArray &whole, const QByteArray &stray)
{
    return QByteArray(whole).replace("value 450</string>\n", "value 450</string>" + stray);
}

} // namespace

TEST_F(PlistStrayEndTag, MoreAfterTheTopDictionarysEndIsKeptAsBadInEveryLayout)
{
    const QByteArray whole = wholeStore();
    const QByteArray line = onOneLine(whole);
    const struct {
        const char *name;
        QByteArray content;
        bool damaged;
        int keys;  // read from it
    } cases[] = {
        // Damaged: the top dictionary ends half-way with more after it.
        {"an end tag and text on the same line", strayAfterHalf(whole, "</dict> x\n"), true, 451},
        {"an end tag and the next key on the same line", strayAfterHalf(whole, "</dict>\n").replace("</dict>\n\t<key>Key451", "</dict><key>Key451"), true, 451},
        {"an end tag and text on a line of their own", strayAfterHalf(whole, "\n</dict>\nx\n"), true, 451},
        {"the whole file on one line, an end tag half-way", onOneLine(strayAfterHalf(whole, "</dict>")), true, 451},
        {"the whole file on one line, an end tag and text half-way", onOneLine(strayAfterHalf(whole, "</dict> x")), true, 451},
        {"on one line, a comment between the end tag and the next key", onOneLine(strayAfterHalf(whole, "</dict><!-- c -->")), true, 451},
        {"on one line, a second end tag before the next key", onOneLine(strayAfterHalf(whole, "</dict></dict>")), true, 451},
        {"text between the top's end and the plist's", QByteArray(line).replace("</dict></plist>", "</dict>x</plist>"), true, kKeys},
        {"a CDATA section after the top's end", QByteArray(line).replace("</dict></plist>", "</dict><![CDATA[x]]></plist>"), true, kKeys},
        // Valid.
        {"the store's own layout", whole, false, kKeys},
        {"the whole file on one line", line, false, kKeys},
        {"a comment after the top's end", QByteArray(whole).replace("</dict>\n</plist>", "</dict>\n<!-- a <key>k</key> -->\n</plist>"), false, kKeys},
        {"a comment after the top's end on one line", QByteArray(line).replace("</dict></plist>", "</dict> <!-- c --> </plist>"), false, kKeys},
        {"the top's end and the plist's on one line", QByteArray(whole).replace("</dict>\n</plist>", "</dict></plist>"), false, kKeys},
        {"every kind of value", typedDocument(), false, kTyped},
        {"every kind of value on one line", onOneLine(typedDocument()), false, kTyped},
        {"every kind of value, a comment after the top's end", typedDocument("<!-- end -->\n"), false, kTyped},
        {"every kind of value, the plist's end tag with a blank", onOneLine(typedDocument()).replace("</plist>", "</plist >"), false, kTyped},
        {"an empty top dictionary on one line", "<plist version=\"1.0\"><dict/></plist>", false, 0},
        {"an empty top dictionary opened and closed on one line", "<plist version=\"1.0\"><dict></dict></plist>", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(badFile());
        writeFile(".config/lumencrafter2.plist", c.content);
        plist prefs(prefsFile());
        EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        EXPECT_EQ(prefs.root().count(), c.keys);
        if (c.damaged) {
            EXPECT_EQ(readBytes(badFile()), c.content);
        } else {
            EXPECT_FALSE(QFileInfo::exists(badFile()));
        }
        prefs.Save();
        EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        EXPECT_EQ(plist(prefsFile()).root().count(), c.keys);
    }
}

// In a folder the user made read-only no copy can be kept: the file read in part is left as it is.
TEST_F(PlistStrayEndTag, AFileReadInPartInAReadOnlyFolderIsNotSavedOver)
{
    const QByteArray whole = wholeStore();
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"an end tag and the next key on the same line", strayAfterHalf(whole, "</dict>\n").replace("</dict>\n\t<key>Key451", "</dict><key>Key451")},
        {"the whole file on one line, an end tag half-way", onOneLine(strayAfterHalf(whole, "</dict>"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(".config/lumencrafter2.plist", c.content);
        ASSERT_TRUE(UnwritableFolder::prepareUsersFile(home(), file));
        {
            UnwritableFolder guard(configDir());
            if (!guard.effective())
                GTEST_SKIP() << "this process can write to any folder";
            plist prefs(prefsFile());
            EXPECT_EQ(prefs.root().count(), 451);
            prefs.root().SetString(QStringLiteral("Changed"), QStringLiteral("yes"));
            prefs.Save();
            EXPECT_TRUE(prefs.error());
        }
        EXPECT_EQ(readBytes(file), c.content);
        EXPECT_FALSE(QFileInfo::exists(badFile()));
    }
}
