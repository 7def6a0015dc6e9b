// The preferences file where Linux users keep it: linked into a dotfiles repository (GNU stow and
// the like), or in a folder the user made read-only.
#include "PrefsTestSupport.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QDir>
#include <QFileInfo>

#include <climits>

namespace {

const QByteArray kStore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>SendTo</key>\n"
    "\t<string>Mail.app</string>\n"
    "</dict>\n"
    "</plist>\n";

QString linkText(const QString &at)
{
    char held[PATH_MAX] = {};
    return ::readlink(QFile::encodeName(at).constData(), held, sizeof held - 1) > 0 ? QFile::decodeName(held) : QString();
}

class PlistOwnFile : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString fallbackFile() const { return home() + "/app/lumencrafter2.plist"; }

    // Starts as the program does (load, save at once), changes a setting, and saves at quit.
    void session(const QString &sendTo)
    {
        plist prefs(prefsFile(), fallbackFile());
        prefs.Save();
        prefs.root().SetString("SendTo", sendTo);
        prefs.Save();
        EXPECT_FALSE(prefs.error()) << prefs.errorMessage().toStdString();
    }
    QString sendTo(const QString &file) const { return plist(file).root().GetString("SendTo", "missing"); }
};

} // namespace

// The file in the dotfiles repository is read and saved through the link at the preferences
// file's name, and the link stays: the repository's copy is the one that changes.
TEST_F(PlistOwnFile, LinkedFileIsSavedThroughItsLink)
{
    const QString stowed = writeFile("dotfiles/lumencrafter2/.config/lumencrafter2.plist", kStore);
    const QString binary = writeFile("dotfiles/binary/lumencrafter2.plist", libplistBinary(kStore));
    QDir().mkpath(home() + "/dotfiles/gone");
    const struct {
        const char *name;
        QString text;   // what the link at the preferences file's name holds
        QString file;   // the file it leads to
        QString before; // SendTo read at the first start
    } cases[] = {
        {"relative link, as stow makes it", "../dotfiles/lumencrafter2/.config/lumencrafter2.plist", stowed, "Mail.app"},
        {"absolute link", stowed, stowed, "Mail.app"},
        {"chain of links", "chain.plist", stowed, "Mail.app"},
        {"binary file", binary, binary, "Mail.app"},
        {"dangling link: the file is made where it leads", "../dotfiles/gone/lumencrafter2.plist",
         home() + "/dotfiles/gone/lumencrafter2.plist", "missing"},
    };
    ASSERT_TRUE(QFile::link(stowed, configDir() + "/chain.plist"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("dotfiles/lumencrafter2/.config/lumencrafter2.plist", kStore);
        writeFile("dotfiles/binary/lumencrafter2.plist", libplistBinary(kStore));
        QFile::remove(prefsFile());
        ASSERT_EQ(::symlink(QFile::encodeName(c.text).constData(), QFile::encodeName(prefsFile()).constData()), 0);
        EXPECT_EQ(plist(prefsFile(), fallbackFile()).root().GetString("SendTo", "missing"), c.before);
        session(c.name);
        EXPECT_EQ(linkText(prefsFile()), c.text);
        EXPECT_EQ(sendTo(c.file), c.name);
        EXPECT_EQ(readBytes(c.file).startsWith("bplist"), c.file == binary);
    }
    EXPECT_EQ(QDir(configDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"chain.plist", "lumencrafter2.plist"}));
}

// ~/.config at 0555 with the file writable: the start save and the quit save both reach the
// file, written in place. A damaged file there is left as it is, since no copy of it can be kept.
TEST_F(PlistOwnFile, ReadOnlyFolderIsSavedInPlace)
{
    // The tests may run as root, which writes anywhere: the guard then runs them as "nobody",
    // whose file the preferences file is made, in a home that user can reach.
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
    const QString file = writeFile(".config/lumencrafter2.plist", kStore);
    if (geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    {
        UnwritableFolder guard(configDir());
        if (!guard.effective())
            GTEST_SKIP() << "this process can write to any folder";
        session("xdg-email");
    }
    EXPECT_EQ(sendTo(file), "xdg-email");
    EXPECT_EQ(QDir(configDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"lumencrafter2.plist"});

    writeFile(".config/lumencrafter2.plist", "not a property list");
    {
        UnwritableFolder guard(configDir());
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_EQ(prefs.errorMessage(), "Not a plist file");
        prefs.Save();
    }
    EXPECT_EQ(readBytes(file), "not a property list");
    EXPECT_FALSE(QFileInfo::exists(file + ".bad"));
}
