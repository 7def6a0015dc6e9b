// Who owns what the program makes and replaces when root runs with a user's home (sudo -E): a file
// that replaces another keeps that file's owner, group and permission bits; a new file or folder in
// a folder of another user belongs to that folder's owner and group. As the user nothing changes
// owner. The root cases skip when the tests do not run as root.
#include "WriteFixture.h"
#include "platform/FolderMaking.h"
#include "support/SpecialFiles.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = SpecialFiles::OtherUser;
constexpr gid_t kGroup = 65533;

// Changes the process's umask for a scope.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t saved_;
};

bool chownName(const QString &at, uid_t user, gid_t group)
{
    return ::lchown(QFile::encodeName(at).constData(), user, group) == 0;
}

} // namespace

class OwnershipTest : public WriteFixture {
protected:
    void SetUp() override
    {
        WriteFixture::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can make files in another user's folder";
    }
    // The user's home: a folder of the user's, as `sudo -E` finds it.
    QString usersFolder(const QString &relative) const
    {
        const QString folder = path(relative + "/");
        EXPECT_TRUE(chownName(folder, kUser, kGroup));
        return QDir::cleanPath(folder);
    }
};

// Root saves into a folder of the user's under its own umask 077: it used to make every file its
// own (a user's 0600 file became root's 0600, unreadable to the user from then on).
TEST_F(OwnershipTest, RootKeepsTheOwnerOfWhatItReplacesAndGivesWhatItMakesToTheFoldersOwner)
{
    const struct {
        const char *name;
        bool earlier;           // a file at the name before the write
        uid_t earlierUser;
        mode_t earlierMode;
        uid_t user;             // the owner afterwards
        gid_t group;
        mode_t mode;
    } cases[] = {
        {"the user's 0600 file", true, kUser, 0600, kUser, kGroup, 0600},
        {"the user's 0644 file", true, kUser, 0644, kUser, kGroup, 0644},
        {"a file of a third user's", true, 12345, 0640, 12345, kGroup, 0640},
        {"root's file, left there earlier", true, 0, 0600, 0, kGroup, 0600},
        {"no file yet", false, 0, 0, kUser, kGroup, 0600},
    };
    const QString folder = usersFolder("home/.config");
    const Umask rootsUmask(077);
    int n = 0;
    for (const auto &c : cases) {
        for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << nameOf(kind));
            const QString file = folder + QStringLiteral("/file%1").arg(n++);
            if (c.earlier) {
                writeFile(QDir(home()).relativeFilePath(file), "earlier");
                ASSERT_TRUE(chownName(file, c.earlierUser, kGroup));
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.earlierMode), 0);
            }
            ReplaceFile::Staged staged(folder, kind);
            staged.append("new", 3);
            staged.finish();
            ASSERT_EQ(staged.commit(file), ReplaceFile::Result::Written);
            const struct stat status = statusOf(file);
            EXPECT_EQ(contents(file), "new");
            EXPECT_EQ(status.st_uid, c.user);
            EXPECT_EQ(status.st_gid, c.group);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
        }
    }
    // The one write path does the same.
    ASSERT_EQ(ReplaceFile::write(folder + "/written", "new"), ReplaceFile::Result::Written);
    EXPECT_EQ(statusOf(folder + "/written").st_uid, kUser);
    // In a folder of root's own, what root makes stays root's.
    const QString rootsOwn = QDir::cleanPath(path("root-owned/"));
    ASSERT_EQ(ReplaceFile::write(rootsOwn + "/written", "new"), ReplaceFile::Result::Written);
    EXPECT_EQ(statusOf(rootsOwn + "/written").st_uid, 0u);
}

