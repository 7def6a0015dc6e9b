// Jobs: each request makes its own job with its own action word; unhandled errors.
#include "support/AppFixture.h"

#include "jobs/Jobs.h"
#include "app/NilObjectException.h"
#include "jobs/ExportFile.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QSlider>
#include <QPushButton>
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

class JobsTest : public AppFixture {};

TEST_F(JobsTest, EachJobKeepsTheActionWordItWasStartedWith)
{
    startApp();
    app->state().setAction("ConvertFiles");
    app->ExportFile();
    const std::shared_ptr<ExportFile> batch = app->state().latestJob();
    app->ShowPreview();
    const std::shared_ptr<ExportFile> preview = app->state().latestJob();

    EXPECT_NE(batch, preview);
    EXPECT_EQ(app->state().action(), "ShowPreview");
    EXPECT_EQ(batch->WhatAction, "ConvertFiles");
    EXPECT_EQ(preview->WhatAction, "ShowPreview");
    EXPECT_FALSE(batch->finished()); // the work starts on the next turn
    EXPECT_TRUE(runUntil([&] { return batch->finished() && preview->finished(); }));
}

TEST_F(JobsTest, AJobLivesOnWhenNoLongerReferenced)
{
    startApp();
    app->ShowPreview();
    std::weak_ptr<ExportFile> first = app->state().latestJob();
    app->ShowPreview(); // replaces the reference; the first job runs on
    ASSERT_FALSE(first.expired());
    EXPECT_TRUE(runUntil([&] { return first.expired(); }));
    EXPECT_TRUE(runUntil([&] { return app->state().latestJob()->finished(); }));
}

TEST_F(JobsTest, BatchHidesTheOptionsWindowAndAPreviewDoesNot)
{
    startApp();
    app->optionsWindow().show();
    app->ShowPreview();
    EXPECT_TRUE(app->optionsWindow().isVisible());
    app->state().setAction("MailFiles");
    app->ExportFile();
    EXPECT_FALSE(app->optionsWindow().isVisible());
}

TEST_F(JobsTest, CheckItemsFollowsTheListAndTheSelection)
{
    startApp();
    WindowMain &main = app->mainWindow();
    WindowOptions &options = app->optionsWindow();
    ListBox &list = *main.ListBoxFiles;

    app->CheckItems(); // empty list
    EXPECT_FALSE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_FALSE(main.ToolbarItemClipboard->isEnabled());
    EXPECT_FALSE(main.ToolbarItemMail->isEnabled());
    EXPECT_FALSE(main.ToolbarItemConvert->isEnabled());
    EXPECT_EQ(main.StaticTextInfo->text(), "");
    EXPECT_TRUE(app->state().showsPreview());

    for (const char *name : {"a.png", "b.png"}) {
        app->addFile(writePicture(name));
    }
    app->CheckItems(); // rows, none selected
    EXPECT_TRUE(main.ToolbarItemMail->isEnabled());
    EXPECT_TRUE(main.ToolbarItemConvert->isEnabled());
    EXPECT_FALSE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_FALSE(options.SliderBrightness->isEnabled());
    EXPECT_FALSE(options.PushButtonReset->isEnabled());
    EXPECT_FALSE(options.PopupMenuRotate->isEnabled());
    EXPECT_FALSE(main.ScrollBarH->isEnabled());

    list.setCell(1, 3, "15");
    list.setCell(1, 4, "-20");
    app->state().setShowsPreview(false); // select without a preview request
    list.setListIndex(1);
    app->CheckItems();
    EXPECT_TRUE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_TRUE(main.ToolbarItemClipboard->isEnabled());
    EXPECT_TRUE(options.SliderBrightness->isEnabled());
    EXPECT_EQ(options.SliderBrightness->value(), 15);
    EXPECT_EQ(options.SliderContrast->value(), -20);
    EXPECT_TRUE(main.ScrollBarV->isEnabled());
}

TEST_F(JobsTest, NilObjectErrorDeletesThePreferencesFileForGood)
{
    startApp();
    ASSERT_TRUE(QFile::exists(App::PreferencesFile()));
    // An error in a job reaches the application's handling as one in an event handler does.
    [&]() -> QCoro::Task<> {
        try {
            co_await Jobs::turn();
            throw NilObjectException();
        } catch (...) {
            Jobs::unhandled(std::current_exception());
        }
    }();
    EXPECT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
    EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
    ASSERT_EQ(desktop->messages.size(), 1);
    EXPECT_TRUE(desktop->messages[0].startsWith("An error occured. Please restart LumenCrafter 2.\n\n"
                                                "If you need further help drop us a note at:\n\n"));
    EXPECT_FALSE(app->mainWindow().isVisible());
}

TEST_F(JobsTest, OtherErrorsAreLeftToTheDefaultHandling)
{
    startApp();
    EXPECT_FALSE(app->Event_UnhandledException(std::make_exception_ptr(std::out_of_range("bounds"))));
    EXPECT_TRUE(QFile::exists(App::PreferencesFile()));
    EXPECT_TRUE(desktop->messages.isEmpty());
}
