#include "platform/FolderClearing.h"
#include "support/SpecialFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

class FolderClearingTest : public TempHome {};

TEST_F(FolderClearingTest, ClearsOnlyPlainFilesDirectlyInside)
{
    writeFile("out/a.jpg", "a");
    writeFile("out/.hidden.jpg", "h");
    writeFile("out/sub/kept.jpg", "k");
    ASSERT_TRUE(SpecialFiles::makePipe(path("out/pipe")));
    const QString elsewhere = writeFile("elsewhere/target.jpg", "t");
    QFile::link(elsewhere, path("out/link.jpg"));
    FolderClearing::clearDirectFiles(path("out"));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"link.jpg", "pipe", "sub"}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(path("out/sub/kept.jpg")));
}

// A folder of the program's that someone replaced by a link: the folder it points to is not ours.
TEST_F(FolderClearingTest, LinkedFolderIsNotCleared)
{
    const QString document = writeFile("Documents/thesis.txt", "years of work");
    for (const QString &linked : {path("Pictures/LumenCrafter Pictures"), path("config/LumenCrafterMail") + "/"}) {
        QDir().mkpath(QFileInfo(QDir::cleanPath(linked)).absolutePath());
        QFile::remove(QDir::cleanPath(linked));
        ASSERT_TRUE(QFile::link(path("Documents"), QDir::cleanPath(linked)));
        FolderClearing::clearDirectFiles(linked);
        EXPECT_TRUE(QFileInfo::exists(document)) << qPrintable(linked);
    }
}

// The folder is exchanged for a link to another folder with files of the same names the moment it
// is opened to be read (as a user's program watching it can): the clearing goes on in the folder
// it opened, and the other folder keeps every file.
TEST_F(FolderClearingTest, AFolderExchangedForALinkWhileItIsReadKeepsTheLinkedFolderWhole)
{
    constexpr int kFiles = 300;
    const QString folder = QDir::cleanPath(path("Pictures/LumenCrafter Pictures/"));
    const QString other = QDir::cleanPath(path("Documents/"));
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QString::asprintf("/photo%03d.jpg", i);
        writeFile(QDir(home()).relativeFilePath(folder + name), "output");
        writeFile(QDir(home()).relativeFilePath(other + name), "precious");
    }
    const QString link = path("Pictures/swap");
    ASSERT_TRUE(QFile::link(other, link));

    const int events = ::inotify_init1(IN_CLOEXEC);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(events, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    std::thread exchanger([&] {
        pollfd either[] = {{events, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(either, 2, -1) > 0 && (either[0].revents & POLLIN))
            ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD, QFile::encodeName(link).constData(),
                        RENAME_EXCHANGE);
    });
    FolderClearing::clearDirectFiles(folder);
    const quint64 one = 1;
    EXPECT_EQ(::write(stop, &one, sizeof one), ssize_t(sizeof one));
    exchanger.join();
    ::close(events);
    ::close(stop);
    EXPECT_EQ(QDir(other).entryList(QDir::Files).size(), kFiles);
}

// As root with a user's home (sudo -E), the folder to clear is the home owner's, as root makes it
// there: one of root's renamed into its name holds nothing of the user's output.
TEST_F(FolderClearingTest, AsRootAFolderThatIsNotTheUsersIsNotCleared)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root works in another user's folders";
    ASSERT_TRUE(SpecialFiles::giveAway(home()));
    const QString usersPictures = QDir::cleanPath(path("Pictures/"));
    ASSERT_TRUE(SpecialFiles::giveAway(usersPictures));
    const QString roots = writeFile("Pictures/LumenCrafter Pictures/root.conf", "root's");
    FolderClearing::clearDirectFiles(usersPictures + "/LumenCrafter Pictures");
    EXPECT_TRUE(QFileInfo::exists(roots));
    ASSERT_TRUE(SpecialFiles::giveAway(usersPictures + "/LumenCrafter Pictures"));
    FolderClearing::clearDirectFiles(usersPictures + "/LumenCrafter Pictures");
    EXPECT_FALSE(QFileInfo::exists(roots));
}
