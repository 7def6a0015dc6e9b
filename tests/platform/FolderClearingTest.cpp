#include "platform/FolderClearing.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class FolderClearingTest : public TempHome {};

TEST_F(FolderClearingTest, ClearsOnlyPlainFilesDirectlyInside)
{
    writeFile("out/a.jpg", "a");
    writeFile("out/.hidden.jpg", "h");
    writeFile("out/sub/kept.jpg", "k");
    const QString elsewhere = writeFile("elsewhere/target.jpg", "t");
    QFile::link(elsewhere, path("out/link.jpg"));
    FolderClearing::clearDirectFiles(path("out"));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"link.jpg", "sub"}));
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