// A copy that keeps its original's owner and bits (a damaged preferences file kept as .bad): the
// owner given wins over the folder's.
TEST_F(OwnershipTest, AnOwnerGivenToAStagedFileWinsOverTheFolders)
{
    const QString folder = usersFolder("home/.config");
    ReplaceFile::Staged staged(folder);
    staged.setOwner(12345, 12345);
    staged.setMode(0640);
    staged.append("copy", 4);
    staged.finish();
    ASSERT_EQ(staged.commit(folder + "/copy"), ReplaceFile::Result::Written);
    const struct stat status = statusOf(folder + "/copy");
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 12345u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Folders root makes in the user's home (~/.config, "LumenCrafter Pictures") are the user's: under
// root's umask 077 the output folder used to be root's 0700, which the user could not even enter.
// Each new folder takes the owner of the folder it is made in; folders that were there, and
// folders root makes in its own, stay as they are.
TEST_F(OwnershipTest, FoldersRootMakesInAUsersFolderAreTheUsers)
{
    const QString home = usersFolder("home");
    const QString rootsOwn = QDir::cleanPath(path("root-owned/"));
    QDir().mkpath(home + "/existing");
    // Links are followed where their makers could go (FolderWalk): the user's to the user's own
    // folder elsewhere, root's in a folder of root's.
    const QString usersElsewhere = usersFolder("elsewhere");
    ASSERT_TRUE(QFile::link(usersElsewhere, home + "/linked"));
    ASSERT_TRUE(chownName(home + "/linked", kUser, kGroup));
    ASSERT_TRUE(QFile::link(rootsOwn, path("roots-links/linked")));
    const Umask rootsUmask(077);
    const struct {
        const char *name;
        QString made;
        QStringList owned;  // each new folder, owned by the user
        QStringList roots;  // each new folder, owned by root
    } cases[] = {
        {"a folder and the folders above it", home + "/Pictures/LumenCrafter Pictures", {home + "/Pictures", home + "/Pictures/LumenCrafter Pictures"}, {}},
        {"spelled with .. and a trailing slash", home + "/existing/../.config/", {home + "/.config"}, {}},
        {"through the user's link to a folder of the user's", home + "/linked/out", {usersElsewhere + "/out"}, {}},
        {"through root's link to a folder of root's", path("roots-links/linked") + "/out", {}, {rootsOwn + "/out"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FolderMaking::makePath(c.made));
        EXPECT_TRUE(QFileInfo(c.made).isDir());
        for (const QString &folder : c.owned) {
            SCOPED_TRACE(folder.toStdString());
            const struct stat status = statusOf(folder);
            EXPECT_EQ(status.st_uid, kUser);
            EXPECT_EQ(status.st_gid, kGroup);
            EXPECT_EQ(status.st_mode & 07777, 0700u);
        }
        for (const QString &folder : c.roots)
            EXPECT_EQ(statusOf(folder).st_uid, 0u) << folder.toStdString();
    }
    EXPECT_EQ(statusOf(home + "/existing").st_uid, 0u);
}

// Root makes a folder in a user's folder as that user (so that no other folder can change hands):
// where the user could not make it, root makes none either, and root's own ids come back at once.
TEST_F(OwnershipTest, RootMakesAFolderOnlyWhereTheUserCould)
{
    const QString readOnly = usersFolder("home/read-only");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    EXPECT_FALSE(FolderMaking::makePath(readOnly + "/LumenCrafter Pictures"));
    EXPECT_FALSE(QFileInfo::exists(readOnly + "/LumenCrafter Pictures"));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0700), 0);
    EXPECT_TRUE(FolderMaking::makePath(readOnly + "/LumenCrafter Pictures"));
    EXPECT_EQ(statusOf(readOnly + "/LumenCrafter Pictures").st_uid, kUser);
    // Back to root: what it makes in its own folder is root's, and it may make it anywhere.
    const QString rootsOwn = QDir::cleanPath(path("root-owned/"));
    ASSERT_EQ(::chmod(QFile::encodeName(rootsOwn).constData(), 0500), 0);
    EXPECT_TRUE(FolderMaking::makePath(rootsOwn + "/made"));
    EXPECT_EQ(statusOf(rootsOwn + "/made").st_uid, 0u);
    EXPECT_EQ(statusOf(rootsOwn + "/made").st_gid, 0u);
}

// What QDir::mkpath does, without the owners: each folder of the path made, an existing one taken
// as it is, a file in the way refused.
class FolderMakingTest : public WriteFixture {};

TEST_F(FolderMakingTest, MakesEveryMissingFolderOfThePath)
{
    EXPECT_TRUE(FolderMaking::makePath(path("a") + "/b/c"));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(FolderMaking::makePath(path("a") + "/b/c")); // already there
    const QString file = writeFile("a/file", "x");
    EXPECT_FALSE(FolderMaking::makePath(file));
    EXPECT_FALSE(FolderMaking::makePath(file + "/below"));
    EXPECT_FALSE(QFileInfo::exists(file + "/below"));
    // A relative path is made from the current folder, as QDir::mkpath makes it.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(path("a"));
    EXPECT_TRUE(FolderMaking::makePath("relative/d"));
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFileInfo(path("a/relative/d")).isDir());
    EXPECT_EQ(statusOf(path("a/relative/d")).st_uid, geteuid());
}
