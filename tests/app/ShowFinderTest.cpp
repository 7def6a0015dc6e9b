// Revealing the output folder: the folder SWhere names, created when missing except a custom one.
#include "JobTestSupport.h"

class ShowFinderTest : public JobTest {};

TEST_F(ShowFinderTest, OpensTheFolderTheDestinationNames)
{
    startJobs();
    const QString source = writePhoto("in/a.jpg", {40, 30});
    addRow(source);
    QDir().mkpath(path("chosen"));
    const QString beside = path("in") + "/LumenCrafter Pictures";

    // Each case sets SWhere, optionally a custom Where, whether the one row is selected, and the
    // folder that should open. For example, "Same as Original" opens "in/LumenCrafter Pictures"
    // beside the source only when a row is selected, and opens nothing without one. A custom
    // folder that is gone falls back to the output folder. An empty or unknown SWhere opens the
    // Desktop.
    const struct {
        const char *where;
        QString custom;
        bool selected;
        QString opened;   // empty: nothing opens
    } cases[] = {
        {"Default", {}, false, outputFolder()},
        {"same as original", {}, false, {}},
        {"Same as Original", {}, true, beside},
        {"Custom", path("chosen"), false, path("chosen")},
        {"Custom", path("deleted"), false, outputFolder()},
        {"", {}, false, desktopDir()},
        {"Elsewhere", {}, true, desktopDir()},
    };
    for (const auto &entry : cases) {
        // The output folder is removed before every case, so the isDir check below proves that
        // ShowFinder made the folder itself.
        QDir(outputFolder()).removeRecursively();
        jobs->openedUrls.clear();
        prefs().SetString("SWhere", entry.where);
        if (!entry.custom.isEmpty())
            prefs().SetString("Where", entry.custom);
        app->state().setShowsPreview(false);
        // Index 0 selects the single row and -1 clears the selection. The preview gate is closed
        // around the change and reopened before ShowFinder runs.
        list().setListIndex(entry.selected ? 0 : -1);
        app->state().setShowsPreview(true);

        app->ShowFinder();
        if (entry.opened.isEmpty()) {
            EXPECT_TRUE(jobs->openedUrls.isEmpty()) << entry.where;
            continue;
        }
        EXPECT_EQ(jobs->openedUrls, QList<QUrl>{QUrl::fromLocalFile(entry.opened)}) << entry.where;
        EXPECT_TRUE(QFileInfo(entry.opened).isDir()) << entry.where;
    }
    // The custom folder that was named but does not exist is never created; only the fallback
    // opens.
    EXPECT_FALSE(QFileInfo::exists(path("deleted")));
}
