// Root started with a user's home uses the folders of the user's space only when they are that
// user's, judged on the folder held open; a user as themselves is judged by the system alone.
#include "platform/FolderClearing.h"
#include "platform/OwnFileWrite.h"
#include "platform/StagedFiles.h"
#include "platform/UserSpace.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = SpecialFiles::OtherUser; // the home's owner
constexpr uid_t kThird = 12345;                  // another user, no passwd entry needed

bool giveTo(const QString &at, uid_t user)
{
    return ::lchown(QFile::encodeName(at).constData(), user, user) == 0;
}

uid_t ownerOf(const QString &at)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(at).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
}

} // namespace

class UserSpaceTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "only root works in another user's home";
        ASSERT_TRUE(giveTo(home(), kUser));
        // Folders outside the user's space: root's own, and a third user's.
        ASSERT_TRUE(QDir().mkpath(path("roots")));
        ASSERT_TRUE(QDir().mkpath(path("third")));
        ASSERT_TRUE(giveTo(path("third"), kThird));
    }

    // A name in the home that path() would make the folders above.
    QString at(const QString &relative) const { return home() + "/" + relative; }

    // A folder of the user's in the user's home.
    QString usersFolder(const QString &relative) const
    {
        const QString folder = path(relative);
        QDir().mkpath(folder);
        giveTo(folder, kUser);
        return folder;
    }
};

