// The preferences file where Linux users keep it: linked into a dotfiles repository (GNU stow and
// the like), or in a folder the user made read-only; and names that lead to something else than
// the user's file (a link to /dev/null, a pipe, another user's file), which are read as no
// preferences or read only, and never written.
#include "PrefsTestSupport.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <dlfcn.h>
#include <sys/resource.h>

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

bool link(const QString &text, const QString &at)
{
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

mode_t modeOf(const QString &file)
{
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// In a child process: bounds its memory, so that a read without end fails there instead of taking
// the machine's memory. Not under AddressSanitizer, whose shadow memory needs the address space.
void boundMemory()
{
    if (::dlsym(RTLD_DEFAULT, "__asan_init"))
        return;
    const rlimit bound{rlim_t(1) << 30, rlim_t(1) << 30};
    ::setrlimit(RLIMIT_AS, &bound);
}

QString linkText(const QString &at)
{
    char held[PATH_MAX] = {};
    return ::readlink(QFile::encodeName(at).constData(), held, sizeof held - 1) > 0 ? QFile::decodeName(held) : QString();
}

class PlistOwnFile : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    QString fallbackFile() const { return home() + "/app/lumencrafter2.plist"; }

    // Starts as the program does (load, save at once), changes a setting, and saves at quit; the
    // message of a failure recorded, empty when none was.
    QString session(const QString &sendTo)
    {
        plist prefs(prefsFile(), fallbackFile());
        prefs.Save();
        prefs.root().SetString("SendTo", sendTo);
        prefs.Save();
        return prefs.error() ? prefs.errorMessage() : QString();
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
        EXPECT_EQ(session(c.name), QString());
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
    const QString file = writeFile(".config/lumencrafter2.plist", kStore);
    ASSERT_TRUE(UnwritableFolder::prepareUsersFile(home(), file));
    {
        UnwritableFolder guard(configDir());
        if (!guard.effective())
            GTEST_SKIP() << "this process can write to any folder";
        EXPECT_EQ(session("xdg-email"), QString());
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

// A name that leads to something else than a file is read as no preferences, at once: a pipe used
// to hold the start for good (the store is read before the event loop runs), a link to /dev/zero to
// fill the memory until the program aborted, and a start and quit replaced a link's device by a
// file. Nothing is saved, copied or deleted there, Reset included, and the fallback file is not
// read in its place. Each case runs in a child process with a deadline of its own.
TEST_F(PlistOwnFile, WhatIsNoFileIsReadAsNoPreferencesAndLeftAsItIs)
{
    using SpecialFiles::Device;
    writeFile("app/lumencrafter2.plist", kStore);  // a fallback, not to be read
    const QString others = home() + "/others";
    const struct {
        const char *name;
        std::function<bool(const QString &at)> make;
        bool session;  // started and quit (saved, then reset); else only read
    } cases[] = {
        {"a pipe at the name", [&](const QString &at) { return SpecialFiles::makePipe(at); }, true},
        {"a link to a pipe", [&](const QString &at) { return SpecialFiles::makePipe(others + "/pipe") && link("../others/pipe", at); }, true},
        {"a link to a device like /dev/null",
         [&](const QString &at) { return SpecialFiles::makeDevice(others + "/null") && link("../others/null", at); }, true},
        {"a link to a device like /dev/zero",
         [&](const QString &at) { return SpecialFiles::makeDevice(others + "/zero", Device::Zero) && link("../others/zero", at); }, true},
        // The real device is only read: nothing here may ever write to it.
        {"a link to /dev/null itself", [&](const QString &at) { return link("/dev/null", at); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configDir()).removeRecursively();
        QDir(others).removeRecursively();
        QDir().mkpath(configDir());
        QDir().mkpath(others);
        if (!c.make(prefsFile())) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can make it\n";
            continue;
        }
        const QString before = SpecialFiles::listing(home());
        const std::optional<int> status = waitStatusWithin([&] {
            boundMemory();
            plist prefs(prefsFile(), fallbackFile());
            if (!prefs.error() || prefs.root().count() != 0)
                return 1;
            if (c.session) {
                prefs.Save();
                prefs.root().SetString("SendTo", "saved");
                prefs.Save();
                plist::DeleteFile(prefsFile());
            }
            return 0;
        });
        ASSERT_TRUE(status) << "the store was still reading after 30 s";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        EXPECT_EQ(SpecialFiles::listing(home()), before);
    }

    // A pipe as the fallback file: no preferences either, and the store is saved where it belongs.
    QDir(configDir()).removeRecursively();
    QFile::remove(fallbackFile());
    ASSERT_TRUE(SpecialFiles::makePipe(fallbackFile()));
    const std::optional<int> status = waitStatusWithin([&] {
        plist prefs(prefsFile(), fallbackFile());
        prefs.Save();
        return prefs.root().count() == 0 ? 0 : 1;
    });
    ASSERT_TRUE(status) << "the store was still reading after 30 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(readBytes(prefsFile()), plist::EmptyDocument());
}

// The store reads a file of up to plist::MaxFileSize bytes; a larger one is left as a file that
// cannot be read is: the store starts from the built-in values and never saves over it.
TEST_F(PlistOwnFile, AFileLargerThanTheStoreReadsIsLeftAsItIs)
{
    const QByteArray largest = kStore + QByteArray(qsizetype(plist::MaxFileSize) - kStore.size(), ' ');
    writeFile(".config/lumencrafter2.plist", largest);
    EXPECT_EQ(sendTo(prefsFile()), "Mail.app");

    writeFile(".config/lumencrafter2.plist", largest + ' ');
    {
        plist prefs(prefsFile(), fallbackFile());
        EXPECT_TRUE(prefs.errorMessage().startsWith("Could not open file for reading")) << prefs.errorMessage().toStdString();
        EXPECT_EQ(prefs.root().count(), 0);
        prefs.root().SetString("SendTo", "xdg-email");
        prefs.Save();
        EXPECT_TRUE(prefs.error());
    }
    EXPECT_EQ(QFileInfo(prefsFile()).size(), plist::MaxFileSize + 1);
    EXPECT_EQ(readBytes(prefsFile()).left(kStore.size()), kStore);
    EXPECT_FALSE(QFileInfo::exists(prefsFile() + ".bad"));
}

// The copy of a damaged file keeps its permission bits, and as far as the system lets it its owner
// and group: it may hold what only its owner may read (it used to be made 0644 whatever the file
// was, and root's copy of another user's file root's own).
TEST_F(PlistOwnFile, ADamagedFileIsKeptAsBadWithItsPermissionBitsAndOwner)
{
    const uid_t owner = geteuid() == 0 ? SpecialFiles::OtherUser : geteuid();
    for (const mode_t mode : {0600u, 0640u, 0444u}) {
        SCOPED_TRACE(mode);
        QFile::remove(prefsFile());
        QFile::remove(prefsFile() + ".bad");
        writeFile(".config/lumencrafter2.plist", "not a property list");
        ASSERT_EQ(::chmod(QFile::encodeName(prefsFile()).constData(), mode), 0);
        ASSERT_EQ(::chown(QFile::encodeName(prefsFile()).constData(), owner, owner), 0);
        EXPECT_EQ(plist(prefsFile(), fallbackFile()).errorMessage(), "Not a plist file");
        EXPECT_EQ(readBytes(prefsFile() + ".bad"), "not a property list");
        EXPECT_EQ(modeOf(prefsFile() + ".bad"), mode);
        EXPECT_EQ(QFileInfo(prefsFile() + ".bad").ownerId(), owner);
    }
}

// A link to a file of another user's is read but never written: a read-only store kept by a home
// manager, a damaged file of theirs (no .bad copy of it either), and, when root runs on a user's
// folders (sudo -E), the user's link to a root-only file, which used to be copied world-readable
// into the user's folder and then replaced by the store.
TEST_F(PlistOwnFile, ALinkToAnotherUsersFileIsReadButNeverWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user";
    const QString others = home() + "/others";
    const struct {
        const char *name;
        QByteArray content;
        bool theirFile;  // else root's file behind a link of theirs
        mode_t mode;
        const char *sendTo;
    } cases[] = {
        {"a read-only store of a home manager", kStore, true, 0444, "Mail.app"},
        {"a damaged file of another user's", "not a property list", true, 0644, "missing"},
        {"a root-only file behind the user's link", "root's secret", false, 0640, "missing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configDir()).removeRecursively();
        QDir(others).removeRecursively();
        QDir().mkpath(configDir());
        const QString file = writeFile("others/lumencrafter2.plist", c.content);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        ASSERT_TRUE(link(file, prefsFile()));
        ASSERT_TRUE(SpecialFiles::giveAway(c.theirFile ? file : prefsFile()));
        const QString before = SpecialFiles::listing(home());
        EXPECT_EQ(plist(prefsFile(), fallbackFile()).root().GetString("SendTo", "missing"), c.sendTo);
        EXPECT_NE(session("saved"), QString());
        EXPECT_FALSE(plist::DeleteFile(prefsFile()));
        EXPECT_EQ(SpecialFiles::listing(home()), before);
    }
}

// Reset in a folder the user made read-only used to do nothing, and every setting came back at the
// next start. The file cannot be deleted there: it becomes the document a start without any file
// saves (not an empty file, which would read as no property list and could never be saved over).
TEST_F(PlistOwnFile, ResetInAReadOnlyFolderLeavesTheDocumentOfAStartWithoutAFile)
{
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
    const QString file = writeFile(".config/lumencrafter2.plist", kStore);
    if (geteuid() == 0) {
        ASSERT_TRUE(SpecialFiles::giveAway(file));
    }
    {
        UnwritableFolder guard(configDir());
        if (!guard.effective())
            GTEST_SKIP() << "this process can write to any folder";
        EXPECT_TRUE(plist::DeleteFile(prefsFile()));
    }
    {
        plist fresh(home() + "/fresh/lumencrafter2.plist");
        fresh.Save();
    }
    EXPECT_EQ(readBytes(file), readBytes(home() + "/fresh/lumencrafter2.plist"));
    plist again(prefsFile(), fallbackFile());
    EXPECT_FALSE(again.error()) << again.errorMessage().toStdString();
    EXPECT_EQ(again.root().count(), 0);
}

// Root started with the user's home (sudo -E) under its own umask 077: the user's next start must
// read and save every file root made or replaced. They used to become root's 0600 files (the
// preferences file, its .bad copy, ~/.config made by the save), which the user's program could not
// read and never saved again; such a file that earlier runs left root's is the user's after root's
// next save.
TEST_F(PlistOwnFile, WhatRootSavesInTheUsersHomeStaysTheUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can save in another user's home";
    constexpr uid_t kUser = SpecialFiles::OtherUser;
    const struct {
        const char *name;
        QByteArray before;  // the file before root's start; null: none, and no ~/.config either
        mode_t mode;
        bool badCopy;
        bool rootsFile;  // the file was left root's by an earlier run as root
    } cases[] = {
        {"the user's 0600 file", kStore, 0600, false, false},
        {"a damaged 0640 file of the user's", "not a property list", 0640, true, false},
        {"no file and no preferences folder", {}, 0, false, false},
        {"a 0600 file left root's", kStore, 0600, false, true},
    };
    const mode_t savedMask = ::umask(077);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configDir()).removeRecursively();
        ASSERT_EQ(::chown(QFile::encodeName(home()).constData(), kUser, kUser), 0);
        if (!c.before.isNull()) {
            QDir().mkpath(configDir());
            writeFile(".config/lumencrafter2.plist", c.before);
            ASSERT_EQ(::chmod(QFile::encodeName(prefsFile()).constData(), c.mode), 0);
            ASSERT_EQ(::chown(QFile::encodeName(configDir()).constData(), kUser, kUser), 0);
            if (!c.rootsFile) {
                ASSERT_EQ(::chown(QFile::encodeName(prefsFile()).constData(), kUser, kUser), 0);
            }
        }
        session("root's choice");
        QStringList made = {configDir(), prefsFile()};
        if (c.badCopy)
            made.append(prefsFile() + ".bad");
        for (const QString &file : made) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(QFileInfo(file).ownerId(), kUser);
            EXPECT_EQ(QFileInfo(file).groupId(), kUser);
        }
        EXPECT_EQ(modeOf(prefsFile()), c.before.isNull() ? 0600u : c.mode);
        if (c.badCopy) {
            EXPECT_EQ(modeOf(prefsFile() + ".bad"), c.mode);
        }
        // The user's own next start reads what root saved and saves over it.
        const std::optional<int> user = waitStatusWithin([&] {
            if (::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                return 99;
            if (sendTo(prefsFile()) != "root's choice")
                return 1;
            return session("the user's choice").isEmpty() && sendTo(prefsFile()) == "the user's choice" ? 0 : 2;
        });
        ASSERT_TRUE(user.has_value());
        EXPECT_TRUE(WIFEXITED(*user) && WEXITSTATUS(*user) == 0) << "99: not the user; 1: not read; 2: not saved";
    }
    ::umask(savedMask);
}

// A start that cannot read its preferences file (one that earlier runs as root left root's 0600)
// or cannot save it says so once on standard error, naming the file and why, and goes on; one that
// reads and saves says nothing. The user's start used to say nothing and never save.
TEST_F(PlistOwnFile, AStartThatCannotReadOrSaveItsFileSaysSoOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can leave the user a file the user cannot read";
    constexpr uid_t kUser = SpecialFiles::OtherUser;
    enum class Trouble { None, RootsFile, ReadOnly };
    const struct {
        const char *name;
        Trouble trouble;
        const char *says;  // what the one line holds besides the file's name; null: nothing said
    } cases[] = {
        {"a file of the user's", Trouble::None, nullptr},
        {"a 0600 file of root's", Trouble::RootsFile, "cannot be read (Permission denied)"},
        {"a read-only file in a read-only folder", Trouble::ReadOnly, "cannot save"},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configDir()).removeRecursively();
        QDir().mkpath(configDir());
        const QString file = writeFile(".config/lumencrafter2.plist", kStore);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.trouble == Trouble::ReadOnly ? 0444 : 0600), 0);
        ASSERT_EQ(::chown(QFile::encodeName(configDir()).constData(), kUser, kUser), 0);
        if (c.trouble != Trouble::RootsFile) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kUser, kUser), 0);
        }
        if (c.trouble == Trouble::ReadOnly) {
            ASSERT_EQ(::chmod(QFile::encodeName(configDir()).constData(), 0555), 0);
        }
        const QString said = path("said.txt");
        QFile::remove(said);
        // The user's start, with a setting changed and two saves, its standard error in a file.
        const std::optional<int> user = waitStatusWithin([&] {
            const int out = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, STDERR_FILENO) < 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                return 99;
            session("the user's choice");
            return 0;
        });
        ASSERT_TRUE(user.has_value());
        EXPECT_TRUE(WIFEXITED(*user) && WEXITSTATUS(*user) == 0) << "wait status " << *user;
        const QList<QByteArray> lines = readBytes(said).split('\n');
        if (!c.says) {
            EXPECT_EQ(readBytes(said), QByteArray());
            continue;
        }
        ASSERT_EQ(lines.size(), 2) << readBytes(said).toStdString(); // one line, and its end
        EXPECT_TRUE(lines[0].contains(QFile::encodeName(file))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.says)) << lines[0].toStdString();
        EXPECT_EQ(readBytes(file), kStore);
    }
}
