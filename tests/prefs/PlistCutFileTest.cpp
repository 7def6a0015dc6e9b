// A preferences file cut short (a full disk of another program, a copy that stopped, a kill during
// an in-place save): the reader ends a node where the text ends, with no error, so the store holds
// what came before the cut, and the start's own save used to make the loss of the rest permanent.
// The file is kept as .bad first, as a damaged file is; where no copy can be made, it is not saved
// over. So is a file whose top dictionary ends half-way, at a stray end tag, with more entries
// after it: the reader stops there as it would at a cut.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QDir>
#include <QFileInfo>

namespace {

class PlistCutFile : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString badFile() const { return prefsFile() + ".bad"; }

    // A store of `keys` entries, some of them records, as written by the store itself.
    QByteArray wholeStore(int keys)
    {
        const QString file = path("whole/lumencrafter2.plist");
        plist store(file);
        for (int i = 0; i < keys; ++i) {
            if (i % 10 == 0)
                store.root().SetWindow(QStringLiteral("Window%1").arg(i), WindowRecord{"Window", i, i, 100, 100});
            else
                store.root().SetString(QStringLiteral("Key%1").arg(i), QStringLiteral("value %1").arg(i));
        }
        store.Save();
        return readBytes(file);
    }
};

} // namespace

TEST_F(PlistCutFile, ACutFileIsReadAsFarAsItGoesAndKeptAsBadBeforeTheFirstSave)
{
    const QByteArray whole = wholeStore(893);
    const auto cutAfter = [&](const QByteArray &text) { return whole.left(whole.indexOf(text) + text.size()); };
    const struct {
        const char *name;
        QByteArray content;
        bool cut;
        bool allKeys; // every key was read before the cut
    } cases[] = {
        {"cut in the middle of a line", whole.left(20000), true, false},
        {"cut inside a record", cutAfter("<key>Window450</key>\n\t<dict>\n"), true, false},
        {"cut inside a value", cutAfter("<string>value 4"), true, false},
        {"cut right after the top dictionary's first line", cutAfter("<dict>\n"), true, false},
        {"cut before the top dictionary's end", whole.left(whole.lastIndexOf("</dict>")), true, true},
        {"a stray end of the top dictionary half-way", QByteArray(whole).replace("value 228</string>\n", "value 228</string></dict>\n"), true, false},
        {"a stray end of the top dictionary on a line of its own", QByteArray(whole).replace("<key>Key229</key>", "</dict>\n\t<key>Key229</key>"), true, false},
        {"whole", whole, false, true},
        {"whole, its end and the plist's on one line", QByteArray(whole).replace("</dict>\n</plist>", "</dict></plist>"), false, true},
        {"whole, followed by bytes after its end", whole + "\t\t<string>value 9", false, true},
        {"whole, with a second end of the top dictionary", QByteArray(whole).replace("</dict>\n</plist>", "</dict>\n</dict>\n</plist>"), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(badFile());
        writeFile(".config/lumencrafter2.plist", c.content);
        plist prefs(prefsFile());
        const int read = prefs.root().count();
        EXPECT_EQ(read == 893, c.allKeys) << read;
        if (c.cut) {
            EXPECT_EQ(readBytes(badFile()), c.content);
        } else {
            EXPECT_FALSE(QFileInfo::exists(badFile()));
        }
        prefs.Save();
        EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
        EXPECT_EQ(plist(prefsFile()).root().count(), read);
        EXPECT_FALSE(QFileInfo::exists(badFile()) && readBytes(badFile()) != c.content);
    }
}

// In a folder the user made read-only no copy can be made: the file is written in place or not at
// all, so a cut file there is left as it is, and the store read from it is not saved over it.
TEST_F(PlistCutFile, ACutFileThatCannotBeKeptIsNotSavedOver)
{
    const QByteArray whole = wholeStore(40);
    const struct {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"cut", whole.left(1500)},
        {"a stray end of the top dictionary half-way", QByteArray(whole).replace("value 18</string>\n", "value 18</string></dict>\n")},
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
            EXPECT_GT(prefs.root().count(), 0);
            prefs.Save();
            EXPECT_TRUE(prefs.error());
        }
        EXPECT_EQ(readBytes(file), c.content);
        EXPECT_FALSE(QFileInfo::exists(badFile()));
    }
}
