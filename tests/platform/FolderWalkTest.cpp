// Which links root follows on its way to a folder when it works in a user's folders (sudo -E):
// only those whose maker could have gone where they lead. A user's link into a folder of root's
// (a `~/Pictures` that leads into /root, an output folder exchanged for such a link) is not
// followed, so nothing of root's is read, written or deleted through it.
#include "platform/FolderWalk.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = SpecialFiles::OtherUser;
constexpr uid_t kThirdUser = 12345;

struct stat statusOf(const QString &at)
{
    struct stat status {};
    ::stat(QFile::encodeName(at).constData(), &status);
    return status;
}

} // namespace

class FolderWalkTest : public TempHome {
protected:
    // A folder of `owner`'s in the temporary home.
    QString folderOf(const QString &relative, uid_t owner) const
    {
        const QString folder = QDir::cleanPath(path(relative + "/"));
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), owner, owner), 0);
        return folder;
    }
    // A link of `owner`'s at `at` that holds `text`.
    void linkOf(const QString &at, const QString &text, uid_t owner) const
    {
        const QByteArray name = QFile::encodeName(path(at));
        ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), name.constData()), 0) << qPrintable(at);
        ASSERT_EQ(::lchown(name.constData(), owner, owner), 0);
    }
};

TEST_F(FolderWalkTest, RootFollowsALinkOnlyWhereItsMakerCouldHaveGone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make links of other users";
    folderOf("user", kUser);
    const QString usersPictures = folderOf("user/pictures", kUser);
    const QString rootsOnly = folderOf("roots", 0);
    ASSERT_EQ(::chmod(QFile::encodeName(rootsOnly).constData(), 0700), 0);
    const QString thirdUsers = folderOf("third", kThirdUser);
    const QString sticky = folderOf("tmp", 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    const struct {
        const char *name;
        QString at;       // the link, in the temporary home
        QString text;     // what it holds
        uid_t owner;
        QString leadsTo;  // the folder reached; empty when the link is not followed
    } cases[] = {
        {"the user's link to the user's folder", "user/a", usersPictures, kUser, usersPictures},
        {"the user's relative link", "user/b", "pictures", kUser, usersPictures},
        {"the user's link to root's folder", "user/c", rootsOnly, kUser, {}},
        {"the user's link to root's folder, through the user's link", "user/d", "c", kUser, {}},
        {"the user's link to a folder above the user's", "user/e", "..", kUser, {}},
        {"root's link in the user's folder to the user's folder", "user/f", usersPictures, 0, usersPictures},
        {"root's link in the user's folder to root's folder", "user/g", rootsOnly, 0, {}},
        {"a third user's link in the user's folder to its own", "user/h", thirdUsers, kThirdUser, {}},
        {"root's link in root's folder", "links/i", rootsOnly, 0, rootsOnly},
        {"the user's link in root's sticky folder to root's folder", "tmp/j", rootsOnly, kUser, {}},
        {"the user's link in root's sticky folder to the user's folder", "tmp/k", usersPictures, kUser, usersPictures},
        {"a loop of the user's links", "user/l", "l", kUser, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        linkOf(c.at, c.text, c.owner);
        for (const QString &below : {QString(), QStringLiteral("/.")}) {
            const Descriptor reached = FolderWalk::open(path(c.at) + below);
            ASSERT_EQ(reached.isOpen(), !c.leadsTo.isEmpty());
            struct stat status {};
            if (reached.isOpen()) {
                ASSERT_EQ(::fstat(reached.get(), &status), 0);
                EXPECT_EQ(status.st_ino, statusOf(c.leadsTo).st_ino);
            }
        }
    }
    // Making goes no further than walking does.
    EXPECT_FALSE(FolderWalk::open(path("user/c") + "/made", FolderWalk::Missing::Make).isOpen());
    EXPECT_TRUE(QDir(rootsOnly).isEmpty());
}

// A walk holds each folder it has reached: a name on the way exchanged for a link afterwards
// changes nothing for the folder held.
TEST_F(FolderWalkTest, AFolderHeldStaysTheFolderWhateverItsNameBecomes)
{
    const QString folder = path("out/");
    const QString elsewhere = writeFile("elsewhere/kept.jpg", "kept");
    const Descriptor held = FolderWalk::open(folder);
    ASSERT_TRUE(held.isOpen());
    ASSERT_TRUE(QDir().rename(QDir::cleanPath(folder), path("moved")));
    ASSERT_TRUE(QFile::link(QFileInfo(elsewhere).absolutePath(), QDir::cleanPath(folder)));
    QStringList names;
    ASSERT_TRUE(FolderWalk::forEachEntry(held.get(), [&names](const dirent &entry) { names.append(entry.d_name); }));
    EXPECT_TRUE(names.isEmpty()) << qPrintable(names.join(' '));
    EXPECT_FALSE(FolderWalk::open(path("elsewhere/kept.jpg")).isOpen()); // a file is no folder
    EXPECT_FALSE(FolderWalk::open(path("absent/below")).isOpen());
}
