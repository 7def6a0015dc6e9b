// Adding pictures: addFile, folder scans, the Add command and the files on the command line.
#include "support/AppFixture.h"

#include "jobs/ScanFolder.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"

#include <QAction>
#include <QDir>

class AddFilesTest : public AppFixture {
protected:
    // Each helper reads the main window afresh on every call, so a test sees the list and counter
    // as they stand after the latest event loop run.
    ListBox &list() { return *app->mainWindow().ListBoxFiles; }
    QString counter() { return app->mainWindow().StaticTextItems->text(); }
    // Collects column 0 of every row in list order, so a comparison checks order as well as
    // content.
    QStringList names()
    {
        QStringList result;
        for (int r = 0; r < list().ListCount(); ++r)
            result << list().Cell(r, 0);
        return result;
    }
    // A null scan counts as unfinished, so runUntil keeps waiting rather than dereferencing
    // nothing.
    bool scanDone(const std::shared_ptr<ScanFolder> &scan) { return scan && scan->finished(); }
};

// With no rows the selection stays at -1; after two files it lands on index 1, the last row (count
// 2 minus 1).
TEST_F(AddFilesTest, AddFileWithoutAnItemSelectsTheLastRowOnlyWhenThereIsOne)
{
    startApp();
    app->addFile(QString());
    EXPECT_EQ(list().ListIndex(), -1);
    app->addFile(writePicture("a.png"));
    app->addFile(writePicture("b.png"));
    app->addFile(QString());
    EXPECT_EQ(list().ListIndex(), 1);
}

// readme.txt is skipped and Inner/deep.png is not listed, so only the folder's own pictures count;
// b.png is written before a.png, yet the list comes out sorted by name.
TEST_F(AddFilesTest, AFolderScanAddsOnlyItsOwnPicturesInNameOrder)
{
    startApp();
    writePicture("Shots/b.png");
    writePicture("Shots/a.png");
    writePicture("Shots/c.jpg", {8, 8}, "JPEG");
    writeFile("Shots/readme.txt", "text");
    writePicture("Shots/Inner/deep.png");
    app->addFile(home() + "/Shots");
    EXPECT_EQ(list().ListCount(), 0); // the pictures arrive while the scan runs
    const std::shared_ptr<ScanFolder> scan = app->state().latestScan();
    ASSERT_TRUE(scan);
    EXPECT_EQ(app->state().scannedFolder(), home() + "/Shots");
    ASSERT_TRUE(runUntil([&] { return scanDone(scan); }));
    EXPECT_EQ(names(), QStringList({"a.png", "b.png", "c.jpg"}));
    EXPECT_EQ(counter(), "3 items");
    EXPECT_TRUE(app->mainWindow().ToolbarItemConvert->isEnabled());
}

TEST_F(AddFilesTest, TheCounterShowsTheScanAndOneItemReadsOneItems)
{
    startApp();
    writePicture("One/only.png");
    writeFile("One/x.txt", "x");
    app->addFile(home() + "/One");
    const std::shared_ptr<ScanFolder> scan = app->state().latestScan();
    QStringList seen;
    // The counter is sampled between event loop turns, so the test records every distinct text it
    // passes through rather than only the final one.
    ASSERT_TRUE(runUntil([&] {
        if (!seen.contains(counter()))
            seen << counter();
        return scanDone(scan);
    }));
    // The total is 2 because x.txt counts towards the scan's progress even though it is not added;
    // which step shows depends on when sampling happens.
    EXPECT_TRUE(seen.contains("scanning One : 1 of 2") || seen.contains("scanning One : 2 of 2"));
    EXPECT_EQ(counter(), "1 items");
}

TEST_F(AddFilesTest, AnEmptyFolderEndsWithTheRowCount)
{
    startApp();
    app->addFile(writePicture("a.png"));
    QDir().mkpath(home() + "/Empty");
    app->addFile(home() + "/Empty");
    const std::shared_ptr<ScanFolder> scan = app->state().latestScan();
    ASSERT_TRUE(runUntil([&] { return scanDone(scan); }));
    // The earlier single file keeps its row, so the empty scan's final counter reports 1, not 0.
    EXPECT_EQ(counter(), "1 items");
}

TEST_F(AddFilesTest, TwoScansAtOnceBothFinish)
{
    startApp();
    for (int i = 0; i < 20; ++i) {
        // Zero-padded numbers make name order match numeric order, so f00 and s00 are the first of
        // each scan.
        writePicture(QString("First/f%1.png").arg(i, 2, 10, QChar('0')));
        writePicture(QString("Second/s%1.png").arg(i, 2, 10, QChar('0')));
    }
    app->addFile(home() + "/First");
    const std::shared_ptr<ScanFolder> first = app->state().latestScan();
    app->addFile(home() + "/Second");
    const std::shared_ptr<ScanFolder> second = app->state().latestScan();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->folder(), home() + "/First");
    EXPECT_EQ(second->folder(), home() + "/Second");
    ASSERT_TRUE(runUntil([&] { return scanDone(first) && scanDone(second); }));
    EXPECT_EQ(list().ListCount(), 40);
    EXPECT_EQ(counter(), "40 items");
    // The scans took turns: their rows interleave.
    EXPECT_EQ(names().mid(0, 2), QStringList({"f00.png", "s00.png"}));
}

TEST_F(AddFilesTest, TheAddCommandAddsTheChosenFilesAndScansTheChosenFolders)
{
    startApp();
    const QString a = writePicture("a.png");
    writePicture("Folder/x.png");
    const QString b = writePicture("b.png");
    desktop->chosenItems = {a, home() + "/Folder", b, writeFile("c.txt", "c")};
    // Only the action's return value of false is checked; the rows arrive afterwards.
    EXPECT_FALSE(app->FileAddFilesandFolders_Action());
    ASSERT_TRUE(runUntil([&] { return list().ListCount() == 3 && scanDone(app->state().latestScan()); }));
    QStringList added = names();
    EXPECT_EQ(added.first(), "a.png");
    // Only a.png's position is fixed; b.png and the scanned x.png may arrive in either order, so
    // the rest is compared sorted. c.txt must not appear.
    added.sort();
    EXPECT_EQ(added, QStringList({"a.png", "b.png", "x.png"}));
}

TEST_F(AddFilesTest, ACancelledAddCommandStillUpdatesTheInterface)
{
    startApp();
    // Enabling Convert first makes its later disabling observable even though no file is added.
    app->mainWindow().ToolbarItemConvert->setEnabled(true);
    desktop->chosenItems = {};
    app->FileAddFilesandFolders_Action();
    ASSERT_TRUE(runUntil([&] { return !app->mainWindow().ToolbarItemConvert->isEnabled(); }));
    EXPECT_EQ(list().ListCount(), 0);
}

TEST_F(AddFilesTest, FilesAndFoldersOnTheCommandLineAreListed)
{
    const QString a = writePicture("cl/a.png");
    const QString b = writePicture("cl/b.png");
    writePicture("cl/Folder/c.png");
    writePicture("cl/Folder/d.png");
    startApp({a, b, home() + "/cl/Folder", home() + "/cl/missing.png"});
    ASSERT_TRUE(runUntil([&] { return scanDone(app->state().latestScan()); }));
    EXPECT_EQ(names(), QStringList({"a.png", "b.png", "c.png", "d.png"}));
    // Column 1 holds the full path that was passed in, while column 0 holds only the name;
    // missing.png produces no row.
    EXPECT_EQ(list().Cell(0, 1), a);
}
