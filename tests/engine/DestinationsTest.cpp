/*
 * Checks how destinationFolder and whereFolder turn an action word and a where word into an output
 * folder, inside the TempHome fixture's temporary home. The helper builds options from plain
 * words, so the same parsing of action and where names is tested along with the folder choice. One
 * test walks each where choice and its fallbacks. Another checks which choices create their folder
 * on disk. The last covers an unknown where word and an action that has no folder at all.
 */
#include "engine/Destinations.h"
#include "EngineTestSupport.h"
#include "platform/SpecialFolders.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Engine;

class DestinationsTest : public TempHome {
protected:
    // Parses the words with actionOf and whereOf, as text from a settings file would be; wherePath
    // only matters for Custom.
    DestinationOptions destination(const char *action, const char *where, const QString &wherePath = {})
    {
        DestinationOptions d;
        d.action = actionOf(QString::fromLatin1(action));
        d.where = whereOf(QString::fromLatin1(where));
        d.wherePath = wherePath;
        return d;
    }
};

TEST_F(DestinationsTest, EveryWhereChoice)
{
    const QString source = TestPictures::writeFile(path("trip/day 1/a.jpg"), "x");
    const QString custom = path("chosen");
    QDir().mkpath(custom);
    const QString notAFolder = TestPictures::writeFile(path("file-not-folder"), "x");
    const QString defaultFolder = picturesDir() + "/LumenCrafter Pictures";
    // Lower-case and mixed-case words give the same results, so the word match ignores case. A
    // Custom path that is missing, is a file or is empty falls back to the default folder. Mail
    // always uses the mail folder under configDir, whatever the where word.
    const struct {
        DestinationOptions options;
        QString expected;
    } cases[] = {
        {destination("ConvertFiles", "Default"), defaultFolder},
        {destination("convertfiles", "same as original"), path("trip/day 1/LumenCrafter Pictures")},
        {destination("ConvertFiles", "Custom", custom), custom},
        {destination("ConvertFiles", "Custom", path("deleted")), defaultFolder},   // gone: the default folder
        {destination("ConvertFiles", "Custom", notAFolder), defaultFolder},         // a file is no folder
        {destination("ConvertFiles", "Custom", QString()), defaultFolder},
        {destination("MailFiles", "Custom", custom), configDir() + "/LumenCrafterMail"},
        {destination("MailFiles", "Same as Original"), configDir() + "/LumenCrafterMail"},
    };
    for (const auto &c : cases) {
        // Starts each case without the default folder, which the Default case creates on disk.
        QDir(defaultFolder).removeRecursively();
        // The where value is printed as a number on failure, to show which case failed.
        EXPECT_EQ(destinationFolder(c.options, source), c.expected) << int(c.options.where);
    }
}

TEST_F(DestinationsTest, FoldersAreCreatedExceptCustomAndMail)
{
    const QString source = TestPictures::writeFile(path("trip/a.jpg"), "x");
    destinationFolder(destination("ConvertFiles", "Default"), source);
    destinationFolder(destination("ConvertFiles", "Same as Original"), source);
    destinationFolder(destination("MailFiles", "Default"), source);
    EXPECT_TRUE(QFileInfo(picturesDir() + "/LumenCrafter Pictures").isDir());
    EXPECT_TRUE(QFileInfo(path("trip/LumenCrafter Pictures")).isDir());
    EXPECT_FALSE(QFileInfo(configDir() + "/LumenCrafterMail").exists());
    // This only shows that the Custom folder is absent before the call below, so that its later
    // absence proves the call did not create it.
    EXPECT_FALSE(QFileInfo(path("never")).exists());
    destinationFolder(destination("ConvertFiles", "Custom", path("never")), source);
    EXPECT_FALSE(QFileInfo(path("never")).exists());
}

TEST_F(DestinationsTest, UnknownWhereSavesToTheDesktop)
{
    // An edited file's unknown word: the Desktop folder (created when missing), as Reveal opens.
    DestinationOptions options = destination("ConvertFiles", "Elsewhere");
    options.previousFolder = path("before");
    // previousFolder is set but is not used: an unknown where word still gives the Desktop.
    EXPECT_EQ(destinationFolder(options, path("a.jpg")), SpecialFolders::Desktop());
    EXPECT_TRUE(QFileInfo(SpecialFolders::Desktop()).isDir());
    EXPECT_EQ(whereFolder(QString(), QString(), path("a.jpg")), SpecialFolders::Desktop());
    // ShowPreview has no destination, so it gets an empty path rather than a folder.
    EXPECT_EQ(destinationFolder(destination("ShowPreview", "Default"), path("a.jpg")), QString());
}
