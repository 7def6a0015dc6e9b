// The menu commands of the application object.
#include "support/AppFixture.h"

#include "jobs/ExportFile.h"
#include "engine/Destinations.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

#include <ostream>

// Prints QString values as quoted text in gtest messages here as well.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

class MenuCommandsTest : public AppFixture {
protected:
    ListBox &list() { return *app->mainWindow().ListBoxFiles; }
    WindowOptions &options() { return app->optionsWindow(); }
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i)
            app->addFile(writePicture(QString("in/p%1.png").arg(i)));
    }
    // True when no job exists yet or when the latest one has finished.
    bool jobsDone()
    {
        const auto job = app->state().latestJob();
        return !job || job->finished();
    }
    // A preview (or any job) was started since `before`.
    bool jobStartedSince(const std::shared_ptr<ExportFile> &before) { return app->state().latestJob() != before; }
};

TEST_F(MenuCommandsTest, RotateLeftAndRightStepThePopupBothWays)
{
    startApp();
    addRows(1);
    list().setListIndex(0);
    PopupMenu &rotate = *options().PopupMenuRotate;
    const struct {
        int from, left, right;
    } steps[] = {{0, 1, 2}, {1, 3, 0}, {2, 0, 3}, {3, 2, 1}};
    const char *cell[] = {"-", "Left", "Right", "Flip"};
    for (const auto &step : steps) {
        rotate.setListIndex(step.from);
        app->ImageRotateLeft_Action();
        EXPECT_EQ(rotate.ListIndex(), step.left) << "left from " << step.from;
        // Column 2 of the selected row follows the popup, showing the name of the new index.
        EXPECT_EQ(list().Cell(0, 2), cell[step.left]);
        rotate.setListIndex(step.from);
        app->ImageRotateRight_Action();
        EXPECT_EQ(rotate.ListIndex(), step.right) << "right from " << step.from;
        EXPECT_EQ(list().Cell(0, 2), cell[step.right]);
    }
    // Four turns either way come back; left then right returns.
    for (int start = 0; start < 4; ++start) {
        rotate.setListIndex(start);
        for (int i = 0; i < 4; ++i)
            app->ImageRotateLeft_Action();
        EXPECT_EQ(rotate.ListIndex(), start);
        app->ImageRotateLeft_Action();
        app->ImageRotateRight_Action();
        EXPECT_EQ(rotate.ListIndex(), start);
    }
}

TEST_F(MenuCommandsTest, BrightnessAndContrastStepByFiveWithinTheLimits)
{
    startApp();
    addRows(1);
    list().setListIndex(0);
    // Earlier jobs are allowed to finish so that each case's latestJob comparison sees only its
    // own preview.
    ASSERT_TRUE(runUntil([&] { return jobsDone(); }));
    using Command = bool (App::*)();
    const struct {
        Command command;
        int column;
        QString before, after;
    } cases[] = {
        {&App::BrightnessIncrease_Action, 3, "45", "50"},
        {&App::BrightnessIncrease_Action, 3, "46", "46"},
        {&App::BrightnessIncrease_Action, 3, "50", "50"},
        {&App::BrightnessIncrease_Action, 3, "-50", "-45"},
        {&App::BrightnessIncrease_Action, 3, "abc", "5"},
        {&App::BrightnessReduce_Action, 3, "-45", "-50"},
        {&App::BrightnessReduce_Action, 3, "-46", "-46"},
        {&App::BrightnessReduce_Action, 3, "0", "-5"},
        {&App::ContrastIncrease_Action, 4, "45", "50"},
        {&App::ContrastIncrease_Action, 4, "46", "46"},
        {&App::ContrastReduce_Action, 4, "-45", "-50"},
        {&App::ContrastReduce_Action, 4, "-46", "-46"},
    };
    for (const auto &c : cases) {
        const int other = c.column == 3 ? 4 : 3;
        list().setCell(0, c.column, c.before);
        // The other column is set to 7 to show that each command changes only its own column.
        list().setCell(0, other, "7");
        const auto before = app->state().latestJob();
        (app.get()->*c.command)();
        EXPECT_EQ(list().Cell(0, c.column), c.after) << "column " << c.column << " from " << c.before.toStdString();
        EXPECT_EQ(list().Cell(0, other), "7");
        // A preview is started even when the value did not move, as with 46 or 50.
        EXPECT_TRUE(jobStartedSince(before)) << "a preview is requested, changed or not";
        EXPECT_EQ(app->state().action(), "ShowPreview");
    }
}

TEST_F(MenuCommandsTest, ResetImageBringsTheSelectedRowBack)
{
    startApp();
    addRows(1);
    list().setListIndex(0);
    options().PopupMenuRotate->setListIndex(3);
    options().SliderBrightness->setValue(20);
    options().SliderContrast->setValue(-15);
    // The popup writes into the selected row, so Flip shows in its cell before the reset.
    ASSERT_EQ(list().Cell(0, 2), "Flip");
    const auto before = app->state().latestJob();
    app->ImageReset_Action();
    EXPECT_EQ(list().Cell(0, 2), "-");
    EXPECT_EQ(list().Cell(0, 3), "0");
    EXPECT_EQ(list().Cell(0, 4), "0");
    EXPECT_TRUE(app->state().showsPreview());
    EXPECT_TRUE(jobStartedSince(before));
}

