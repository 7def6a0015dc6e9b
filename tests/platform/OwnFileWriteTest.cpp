// Saving the user's own file: through links at its name (dotfiles kept in a repository and linked
// into place), and in place when its folder is read-only but the file is not; never into what
// else a name can lead to.
#include "platform/OwnFileWrite.h"
#include "support/ChildProcess.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QProcess>
#include <QStandardPaths>

#include <climits>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr uid_t kNobody = SpecialFiles::OtherUser;

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool link(const QString &text, const QString &at)
{
    return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

ino_t inode(const QString &file)
{
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
}

// In a child process: becomes another user than root (root writes into any folder), so that a
// folder of mode 0555 stops it as it stops the user. False when it could not.
bool dropRoot()
{
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

// `work` in a child process as another user than root; its exit status.
int asUser(const std::function<int()> &work)
{
    const pid_t child = ChildProcess::start([&] { return dropRoot() ? work() : 99; });
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 99) << "the child could not drop to another user";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ReplaceFile::Result writeAsUser(const QString &path, const QByteArray &bytes)
{
    return ReplaceFile::Result(asUser([&] { return int(OwnFileWrite::write(path, bytes)); }));
}

class OwnFileWriteTest : public TempHome {
protected:
    // The home readable by the other user the in-place tests run as.
    void SetUp() override
    {
        TempHome::SetUp();
        ::chmod(QFile::encodeName(home()).constData(), 0755);
    }
    // Hands a file to the user the child runs as, as the user's own file is theirs.
    static void own(const QString &file)
    {
        if (geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
        }
    }
    static void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }
    // An empty folder at `folder`, whatever was there.
    static void remake(const QString &folder)
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
};

} // namespace

// Where a save of the name goes, for each kind of link at it.
TEST_F(OwnFileWriteTest, TargetFollowsLinksToTheFileTheyLeadTo)
{
    const QString kept = writeFile("dotfiles/lc/lumencrafter2.plist", "kept");
    QDir().mkpath(path("elsewhere/config"));
    QDir().mkpath(path("elsewhere/dotfiles"));
    ASSERT_TRUE(link(path("elsewhere/config"), path("linked-config")));
    const QString real = QFileInfo(home()).canonicalFilePath();
    const struct {
        const char *name;
        const char *at;
        const char *text;  // what the link at `at` holds
        QString expected;
    } cases[] = {
        {"absolute link", "config/absolute.plist", nullptr, real + "/dotfiles/lc/lumencrafter2.plist"},
        {"relative link", "config/relative.plist", "../dotfiles/lc/lumencrafter2.plist", real + "/dotfiles/lc/lumencrafter2.plist"},
        {"chain of links", "config/chain.plist", "relative.plist", real + "/dotfiles/lc/lumencrafter2.plist"},
        {"relative link in a folder reached through a link", "linked-config/x.plist", "../dotfiles/y.plist",
         real + "/elsewhere/dotfiles/y.plist"},
        {"dangling link", "config/dangling.plist", "../dotfiles/lc/gone.plist", real + "/dotfiles/lc/gone.plist"},
        {"dangling link into a missing folder", "config/nowhere.plist", "../missing/x.plist", QString()},
        {"loop of two links", "config/loop-a.plist", "loop-b.plist", QString()},
        {"link to itself", "config/self.plist", "self.plist", QString()},
    };
    QDir().mkpath(path("config"));
    ASSERT_TRUE(link(kept, path("config/absolute.plist")));
    ASSERT_TRUE(link("loop-a.plist", path("config/loop-b.plist")));
    for (const auto &c : cases) {
        if (c.text) {
            ASSERT_TRUE(link(c.text, path(c.at))) << c.name;
        }
    }
    for (const auto &c : cases)
        EXPECT_EQ(OwnFileWrite::target(path(c.at)), c.expected) << c.name;
    EXPECT_EQ(OwnFileWrite::target(kept), real + "/dotfiles/lc/lumencrafter2.plist") << "plain file";
    EXPECT_EQ(OwnFileWrite::target(path("config/new.plist")), real + "/config/new.plist") << "no file yet";
}

