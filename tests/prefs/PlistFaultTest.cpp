// Saving the preferences when the disk is full or the program is killed in the middle of a save.
#include "PrefsTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"
#include "prefs/plist.h"

#include <QRandomGenerator>

#include <csignal>
#include <sys/wait.h>

class PlistFault : public TempHome {
protected:
    QString prefsFile() const { return configDir() + "/lumencrafter2.plist"; }
    // A store of about 3 KB, as the program's own file is, holding `value` in every entry.
    static void fill(plist &prefs, const QString &value)
    {
        for (int i = 0; i < 60; ++i)
            prefs.root().SetString(QStringLiteral("Key%1").arg(i), value);
    }
    // Every entry holds the same value: the file is one whole save, not a mix or a piece.
    static bool isWholeSave(const QString &file)
    {
        plist prefs(file);
        const QString first = prefs.root().GetString(QStringLiteral("Key0"), QString());
        if (prefs.error() || first.isEmpty())
            return false;
        for (int i = 1; i < 60; ++i) {
            if (prefs.root().GetString(QStringLiteral("Key%1").arg(i), QString()) != first)
                return false;
        }
        return true;
    }
};

// A full disk used to leave a 0-byte preferences file while the save reported success: every
// setting and preset was gone at the next start.
TEST_F(PlistFault, FullDiskKeepsTheEarlierFileAndRecordsIt)
{
    {
        plist prefs(prefsFile());
        fill(prefs, QStringLiteral("before"));
        prefs.Save();
        ASSERT_FALSE(prefs.error());
    }
    const QByteArray before = readBytes(prefsFile());
    ASSERT_GT(before.size(), 2000);
    plist prefs(prefsFile());
    fill(prefs, QStringLiteral("after"));
    {
        FileSizeLimit full(512);
        prefs.Save();
    }
    EXPECT_TRUE(prefs.error());
    EXPECT_EQ(prefs.errorMessage(), "Could not save file");
    EXPECT_EQ(readBytes(prefsFile()), before);
}

// kill -9 at any moment of a stream of saves leaves the file of one whole save.
TEST_F(PlistFault, KillDuringSavesLeavesAWholeFile)
{
    {
        plist prefs(prefsFile());
        fill(prefs, QStringLiteral("0"));
        prefs.Save();
    }
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plist prefs(prefsFile());
            for (int i = 1;; ++i) {
                fill(prefs, QString::number(i).repeated(1 + i % 7));
                prefs.Save();
            }
        }
        usleep(useconds_t(QRandomGenerator::global()->bounded(500, 20000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(isWholeSave(prefsFile())) << "round " << round;
    }
}