TEST_F(MenuCommandsTest, SelectAllSelectsEveryRowAndRequestsNoPreview)
{
    startApp();
    // Select All on an empty list still ends with the preview shown.
    app->EditSelectAll_Action(); // empty list
    EXPECT_TRUE(app->state().showsPreview());

    addRows(3);
    ASSERT_TRUE(runUntil([&] { return jobsDone(); }));
    const auto before = app->state().latestJob();
    app->EditSelectAll_Action();
    ASSERT_TRUE(runUntil([&] { return app->state().showsPreview(); }));
    EXPECT_EQ(list().selectedRows(), (QList<int>{0, 1, 2}));
    // Selecting every row starts no new job.
    EXPECT_EQ(app->state().latestJob(), before);

    // Rows a scan adds while Select All runs are selected too.
    list().setListIndex(-1);
    app->EditSelectAll_Action();
    // Rows added after Select All starts are still selected, so all five rows end up selected.
    addRows(2);
    ASSERT_TRUE(runUntil([&] { return app->state().showsPreview(); }));
    EXPECT_EQ(list().selectedRows(), (QList<int>{0, 1, 2, 3, 4}));
}

TEST_F(MenuCommandsTest, ClearListRemovesEveryRow)
{
    startApp();
    addRows(3);
    list().setListIndex(1);
    // Every row goes, not only the selected row 1.
    app->FileClearList_Action();
    EXPECT_EQ(list().ListCount(), 0);
}