// The file a link leads to is replaced in its own folder and keeps its mode; the link stays as it
// was; no temporary file is left in either folder.
TEST_F(OwnFileWriteTest, SaveGoesThroughTheLinkAndTheLinkStays)
{
    const struct {
        const char *name;
        const char *text;
        const char *file;
    } cases[] = {
        {"relative link", "../dotfiles/a.plist", "dotfiles/a.plist"},
        {"chain of links", "relative.plist", "dotfiles/a.plist"},
        {"absolute link", nullptr, "dotfiles/b.plist"},
        {"dangling link", "../dotfiles/new.plist", "dotfiles/new.plist"},
    };
    writeFile("dotfiles/a.plist", "old a");
    writeFile("dotfiles/b.plist", "old b");
    setMode(path("dotfiles/a.plist"), 0600);
    QDir().mkpath(path("config"));
    ASSERT_TRUE(link("../dotfiles/a.plist", path("config/relative.plist")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = path(QStringLiteral("config/") + c.name + ".plist");
        const QString text = c.text ? QString::fromLatin1(c.text) : path(c.file);
        ASSERT_TRUE(link(text, at));
        ASSERT_EQ(OwnFileWrite::write(at, QByteArray("saved through ") + c.name), ReplaceFile::Result::Written);
        EXPECT_EQ(contents(path(c.file)), QByteArray("saved through ") + c.name);
        char held[PATH_MAX] = {};
        ASSERT_GT(::readlink(QFile::encodeName(at).constData(), held, sizeof held - 1), 0);
        EXPECT_EQ(QFile::decodeName(held), text);
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path("dotfiles/a.plist")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(path("dotfiles")), (QStringList{"a.plist", "b.plist", "new.plist"}));
    EXPECT_EQ(entries(path("config")).size(), 5);  // the links only
}

// A read-only folder: the file, writable itself, is written in place (the same file, shorter
// content than before leaving nothing of the old); a file that is read-only too is left as it was.
// A removal cannot delete the file there: it writes the emptied document in place instead, so that
// a reset still resets (it used to do nothing at all).
TEST_F(OwnFileWriteTest, ReadOnlyFolderWritesAWritableFileInPlace)
{
    const QString file = writeFile("config/lumencrafter2.plist", QByteArray(5000, 'o'));
    const QString linked = path("linked.plist");
    ASSERT_TRUE(link("config/lumencrafter2.plist", linked));
    own(file);
    const ino_t before = inode(file);
    setMode(path("config"), 0555);
    for (const QString &at : {file, linked}) {
        SCOPED_TRACE(at.toStdString());
        const QByteArray saved = "saved in place by " + QFile::encodeName(at);
        EXPECT_EQ(writeAsUser(at, saved), ReplaceFile::Result::Written);
        EXPECT_EQ(contents(file), saved);
        EXPECT_EQ(inode(file), before);
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
        EXPECT_EQ(asUser([&] { return int(OwnFileWrite::remove(at, "emptied")); }), 1);
        EXPECT_EQ(contents(file), "emptied");
        EXPECT_EQ(inode(file), before);
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
    }
    EXPECT_EQ(entries(path("config")), QStringList{"lumencrafter2.plist"});

    setMode(file, 0444);
    const QByteArray kept = contents(file);
    EXPECT_EQ(writeAsUser(file, "not written"), ReplaceFile::Result::NotOpened);
    EXPECT_EQ(writeAsUser(path("config/absent.plist"), "not written"), ReplaceFile::Result::NotOpened);
    EXPECT_EQ(contents(file), kept);
    setMode(path("config"), 0755);
}

using SpecialFiles::giveAway;
using SpecialFiles::listing;
using SpecialFiles::makeDevice;
using SpecialFiles::makePipe;

// What a name may lead to besides the user's file: a save writes nothing there and a removal
// deletes nothing, neither the thing nor the link to it (a link to /dev/null is a common way to
// keep a program from keeping settings; as root, a save replaced the device and Reset deleted it).
TEST_F(OwnFileWriteTest, NothingButTheUsersFileIsWrittenOrDeleted)
{
    const QString config = path("config");
    const struct {
        const char *name;
        std::function<bool(const QString &at)> make;  // false: this case cannot be made here
    } cases[] = {
        {"a link to a device", [&](const QString &at) { return makeDevice(path("others/null")) && link("../others/null", at); }},
        {"a device at the name", [&](const QString &at) { return makeDevice(at); }},
        {"a link to a pipe", [&](const QString &at) { return makePipe(path("others/pipe")) && link("../others/pipe", at); }},
        {"a pipe at the name", [&](const QString &at) { return makePipe(at); }},
        {"a link to a folder", [&](const QString &at) { return link("../others/folder", at); }},
        {"a folder at the name", [&](const QString &at) { return QDir().mkpath(at); }},
        {"a loop of links", [&](const QString &at) { return link("loop.plist", at) && link(at, config + "/loop.plist"); }},
        {"a link to another user's file",
         [&](const QString &at) { return giveAway(writeFile("others/theirs.plist", "theirs")) && link("../others/theirs.plist", at); }},
        {"a link another user made, to a file of the user's",
         [&](const QString &at) { return link(writeFile("others/mine.plist", "mine"), at) && giveAway(at); }},
        {"a link into a folder of another user's, where no file is yet",
         [&](const QString &at) { return giveAway(path("others/folder")) && link("../others/folder/new.plist", at); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        remake(config);
        remake(path("others"));
        QDir().mkpath(path("others/folder"));
        const QString at = config + "/lumencrafter2.plist";
        if (!c.make(at)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can make it\n";
            continue;
        }
        const QString before = listing(home());
        EXPECT_EQ(OwnFileWrite::target(at), QString());
        EXPECT_EQ(OwnFileWrite::write(at, "saved"), ReplaceFile::Result::NotOpened);
        EXPECT_FALSE(OwnFileWrite::remove(at, "emptied"));
        EXPECT_EQ(listing(home()), before);
    }
    // The real /dev/null is only asked about: nothing here may ever write to it.
    ASSERT_TRUE(link("/dev/null", path("null.plist")));
    EXPECT_EQ(OwnFileWrite::target(path("null.plist")), QString());

    // A plain file root left at the name (a run with sudo -E, before root kept the owner of what it
    // replaced) is replaced by one of the user's.
    if (geteuid() == 0) {
        remake(config);
        own(config);
        const QString roots = writeFile("config/lumencrafter2.plist", "root's");
        EXPECT_EQ(writeAsUser(roots, "saved"), ReplaceFile::Result::Written);
        EXPECT_EQ(contents(roots), "saved");
        EXPECT_EQ(QFileInfo(roots).ownerId(), kNobody);
    }
}

// Reset and a nil-object error delete the user's file a name leads to and never a link, not even
// one that leads nowhere (a dotfiles folder not mounted yet); a file another user left at the name
// (a run with sudo) is replaced by the emptied document, as a save would replace it.
TEST_F(OwnFileWriteTest, RemovalDeletesTheUsersFileAndKeepsEveryLink)
{
    const QString config = path("config");
    const QString at = config + "/lumencrafter2.plist";
    const struct {
        const char *name;
        std::function<bool()> make;
        bool removed;
        QStringList left;     // what is in the config folder afterwards
        QByteArray content;   // what the file a save writes holds afterwards; empty when none
    } cases[] = {
        {"a plain file", [&] { return !writeFile("config/lumencrafter2.plist", "kept").isEmpty(); }, true, {}, {}},
        {"a chain of links to the file",
         [&] { return link("../dotfiles/a.plist", config + "/b.plist") && link("b.plist", at) && !writeFile("dotfiles/a.plist", "kept").isEmpty(); },
         true, {"b.plist", "lumencrafter2.plist"}, {}},
        {"a link that leads to nothing yet", [&] { return link("../dotfiles/gone.plist", at); }, true, {"lumencrafter2.plist"}, {}},
        {"a loop of links", [&] { return link("b.plist", at) && link("lumencrafter2.plist", config + "/b.plist"); }, false,
         {"b.plist", "lumencrafter2.plist"}, {}},
        {"a plain file another user left",
         [&] { return giveAway(writeFile("config/lumencrafter2.plist", "theirs")); }, true, {"lumencrafter2.plist"}, "emptied"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        remake(config);
        remake(path("dotfiles"));
        if (!c.make()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can make it\n";
            continue;
        }
        EXPECT_EQ(OwnFileWrite::remove(at, "emptied"), c.removed);
        EXPECT_EQ(entries(config), c.left);
        EXPECT_EQ(entries(path("dotfiles")), QStringList());
        EXPECT_EQ(contents(at), c.content);
    }
}

// Saving in place never shows the file emptier than a whole save: it used to be cut to nothing
// before each write, and a kill there left an empty file that the next start could neither read
// nor keep as .bad in the read-only folder. One process saves over and over while this one looks.
TEST_F(OwnFileWriteTest, InPlaceSaveNeverLeavesTheFileShorterThanAWholeSave)
{
    constexpr qsizetype kShorter = 3000;
    const QString file = writeFile("config/lumencrafter2.plist", QByteArray(kShorter, 'o'));
    own(file);
    setMode(path("config"), 0555);
    const pid_t child = ChildProcess::start([&] {
        if (!dropRoot())
            return 99;
        for (int i = 0; i < 300; ++i) {
            const QByteArray bytes(kShorter + (i % 2) * 100, char('a' + i % 26));
            if (OwnFileWrite::write(file, bytes) != ReplaceFile::Result::Written)
                return 1;
        }
        return 0;
    });
    ASSERT_GT(child, 0);
    qint64 shortest = LLONG_MAX;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        struct stat seen {};
        if (::stat(QFile::encodeName(file).constData(), &seen) == 0)
            shortest = qMin(shortest, qint64(seen.st_size));
    }
    setMode(path("config"), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "every save must have been written in place";
    EXPECT_GE(shortest, kShorter);
    EXPECT_EQ(contents(file), QByteArray(kShorter + 100, char('a' + 299 % 26)));
}

// Mounts the file system image `image` (ext2) at `at` through a free loop device, which the system
// lets go of once the file system is unmounted (at the latest when the mount namespace ends).
bool mountImage(const QString &image, const QString &at)
{
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    if (backing < 0)
        return false;
    bool mounted = false;
    for (int attempt = 0; attempt < 8 && !mounted; ++attempt) {  // another program may take the same device
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int number = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
        if (control >= 0)
            ::close(control);
        if (number < 0)
            break;
        const QByteArray device = "/dev/loop" + QByteArray::number(number);
        const int loop = ::open(device.constData(), O_RDWR | O_CLOEXEC);
        loop_config config{};
        config.fd = uint32_t(backing);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (loop >= 0 && ::ioctl(loop, LOOP_CONFIGURE, &config) == 0)
            mounted = ::mount(device.constData(), QFile::encodeName(at).constData(), "ext2", 0, nullptr) == 0;
        if (loop >= 0)
            ::close(loop);
    }
    ::close(backing);
    return mounted;
}

// A full disk under a read-only folder: the in-place save used to cut the file first and then run
// out of room half-way, leaving a damaged file that no .bad copy could keep. Where the file system
// reserves room (tmpfs), the room is reserved first. Where it cannot (ext2, ext3 files without
// extents, FUSE and network file systems), the save used to write from the start with nothing
// reserved: on a full ext2 disk a file saved larger was left as the first blocks of the new
// document. Now what lies beyond the old length is written first, and the start only once that
// has arrived. Either way a longer save fails and changes nothing, and a shorter one is written
// whole. The disk is a small file system of the child process's own (root only, in a mount
// namespace).
TEST_F(OwnFileWriteTest, InPlaceSaveOnAFullDiskChangesNothingOrWritesItAll)
{
    constexpr int kCannotMount = 98;
    const QString image = writeFile("ext2.img", QByteArray(256 * 1024, '\0'));
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext2"), {"/usr/sbin", "/sbin"});
    const bool ext2 = !mkfs.isEmpty() && QProcess::execute(mkfs, {"-q", "-F", image}) == 0;
    const struct {
        const char *name;
        std::function<bool(const QString &at)> mount;
    } disks[] = {
        {"tmpfs: room is reserved", [](const QString &at) {
             return ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=128k") == 0;
         }},
        {"ext2: no room can be reserved", [&](const QString &at) { return ext2 && mountImage(image, at); }},
    };
    for (const auto &d : disks) {
        SCOPED_TRACE(d.name);
        const QString disk = path("disk/");
        const QString config = disk + "config";
        const QString file = config + "/lumencrafter2.plist";
        const QByteArray before(40050, 'o');
        const pid_t child = ChildProcess::start([&] {
            if (geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || !d.mount(disk))
                return kCannotMount;
            QDir().mkpath(config);
            QFile old(file);
            if (!old.open(QIODevice::WriteOnly) || old.write(before) != before.size())
                return 2;
            old.close();
            QFile filler(disk + "filler");
            filler.open(QIODevice::WriteOnly);
            while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
            }
            filler.close();
            if (::chown(QFile::encodeName(file).constData(), kNobody, kNobody) != 0
                || ::chmod(QFile::encodeName(config).constData(), 0555) != 0 || !dropRoot())
                return 3;
            if (OwnFileWrite::write(file, QByteArray(50000, 'n')) != ReplaceFile::Result::NotWritten)
                return 4;
            if (contents(file) != before)
                return 5;
            const QByteArray shorter(30000, 's');
            if (OwnFileWrite::write(file, shorter) != ReplaceFile::Result::Written || contents(file) != shorter)
                return 6;
            return 0;
        });
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotMount) {
            std::cout << "[ SKIPPED  ] " << d.name << ": a file system of the test's own needs root, mount namespaces "
                      << "(and for ext2 mkfs.ext2 and loop devices)\n";
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2, 3: setting up; 4: the longer save did not fail; 5: the file changed; "
                                             "6: the shorter save was not written whole";
    }
}
