#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

class ReplaceFileTest : public TempHome {
protected:
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Entries of a folder, hidden ones included: a leftover temporary file shows here.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// A full disk: the buffered bytes never reach the disk; the earlier file must stay whole and the
// failure must be reported, for small files as for large ones.
TEST_F(ReplaceFileTest, FullDiskLeavesTheEarlierFileAndReportsFailure)
{
    const QString file = writeFile("out/prefs.plist", "earlier content");
    for (const int size : {3000, 12 * 1024, 200 * 1024}) {
        {
            FileSizeLimit full(1024);
            EXPECT_EQ(ReplaceFile::write(file, QByteArray(size, 'x')), ReplaceFile::Result::NotWritten) << size;
        }
        EXPECT_EQ(contents(file), "earlier content") << size;
        EXPECT_EQ(entries(path("out")), QStringList{"prefs.plist"}) << size;
    }
    EXPECT_EQ(ReplaceFile::write(file, "new"), ReplaceFile::Result::Written);
    EXPECT_EQ(contents(file), "new");
}

// A link planted at the name is replaced by the file; its target is never written.
TEST_F(ReplaceFileTest, LinkAtTheNameIsReplacedNotWrittenThrough)
{
    const QString precious = writeFile("private/notes.txt", "keep me");
    const QString name = path("shared/photo.jpg");
    ASSERT_TRUE(QFile::link(precious, name));
    ASSERT_EQ(ReplaceFile::write(name, "picture"), ReplaceFile::Result::Written);
    EXPECT_EQ(contents(precious), "keep me");
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    EXPECT_EQ(contents(name), "picture");
}

TEST_F(ReplaceFileTest, ModesOfNewAndReplacedFiles)
{
    const mode_t savedMask = umask(022);
    const QString replaced = writeFile("out/a.jpg", "a");
    ASSERT_EQ(chmod(QFile::encodeName(replaced).constData(), 0600), 0);
    const QString fresh = path("out/b.jpg");
    EXPECT_EQ(ReplaceFile::write(replaced, "new a"), ReplaceFile::Result::Written);
    EXPECT_EQ(ReplaceFile::write(fresh, "b"), ReplaceFile::Result::Written);
    umask(savedMask);
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(replaced).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(ReplaceFileTest, FailuresLeaveNothingBehind)
{
    // No folder, a folder at the name, a name beginning with ":" (a plain file here).
    EXPECT_EQ(ReplaceFile::write(path("none") + "/missing/x", "x"), ReplaceFile::Result::NotOpened);
    QDir().mkpath(path("out/taken"));
    EXPECT_EQ(ReplaceFile::write(path("out/taken"), "x"), ReplaceFile::Result::NotWritten);
    EXPECT_EQ(ReplaceFile::write(path("out") + "/:x.jpg", "colon"), ReplaceFile::Result::Written);
    EXPECT_EQ(entries(path("out")), (QStringList{":x.jpg", "taken"}));
}

// A file written before its name is known: nothing shows at any name until it is committed; it
// is renamed into its own folder or copied into another, and a staged file that is dropped or
// could not be written leaves nothing behind and changes no earlier file.
TEST_F(ReplaceFileTest, StagedFileAppearsOnlyWhenCommittedAndLeavesNothingBehind)
{
    const QString earlier = writeFile("out/b.png", "earlier content");
    {
        ReplaceFile::Staged staged(path("out"));
        ASSERT_TRUE(staged.good());
        EXPECT_TRUE(staged.append("pic", 3) && staged.append("ture", 4));
        EXPECT_TRUE(staged.finish());
        EXPECT_EQ(staged.contents(), "picture");
        EXPECT_EQ(entries(path("out")).size(), 2); // b.png and the hidden temporary file
        EXPECT_EQ(staged.commit(path("out/a.png")), ReplaceFile::Result::Written);
    }
    EXPECT_EQ(contents(path("out/a.png")), "picture");
    {
        ReplaceFile::Staged staged(path("out"));
        staged.append("moved", 5);
        staged.finish();
        EXPECT_EQ(staged.commit(path("none") + "/missing/c.png"), ReplaceFile::Result::NotOpened);
    }
    {
        ReplaceFile::Staged staged(path("out"));
        staged.append("moved", 5);
        staged.finish();
        EXPECT_EQ(staged.commit(path("elsewhere/c.png")), ReplaceFile::Result::Written);
    }
    EXPECT_EQ(contents(path("elsewhere/c.png")), "moved");
    {
        ReplaceFile::Staged dropped(path("out"));
        dropped.append("never", 5);
        dropped.finish();
    }
    {
        ReplaceFile::Staged full(path("out"));
        {
            FileSizeLimit limit(1024);
            EXPECT_FALSE(full.append(QByteArray(4096, 'x').constData(), 4096));
        }
        EXPECT_FALSE(full.finish());
        EXPECT_EQ(full.commit(earlier), ReplaceFile::Result::NotWritten);
    }
    EXPECT_EQ(contents(earlier), "earlier content");
    EXPECT_EQ(entries(path("out")), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(entries(path("elsewhere")), QStringList{"c.png"});
    EXPECT_FALSE(ReplaceFile::Staged(path("none")).good());
}