TEST_F(MenuCommandsTest, QuitSavesThePreferencesFile)
{
    startApp();
    app->prefs->root().SetString("CPrefix", "holiday-");
    app->FileQuit_Action();
    EXPECT_EQ(quitStatus, 0);
    QFile file(App::PreferencesFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The value set just before Quit is found in the saved file, so Quit saves the preferences.
    EXPECT_TRUE(file.readAll().contains("holiday-"));
}

TEST_F(MenuCommandsTest, ResetAsksAndOnlyTheResetButtonDeletesTheFileAtQuit)
{
    startApp();
    // Answer 0 leaves the program running, the Reset key unset and the file in place; answer 1
    // quits with status 0 and deletes the file.
    desktop->answer = 0; // "Cancel", the default
    app->HelpResetlumenCrafter_Action();
    ASSERT_EQ(desktop->asked, QStringList{"Are you sure you want to delete your settings and presets?"});
    EXPECT_FALSE(quitStatus.has_value());
    EXPECT_FALSE(app->prefs->root().GetBoolean("Reset", false));
    EXPECT_TRUE(QFile::exists(App::PreferencesFile()));

    desktop->answer = 1; // "Reset LumenCrafter"
    app->HelpResetlumenCrafter_Action();
    EXPECT_EQ(quitStatus, 0);
    EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
}

TEST_F(MenuCommandsTest, ResetDeletesTheFileWhateverTypeTheKeyHolds)
{
    for (const char *tag : {"string", "integer", "dict", "array"}) {
        SCOPED_TRACE(tag);
        startApp();
        plistDict &root = app->prefs->root();
        root.Remove("Reset");
        // Reset is stored as each non-boolean type and saved, so Reset must delete the file
        // whatever type the key holds.
        if (QLatin1String(tag) == QLatin1String("string"))
            root.SetString("Reset", "yes");
        else if (QLatin1String(tag) == QLatin1String("integer"))
            root.SetInteger("Reset", 1);
        else if (QLatin1String(tag) == QLatin1String("dict"))
            root.AddChild("Reset");
        else
            root.AddArray("Reset");
        app->prefs->Save();
        ASSERT_EQ(root.GetType("Reset"), tag);
        desktop->answer = 1; // "Reset LumenCrafter"
        app->HelpResetlumenCrafter_Action();
        EXPECT_EQ(quitStatus, 0);
        EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
    }
}

// Dotfiles kept in a repository: Reset deletes the file the link leads to and keeps the link, so
// the next start saves its defaults into the user's copy instead of beside it.
TEST_F(MenuCommandsTest, ResetOfALinkedFileDeletesTheLinkedFileAndKeepsTheLink)
{
    // writeFile creates the dotfiles folder and gives the absolute path; the file itself is
    // removed so that only the start save can create it.
    const QString kept = writeFile("dotfiles/lumencrafter2.plist", QByteArray());
    QFile::remove(kept);
    QDir().mkpath(configDir());
    // The relative target resolves from the link's folder, so it reaches the kept path only when
    // the config folder sits one level below the home.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/lumencrafter2.plist"), App::PreferencesFile()));
    startApp();
    ASSERT_TRUE(QFile::exists(kept)) << "the start save goes through the link";
    desktop->answer = 1; // "Reset LumenCrafter"
    app->HelpResetlumenCrafter_Action();
    EXPECT_EQ(quitStatus, 0);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_TRUE(QFileInfo(App::PreferencesFile()).isSymLink());

    // A second start makes the file again through the same link.
    startApp();
    EXPECT_TRUE(QFileInfo(App::PreferencesFile()).isSymLink());
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(MenuCommandsTest, ZoomSwitchesBetweenTheSmallSizeAndTheLargeFrame)
{
    startApp();
    WindowMain &main = app->mainWindow();
    // The bounds are the name, left, top, width and height: 500×540 at 30,120.
    main.setBounds({QString(), 30, 120, 500, 540});
    app->WindowZoom_Action();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The chrome is the part of the window's height outside its central widget, taken off the
    // large height.
    const int chrome = main.height() - main.centralWidget()->height();
    WindowRecord large = main.bounds();
    EXPECT_EQ(large.width, 800);
    // For a screen 1080 high with 30 of chrome, the large height is 950, placed at top 100 so the
    // frame ends at the screen's bottom; results are clamped to 540…1024.
    EXPECT_EQ(large.height, std::clamp(screenHeight - 100 - chrome, 540, 1024));
    EXPECT_EQ(large.left, 0);
    ASSERT_GE(screenHeight - 100 - chrome, 540) << "a test screen tall enough for the large frame";
    {
        EXPECT_EQ(large.top, 100);
        EXPECT_EQ(main.geometry().bottom() + 1, screenHeight); // down to the screen's bottom
    }

    // Zooming back keeps the large frame's position and restores 500×540.
    app->WindowZoom_Action();
    const WindowRecord small = main.bounds();
    EXPECT_EQ(small.width, 500);
    EXPECT_EQ(small.height, 540);
    EXPECT_EQ(small.left, large.left);
    EXPECT_EQ(small.top, large.top);

    // A frame that is not the large one goes to the small size in place, at 40,110.
    main.setBounds({QString(), 40, 110, 600, 540}); // made wider by the user
    app->WindowZoom_Action();
    const WindowRecord back = main.bounds();
    EXPECT_EQ(back.width, 500);
    EXPECT_EQ(back.height, 540);
    EXPECT_EQ(back.left, 40);
    EXPECT_EQ(back.top, 110);
}

TEST_F(MenuCommandsTest, ClipboardWithoutAPreviewShowsTheMessage)
{
    startApp();
    // With no preview made yet, the command only shows this message.
    app->FileCoverttoClipboard_Action();
    EXPECT_EQ(desktop->messages, QStringList{"No picture is available!"});
}

TEST_F(MenuCommandsTest, BatchConvertAndSendStartAJobAndHideTheOptions)
{
    startApp();
    addRows(1);
    const QString staging = Engine::mailStagingFolder();
    QDir().mkpath(staging);
    const QString stale = staging + "/earlier.jpg";
    // A stale file placed in the staging folder must be gone after Send.
    QFile(stale).open(QIODevice::WriteOnly);
    using Command = bool (App::*)();
    const struct {
        Command command;
        const char *word;
    } cases[] = {{&App::FileSend_Action, "MailFiles"}, {&App::FileConvert_Action, "ConvertFiles"}};
    for (const auto &c : cases) {
        options().show();
        // Each command waits for the previous job, so latestJob is the one this command started.
        ASSERT_TRUE(runUntil([&] { return jobsDone(); }));
        (app.get()->*c.command)();
        // Even a single row goes through a job named by the command.
        EXPECT_EQ(app->state().latestJob()->WhatAction, c.word); // a job even for a single row
        EXPECT_FALSE(options().isVisible());
        ASSERT_TRUE(runUntil([&] { return jobsDone(); }));
    }
    EXPECT_FALSE(QFile::exists(stale)); // Send emptied the staging folder first
}

TEST_F(MenuCommandsTest, OptionsTogglesAndDefaultSettingsChoosesDefault)
{
    startApp();
    const bool visible = options().isVisible();
    app->WindowOptionsMenu_Action();
    EXPECT_EQ(options().isVisible(), !visible);
    app->WindowOptionsMenu_Action();
    EXPECT_EQ(options().isVisible(), visible);

    PopupMenu &presets = *app->mainWindow().PopupMenuPresets;
    // Choosing the last preset first shows that Default Settings moves the popup to index 0.
    presets.setListIndex(presets.count() - 1);
    app->PresetsDefaultSettings_Action();
    EXPECT_EQ(presets.ListIndex(), 0);
}

TEST_F(MenuCommandsTest, HelpLinksAndRevealGoThroughTheDesktop)
{
    startApp();
    app->HelpKorvidontheWeb_Action();
    app->HelpSendusanemail_Action();
    app->prefs->root().SetString("SWhere", "Default");
    app->FileRevealinFinder_Action();
    // The URLs are recorded in call order: the web page, the mailto link, and then the Default
    // destination folder.
    ASSERT_EQ(desktop->openedUrls.size(), 3);
    EXPECT_TRUE(desktop->openedUrls[0].scheme().startsWith("http"));
    EXPECT_EQ(desktop->openedUrls[1].scheme(), "mailto");
    EXPECT_EQ(desktop->openedUrls[2], QUrl::fromLocalFile(App::DefaultOutputFolder()));
}
