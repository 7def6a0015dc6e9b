// The output folders a batch makes when root converts pictures in a user's folders (sudo -E):
// "LumenCrafter Pictures" beside the pictures and in the Pictures folder are the user's, as the
// pictures written into them are (it used to be root's, 0700 under root's umask 077).
#include "engine/Destinations.h"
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
