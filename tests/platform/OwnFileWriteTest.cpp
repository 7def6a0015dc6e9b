// Saving the user's own file: through links at its name (dotfiles kept in a repository and linked
// into place), and in place when its folder is read-only but the file is not.
#include "platform/OwnFileWrite.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr uid_t kNobody = 65534;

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

// OwnFileWrite::write in a child process as another user than root (root writes into any folder),
// so that a folder of mode 0555 stops it as it stops the user.
ReplaceFile::Result writeAsUser(const QString &path, const QByteArray &bytes)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(99);
        _exit(int(OwnFileWrite::write(path, bytes)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 99) << "the child could not drop to another user";
    return ReplaceFile::Result(WEXITSTATUS(status));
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
    }
    EXPECT_EQ(entries(path("config")), QStringList{"lumencrafter2.plist"});

    setMode(file, 0444);
    const QByteArray kept = contents(file);
    EXPECT_EQ(writeAsUser(file, "not written"), ReplaceFile::Result::NotOpened);
    EXPECT_EQ(writeAsUser(path("config/absent.plist"), "not written"), ReplaceFile::Result::NotOpened);
    EXPECT_EQ(contents(file), kept);
    setMode(path("config"), 0755);
}
