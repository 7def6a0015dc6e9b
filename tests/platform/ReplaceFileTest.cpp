#include "WriteFixture.h"
#include "support/FileSizeLimit.h"

#include <QFileInfo>

class ReplaceFileTest : public WriteFixture {};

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

// Both kinds of temporary file give the same mode and owner: a new file 0666 less the umask, a
// replaced one the earlier file's permission bits without setuid, setgid or sticky; the owner is
// the writer, the group the folder's where the folder passes its group on (setgid).
TEST_F(ReplaceFileTest, ModesAndOwnersOfNewAndReplacedFiles)
{
    struct Case {
        mode_t umask;
        mode_t earlier; // 0: no earlier file
        mode_t expected;
    };
    const Case cases[] = {
        {022, 0, 0644}, {077, 0, 0600}, {022, 0600, 0600}, {022, 0444, 0444},
        {022, 04755, 0755}, {022, 02775, 0775}, {022, 01666, 0666}, {077, 06777, 0777},
    };
    const QString folder = path("shared/");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 0, 65534), 0);
    }
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 02775), 0);
    const gid_t group = statusOf(folder).st_gid;
    int n = 0;
    for (const Case &c : cases) {
        for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
            const QString file = folder + QString::number(n++) + ".jpg";
            if (c.earlier != 0) {
                writeFile("shared/" + QFileInfo(file).fileName(), "earlier");
                ASSERT_EQ(chmod(QFile::encodeName(file).constData(), c.earlier), 0);
            }
            const mode_t savedMask = umask(c.umask);
            ReplaceFile::Staged staged(folder, kind);
            staged.append("new", 3);
            staged.finish();
            const ReplaceFile::Result result = staged.commit(file);
            umask(savedMask);
            const struct stat status = statusOf(file);
            const auto label = testing::Message() << nameOf(kind) << " umask " << std::oct << c.umask << " earlier "
                                                  << c.earlier;
            EXPECT_EQ(result, ReplaceFile::Result::Written) << label;
            EXPECT_EQ(contents(file), "new") << label;
            EXPECT_EQ(status.st_mode & 07777, c.expected) << label;
            EXPECT_EQ(status.st_uid, geteuid()) << label;
            EXPECT_EQ(status.st_gid, group) << label;
        }
    }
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

// A file written before its name is known, of either kind: nothing shows at the name until it is
// committed (an unnamed file shows at no name at all); it is renamed into its own folder or
// copied into another, and a staged file that is dropped or could not be written leaves nothing
// behind and changes no earlier file.
TEST_F(ReplaceFileTest, StagedFileAppearsOnlyWhenCommittedAndLeavesNothingBehind)
{
    for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
        SCOPED_TRACE(nameOf(kind));
        const QString out = path(QStringLiteral("%1/out/").arg(nameOf(kind)));
        const QString elsewhere = path(QStringLiteral("%1/elsewhere/").arg(nameOf(kind)));
        const bool unnamed = kind == Kind::Unnamed && takesUnnamedFiles(out);
        const QString earlier = writeFile(nameOf(kind) + QStringLiteral("/out/b.png"), "earlier content");
        {
            ReplaceFile::Staged staged(out, kind);
            ASSERT_TRUE(staged.good());
            EXPECT_TRUE(staged.append("pic", 3) && staged.append("ture", 4));
            EXPECT_TRUE(staged.finish());
            EXPECT_EQ(staged.contents(), "picture");
            EXPECT_EQ(entries(out).size(), unnamed ? 1 : 2); // b.png, and a named temporary file
            EXPECT_EQ(staged.commit(out + "a.png"), ReplaceFile::Result::Written);
        }
        EXPECT_EQ(contents(out + "a.png"), "picture");
        {
            ReplaceFile::Staged staged(out, kind);
            staged.append("moved", 5);
            staged.finish();
            EXPECT_EQ(staged.commit(path("none") + "/missing/c.png"), ReplaceFile::Result::NotOpened);
        }
        {
            ReplaceFile::Staged staged(out, kind);
            staged.append("moved", 5);
            staged.finish();
            EXPECT_EQ(staged.commit(elsewhere + "c.png"), ReplaceFile::Result::Written);
        }
        EXPECT_EQ(contents(elsewhere + "c.png"), "moved");
        {
            ReplaceFile::Staged dropped(out, kind);
            dropped.append("never", 5);
            dropped.finish();
        }
        {
            ReplaceFile::Staged full(out, kind);
            {
                FileSizeLimit limit(1024);
                EXPECT_FALSE(full.append(QByteArray(4096, 'x').constData(), 4096));
            }
            EXPECT_FALSE(full.finish());
            EXPECT_EQ(full.commit(earlier), ReplaceFile::Result::NotWritten);
        }
        EXPECT_EQ(contents(earlier), "earlier content");
        EXPECT_EQ(entries(out), (QStringList{"a.png", "b.png"}));
        EXPECT_EQ(entries(elsewhere), QStringList{"c.png"});
        EXPECT_FALSE(ReplaceFile::Staged(path("none"), kind).good());
    }
}

// A folder swapped for a link while a file is staged in it (a user's own folder, as root writes
// there): the file takes its name in the folder it was made in, and nothing appears where the
// link leads.
TEST_F(ReplaceFileTest, AFolderSwappedForALinkMeanwhileDoesNotLeadTheFileElsewhere)
{
    for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
        SCOPED_TRACE(nameOf(kind));
        const QString folder = path(QStringLiteral("%1/prefs").arg(nameOf(kind)));
        const QString moved = path(QStringLiteral("%1/prefs-moved").arg(nameOf(kind)));
        const QString elsewhere = path(QStringLiteral("%1/elsewhere").arg(nameOf(kind)));
        writeFile(nameOf(kind) + QStringLiteral("/prefs/settings.plist"), "earlier");
        ASSERT_TRUE(QDir().mkpath(elsewhere));

        ReplaceFile::Staged staged(folder, kind);
        ASSERT_TRUE(staged.good());
        staged.append("new", 3);
        ASSERT_TRUE(staged.finish());
        ASSERT_TRUE(QDir().rename(folder, moved));
        ASSERT_TRUE(QFile::link(elsewhere, folder));

        EXPECT_EQ(staged.commit(folder + "/settings.plist"), ReplaceFile::Result::Written);
        EXPECT_EQ(contents(moved + "/settings.plist"), "new");
        EXPECT_TRUE(entries(elsewhere).isEmpty()) << qPrintable(entries(elsewhere).join(' '));
    }
}