TEST_F(UserSpaceTest, OnlyFoldersOfTheHomesOwnerAreUsedAndMade)
{
    const QString users = usersFolder("mine");
    ASSERT_TRUE(QFile::link(path("roots"), path("link-to-roots")));
    ASSERT_TRUE(QFile::link(path("third"), path("link-to-third")));
    ASSERT_TRUE(QFile::link(users, path("link-to-mine")));
    giveTo(path("link-to-roots"), kUser);
    giveTo(path("link-to-third"), kUser);
    giveTo(path("link-to-mine"), kUser);
    const struct {
        const char *name;
        QString folder;
        FolderWalk::Missing missing;
        bool used;
        bool refused;
    } cases[] = {
        {"the user's folder", users, FolderWalk::Missing::Fail, true, false},
        {"the user's folder made", at("mine/new/deeper"), FolderWalk::Missing::Make, true, false},
        {"the user's link to the user's folder", path("link-to-mine"), FolderWalk::Missing::Fail, true, false},
        {"root's folder named", path("roots"), FolderWalk::Missing::Fail, false, true},
        {"another user's folder named", path("third"), FolderWalk::Missing::Make, false, true},
        {"the user's link to root's folder", path("link-to-roots"), FolderWalk::Missing::Fail, false, true},
        {"the user's link to another user's folder", path("link-to-third"), FolderWalk::Missing::Fail, false, true},
        {"a folder to make in root's folder", at("roots/made"), FolderWalk::Missing::Make, false, true},
        {"a folder to make behind the user's link to root's", at("link-to-roots/made"), FolderWalk::Missing::Make, false, true},
        {"a folder to make in another user's", at("third/a/b"), FolderWalk::Missing::Make, false, true},
        {"a missing folder not to make", at("mine/missing"), FolderWalk::Missing::Fail, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const UserSpace::Folder folder = UserSpace::open(c.folder, c.missing);
        EXPECT_EQ(folder.fd.isOpen(), c.used);
        EXPECT_EQ(folder.refused, c.refused);
        EXPECT_EQ(folder.problem.isEmpty(), !c.refused) << folder.problem.toStdString();
        if (c.used)
            EXPECT_EQ(ownerOf(QFileInfo(c.folder).canonicalFilePath()), kUser);
    }
    EXPECT_FALSE(QFileInfo::exists(at("roots/made")));
    EXPECT_FALSE(QFileInfo::exists(at("third/a")));
    EXPECT_EQ(ownerOf(at("mine/new")), kUser);
}

TEST_F(UserSpaceTest, WithRootsOwnHomeOnlyRootsFoldersAreUsed)
{
    ASSERT_TRUE(giveTo(home(), 0));
    EXPECT_EQ(UserSpace::owner(), uid_t(0));
    EXPECT_TRUE(UserSpace::open(path("roots"), FolderWalk::Missing::Fail).fd.isOpen());
    EXPECT_TRUE(UserSpace::open(at("roots/made"), FolderWalk::Missing::Make).fd.isOpen());
    EXPECT_TRUE(UserSpace::open(path("third"), FolderWalk::Missing::Fail).refused);
}

// A user's XDG_PICTURES_DIR naming another user's pictures, or root's: the files there stay.
TEST_F(UserSpaceTest, ClearingEmptiesOnlyAFolderOfTheHomesOwner)
{
    const QString roots = writeFile("roots/root.conf", "root's");
    const QString thirds = writeFile("third/photo.jpg", "third's");
    const QString users = writeFile("mine/out.jpg", "user's");
    giveTo(path("mine"), kUser);
    for (const QString &folder : {path("roots"), path("third"), path("mine")})
        FolderClearing::clearDirectFiles(folder);
    EXPECT_TRUE(QFileInfo::exists(roots));
    EXPECT_TRUE(QFileInfo::exists(thirds));
    EXPECT_FALSE(QFileInfo::exists(users));
}

// The user's `~/.config` a link into a folder of root's or of another user's: the preferences
// file there is neither replaced, made nor deleted.
TEST_F(UserSpaceTest, ThePreferencesFileIsWrittenAndDeletedOnlyInAFolderOfTheHomesOwner)
{
    const QString config = path(".config");
    QDir(config).removeRecursively();
    for (const char *target : {"roots", "third"}) {
        SCOPED_TRACE(target);
        QFile::remove(config);
        const QString kept = writeFile(QStringLiteral("%1/lumencrafter2.plist").arg(target), "theirs");
        giveTo(kept, ownerOf(path(target)));
        ASSERT_TRUE(QFile::link(path(target), config));
        giveTo(config, kUser);
        const QString file = config + "/lumencrafter2.plist";
        EXPECT_TRUE(OwnFileWrite::target(file).isEmpty());
        EXPECT_FALSE(OwnFileWrite::writable(file));
        EXPECT_EQ(OwnFileWrite::write(file, "root's save"), ReplaceFile::Result::NotOpened);
        EXPECT_FALSE(OwnFileWrite::remove(file, "emptied"));
        QFile::remove(kept);
        EXPECT_EQ(OwnFileWrite::write(file, "root's save"), ReplaceFile::Result::NotOpened);
        EXPECT_FALSE(QFileInfo::exists(kept));
    }
    // The user's own folder at that name takes the save, the user's file.
    QFile::remove(config);
    usersFolder(".config");
    EXPECT_EQ(OwnFileWrite::write(config + "/lumencrafter2.plist", "saved"), ReplaceFile::Result::Written);
    EXPECT_EQ(ownerOf(config + "/lumencrafter2.plist"), kUser);
}

// What is handed over from the staging folder: the plain files staged there by the program, none
// that a link, another name of a file, or a file not the folder's owner's brings in.
TEST_F(UserSpaceTest, StagedFilesAreThePlainFilesOfTheFoldersOwner)
{
    const QString staging = usersFolder("staging");
    const QString secret = writeFile("roots/secret.txt", "root's");
    for (const char *name : {"b.jpg", "a.jpg"})
        giveTo(writeFile(QStringLiteral("staging/%1").arg(name), "picture"), kUser);
    writeFile("staging/roots.jpg", "root's own file");
    ASSERT_TRUE(QFile::link(secret, staging + "/link.jpg"));
    ASSERT_EQ(::link(QFile::encodeName(writeFile("mine/two.jpg", "two names")).constData(),
                     QFile::encodeName(staging + "/two.jpg").constData()),
              0);
    giveTo(staging + "/two.jpg", kUser);
    QDir().mkpath(staging + "/folder.jpg");
    const Descriptor folder = UserSpace::open(staging, FolderWalk::Missing::Fail).fd;
    EXPECT_EQ(StagedFiles::names(folder, 1000), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(StagedFiles::names(folder, 1), QStringList({"a.jpg"}));
    EXPECT_TRUE(StagedFiles::names(Descriptor(), 1000).isEmpty());
    // The staging folder a link to root's folder is not opened at all.
    ASSERT_TRUE(QFile::link(path("roots"), path("linked-staging")));
    giveTo(path("linked-staging"), kUser);
    EXPECT_FALSE(UserSpace::open(path("linked-staging"), FolderWalk::Missing::Fail).fd.isOpen());
}
