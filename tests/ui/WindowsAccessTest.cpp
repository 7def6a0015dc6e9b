// What assistive technology reads of the secondary windows: their role and title, and About's
// links, which the keyboard reaches too.
#include "support/AppFixture.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/LinkText.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "ui/windows/WindowPresets.h"
#include "ui/windows/WindowProgress.h"
#include "ui/windows/WindowUpdate.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

QAccessibleInterface *heard(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

} // namespace

class WindowsAccessTest : public AppFixture {};

// A plain widget shown as a window is a client area to Qt, which screen readers do not announce:
// each window says what it is, About and Preferences staying document windows (not dialogs, whose
// keys would differ), the options window a palette, the progress window a sheet.
TEST_F(WindowsAccessTest, EachWindowReportsWhatItIs)
{
    startApp();
    app->optionsWindow().showPalette();
    app->FileAboutLumenCrafter_Action();
    app->FilePreferences_Action();
    WindowProgress &progress = WindowProgress::instance(app->mainWindow(), 3);
    progress.show();
    const struct {
        QWidget *window;
        QAccessible::Role role;
        const char *name;
    } windows[] = {
        {&app->optionsWindow(), QAccessible::Window, "Options — LumenCrafter 2"},
        {&app->aboutWindow(), QAccessible::Window, "About LumenCrafter — LumenCrafter 2"},
        {&app->preferencesWindow(), QAccessible::Window, "Preferences — LumenCrafter 2"},
        {&progress, QAccessible::Dialog, "Converting — LumenCrafter 2"},
        {&app->mainWindow(), QAccessible::Window, "LumenCrafter 2"},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.window->objectName().toStdString());
        EXPECT_EQ(heard(w.window)->role(), w.role);
        EXPECT_EQ(heard(w.window)->text(QAccessible::Name), w.name);
    }
    // Everything in About can be read: its labels and links are the window's children.
    QAccessibleInterface *about = heard(&app->aboutWindow());
    for (QWidget *child : {static_cast<QWidget *>(app->aboutWindow().StaticTextVersion),
                           static_cast<QWidget *>(app->aboutWindow().StaticTextWebLink)})
        EXPECT_GE(about->indexOfChild(heard(child)), 0) << child->objectName().toStdString();
    // What the windows are stays as it was: About and Preferences are no dialogs.
    EXPECT_EQ(qobject_cast<QDialog *>(&app->aboutWindow()), nullptr);
    EXPECT_EQ(qobject_cast<QDialog *>(&app->preferencesWindow()), nullptr);
}

// About's links are the box's only controls that take the focus: Tab goes from the web link to
// the mail link and back; Return and Enter open the focused one as a click does, once while held;
// a screen reader hears links with a press action that does the same.
TEST_F(WindowsAccessTest, AboutsLinksAreReachedByTabAndOpenedByEnter)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    WindowAbout &about = app->aboutWindow();
    drain(); // the options window hidden, which may activate another window here
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about, Waiting::Deadline));
    const QUrl web(about.StaticTextWebLink->text());
    const QUrl mail("mailto:" + about.StaticTextMailLink->text());
    EXPECT_EQ(QApplication::focusWidget(), about.StaticTextWebLink); // the first in the tab chain

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about.StaticTextMailLink);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about.StaticTextWebLink);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // no key of a link
    EXPECT_EQ(desktop->openedUrls, (QList<QUrl>{web, mail}));

    // The repeats of a held key open nothing more.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), true);
    QApplication::sendEvent(about.StaticTextWebLink, &repeat);
    EXPECT_EQ(desktop->openedUrls.size(), 2);

    for (LinkText *link : {about.StaticTextWebLink, about.StaticTextMailLink}) {
        QAccessibleInterface *heardLink = heard(link);
        EXPECT_EQ(heardLink->role(), QAccessible::Link);
        EXPECT_EQ(heardLink->text(QAccessible::Name), link->text());
        EXPECT_TRUE(heardLink->state().focusable);
        ASSERT_NE(heardLink->actionInterface(), nullptr);
        heardLink->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_TRUE(runUntil([&] { return desktop->openedUrls.size() == 4; }));
    EXPECT_EQ(desktop->openedUrls, (QList<QUrl>{web, mail, web, mail}));
    // Escape still closes the box from a focused link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    drain();
    EXPECT_FALSE(app->hasAboutWindow());
}

// A screen reader's Press returns before the control acts: the answer to the request goes out
// when it returns, and the swatch's colour prompt runs an event loop of its own until it closes.
// The press then acts once, as a click does; a press on a disabled control does nothing.
TEST_F(WindowsAccessTest, APressActsOnceTheScreenReadersRequestHasReturned)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    WindowOptions &options = app->optionsWindow();
    const auto opened = [this] { return int(desktop->openedUrls.size()); };
    const auto prompts = [this] { return desktop->colorPrompts; };
    const struct {
        QWidget *control;
        std::function<int()> acts;
    } controls[] = {
        {app->aboutWindow().StaticTextWebLink, opened},
        {app->aboutWindow().StaticTextMailLink, opened},
        {options.RectangleWatermarkColor, prompts},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        QAccessibleActionInterface *actions = heard(c.control)->actionInterface();
        ASSERT_NE(actions, nullptr);
        const int before = c.acts();
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(c.acts(), before) << "acted within the request";
        EXPECT_TRUE(runUntil([&] { return c.acts() == before + 1; }));

        c.control->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        drain();
        EXPECT_EQ(c.acts(), before + 1) << "a disabled control acted";
        c.control->setEnabled(true);
    }
}

// The lists, bars and wheels that show no caption of their own are named by what they are.
TEST_F(WindowsAccessTest, ControlsWithoutACaptionCarryTheirNames)
{
    startApp();
    WindowProgress &progress = WindowProgress::instance(app->mainWindow(), 3);
    const struct {
        QWidget *control;
        const char *name;
    } controls[] = {
        {app->mainWindow().ListBoxFiles, "Pictures to convert"},
        {app->presetsWindow().ListBoxPresets, "Presets"},
        {progress.ProgressBarRows, "Progress"},
        {app->updateWindow().ProgressWheel1, "Checking for updates"},
    };
    for (const auto &c : controls)
        EXPECT_EQ(heard(c.control)->text(QAccessible::Name), c.name) << c.control->objectName().toStdString();
}

// A picture of About with the mail link reached by Tab, for a person to look at. Run on demand:
//   LC_SCREENSHOTS=/some/folder test_ui --gtest_also_run_disabled_tests --gtest_filter='*FocusedLink*'
TEST_F(WindowsAccessTest, DISABLED_ScreenshotOfAFocusedLink)
{
    const QString folder = qEnvironmentVariable("LC_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    startApp();
    app->FileAboutLumenCrafter_Action();
    WindowAbout &about = app->aboutWindow();
    drain();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about, Waiting::Deadline));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(about.StaticTextMailLink->hasFocus());
    drain();
    EXPECT_TRUE(about.grab().save(folder + "/about-link-focused.png"));
}
