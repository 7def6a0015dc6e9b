// The output folders a batch makes when root converts pictures in a user's folders (sudo -E):
// "LumenCrafter Pictures" beside the pictures and in the Pictures folder are the user's, as the
// pictures written into them are (it used to be root's, 0700 under root's umask 077). Links on the
// way are followed only into the user's own folders.
#include "engine/Destinations.h"
#include "platform/ReplaceFile.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Engine;

class DestinationOwnersTest : public TempHome {};

TEST_F(DestinationOwnersTest, OutputFoldersRootMakesInAUsersFoldersAreTheUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make folders in another user's folder";
    constexpr uid_t kUser = SpecialFiles::OtherUser;
    for (const QString &folder : {home(), picturesDir(), path("trip/")})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kUser, kUser), 0);
    const mode_t savedMask = ::umask(077);
    const QString beside = whereFolder(Where::SameAsOriginal, QString(), path("trip/a.jpg"));
    const QString pictures = whereFolder(Where::Default, QString(), QString());
    ::umask(savedMask);
    EXPECT_EQ(beside, path("trip/LumenCrafter Pictures"));
    EXPECT_EQ(pictures, picturesDir() + "/LumenCrafter Pictures");
    for (const QString &made : {beside, pictures}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_TRUE(QFileInfo(made).isDir());
        EXPECT_EQ(QFileInfo(made).ownerId(), kUser);
        EXPECT_EQ(QFileInfo(made).groupId(), kUser);
    }
}

// A `~/Pictures` that is the user's link: followed into a folder of the user's, as the user would
// be; into a folder of root's, not at all: root makes no output folder there and writes nothing.
TEST_F(DestinationOwnersTest, RootFollowsTheUsersPicturesLinkOnlyIntoAFolderOfTheUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root works in another user's folders";
    constexpr uid_t kUser = SpecialFiles::OtherUser;
    const QString usersPhotos = QDir::cleanPath(path("photos/"));
    const QString rootsFolder = QDir::cleanPath(path("roots/"));
    for (const QString &folder : {home(), usersPhotos})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kUser, kUser), 0);
    const struct {
        const char *name;
        QString leadsTo;
        bool written;
    } cases[] = {
        {"into a folder of the user's", usersPhotos, true},
        {"into a folder of root's", rootsFolder, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!QFileInfo(picturesDir()).isSymLink())
            QDir(picturesDir()).removeRecursively();
        QFile::remove(picturesDir());
        ASSERT_TRUE(QFile::link(c.leadsTo, picturesDir()));
        ASSERT_TRUE(SpecialFiles::giveAway(picturesDir()));
        // No folder (empty) where the output folder is not the user's: nothing is written at all.
        const QString output = whereFolder(Where::Default, QString(), QString());
        const bool written =
            !output.isEmpty() && ReplaceFile::write(output + "/a.jpg", "picture") == ReplaceFile::Result::Written;
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(QFileInfo::exists(c.leadsTo + "/LumenCrafter Pictures/a.jpg"), c.written);
        EXPECT_EQ(QDir(c.leadsTo).isEmpty(), !c.written);
    }
}
