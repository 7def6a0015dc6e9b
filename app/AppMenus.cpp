// The menu commands of the application object, and the enabling of their entries.
#include "app/App.h"

#include "BuildSettings.h"
#include "jobs/Jobs.h"
#include "ui/controls/InputHold.h"
#include "app/MenuBar1.h"
#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "engine/Destinations.h"
#include "engine/Words.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <array>

namespace Keys = PreferenceKeys;

namespace {

// Rotate Left and Right step the rotation pop-up's row: 0 "Same as Original", 1 "Left",
// 2 "Right", 3 "Flip".
constexpr std::array<int, 4> kRotateLeft{1, 3, 0, 2};
constexpr std::array<int, 4> kRotateRight{2, 0, 3, 1};

constexpr int kBrightnessCell = 3;
constexpr int kContrastCell = 4;
constexpr int kAdjustStep = 5;
constexpr int kAdjustLimit = 46; // a step applies while the value is below 46 (above -46)

// The main window's small size is its minimum; Zoom switches between it and a large frame.
constexpr int kSmallWidth = 500;
constexpr int kSmallHeight = 540;
constexpr int kLargeLeft = 0;
constexpr int kLargeTop = 100;
constexpr int kLargeWidth = 800;

void stepRotation(PopupMenu &rotate, const std::array<int, 4> &next)
{
    const int row = rotate.ListIndex();
    if (row >= 0 && row < int(next.size()))
        rotate.setListIndex(next[row]); // its change writes the row's cell and asks for a preview
}

} // namespace

// ---- Menu bar ---------------------------------------------------------------------------------

MenuBar1 &App::MenuBar1()
{
    if (!menuBar_)
        menuBar_ = new ::MenuBar1(*this); // the main window takes it over; else deleted with App
    return *menuBar_;
}

void App::ApplicationAddMenuHandlers() { MenuBar1().bindHandlers(); }

void App::Event_EnableMenuItems()
{
    const WindowMain &main = mainWindow();
    const int n = main.ListBoxFiles->ListCount();
    const int s = main.ListBoxFiles->ListIndex();
    const int p = main.PopupMenuPresets->ListIndex();
    const int m = presetTableRows();
    const QString w = Keys::readString(root(), Keys::SWhere);

    const bool selected = s >= 0;
    const struct {
        std::initializer_list<const char *> names;
        bool enabled;
    } rules[] = {
        {{"FileAddFilesandFolders", "FileAboutLumenCrafter", "FilePreferences", "FileUpdate", "PresetsDefaultSettings",
          "PresetsSaveSettingsAs", "WindowZoom", "WindowOptionsMenu", "HelpKorvidontheWeb", "HelpSendusanemail",
          "HelpResetlumenCrafter"},
         true},
        {{"FileClearList", "FileConvert", "FileSend", "EditSelectAll"}, n >= 1},
        {{"FileSaveAs", "FileCoverttoClipboard", "ImageRotateLeft", "ImageRotateRight", "BrightnessIncrease",
          "BrightnessReduce", "ContrastIncrease", "ContrastReduce", "ImageReset"},
         selected},
        {{"PresetsSaveSettings"}, p >= 2},
        {{"PresetsEditPresets"}, m >= 1},
        {{"FileRevealinFinder"}, selected || Engine::whereOf(w) != Engine::Where::SameAsOriginal},
    };
    ::MenuBar1 &bar = MenuBar1();
    for (const auto &rule : rules)
        for (const char *name : rule.names)
            bar.item(QLatin1String(name))->setEnabled(rule.enabled);
}

// ---- Windows ----------------------------------------------------------------------------------

WindowAbout &App::aboutWindow()
{
    if (!about_)
        about_ = new WindowAbout(*this, &mainWindow()); // deletes itself when closed, or with the main window
    return *about_;
}

WindowPreferences &App::preferencesWindow()
{
    if (!preferences_)
        preferences_ = new WindowPreferences(*this, &mainWindow()); // deletes itself when closed, or with the main window
    return *preferences_;
}

bool App::hasAboutWindow() const { return !about_.isNull(); }
bool App::hasPreferencesWindow() const { return !preferences_.isNull(); }

// ---- File -------------------------------------------------------------------------------------

bool App::FileClearList_Action()
{
    mainWindow().ListBoxFiles->DeleteAllRows();
    return false;
}

bool App::FileAboutLumenCrafter_Action()
{
    QWidget *active = QApplication::activeWindow(); // before the options window hides
    WindowOptions &options = optionsWindow();
    const bool visible = options.isVisible();
    if (visible)
        options.hide();
    root().SetBoolean(QLatin1String(Keys::ShowOptions), visible);
    WindowAbout &about = aboutWindow();
    about.returnFocusTo(active);
    about.show();
    about.raise();
    about.activateWindow();
    return false;
}

bool App::FilePreferences_Action()
{
    QWidget *active = QApplication::activeWindow(); // before the new window hides the options window
    WindowPreferences &preferences = preferencesWindow();
    preferences.returnFocusTo(active);
    preferences.show();
    preferences.raise();
    preferences.activateWindow();
    return false;
}

bool App::FileRevealinFinder_Action()
{
    ShowFinder();
    return false;
}

bool App::FileUpdate_Action()
{
    CheckForUpdates();
    return false;
}

bool App::FileQuit_Action()
{
    mainWindow().close(); // its close saves the preferences and quits
    return false;
}

bool App::FileSaveAs_Action()
{
    mainWindow().SaveAs();
    return false;
}

bool App::FileConvert_Action()
{
    state_.setAction(QStringLiteral("ConvertFiles"));
    ExportFile();
    return false;
}

bool App::FileCoverttoClipboard_Action()
{
    mainWindow().ToolbarItemClipboard_Action(); // the same copy, message and sound
    return false;
}

bool App::FileSend_Action()
{
    prepareMailFolder();
    state_.setAction(QStringLiteral("MailFiles"));
    ExportFile();
    return false;
}

// ---- Edit -------------------------------------------------------------------------------------

bool App::EditSelectAll_Action()
{
    selectAllRows();
    return false;
}

QCoro::Task<> App::selectAllRows()
{
    QPointer<App> self(this);
    const InputHold::Walk walk = inputHold().walk(); // the next command acts on every row selected
    try {
        state_.setShowsPreview(false); // selecting requests no preview and no count
        // The rows not yet selected join the selection in one change, then the other jobs have a
        // turn; rows a scan adds meanwhile join in the next pass.
        for (int next = 0; self && next <= mainWindow().ListBoxFiles->ListCount() - 1;) {
            ListBox &list = *mainWindow().ListBoxFiles;
            const int count = list.ListCount();
            list.selectRows(next, count - 1);
            next = count;
            co_await Jobs::turn();
        }
        if (self)
            state_.setShowsPreview(true);
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
}

// ---- Image ------------------------------------------------------------------------------------

bool App::ImageRotateLeft_Action()
{
    stepRotation(*optionsWindow().PopupMenuRotate, kRotateLeft);
    return false;
}

bool App::ImageRotateRight_Action()
{
    stepRotation(*optionsWindow().PopupMenuRotate, kRotateRight);
    return false;
}

namespace {
// Brightness or contrast of the selected row one step up (+5 below 46) or down (-5 above -46);
// a cell that holds no number counts as 0.
void adjustSelectedRow(ListBox &list, int column, int direction)
{
    const int row = list.ListIndex();
    if (row < 0)
        return;
    const int value = Numbers::toInt32(Numbers::Val(list.Cell(row, column)));
    if (direction > 0 ? value < kAdjustLimit : value > -kAdjustLimit)
        list.setCell(row, column, Numbers::Str(std::int64_t(value + direction * kAdjustStep)));
}
} // namespace

bool App::BrightnessIncrease_Action()
{
    adjustSelectedRow(*mainWindow().ListBoxFiles, kBrightnessCell, +1);
    ShowPreview();
    return false;
}

bool App::BrightnessReduce_Action()
{
    adjustSelectedRow(*mainWindow().ListBoxFiles, kBrightnessCell, -1);
    ShowPreview();
    return false;
}

bool App::ContrastIncrease_Action()
{
    adjustSelectedRow(*mainWindow().ListBoxFiles, kContrastCell, +1);
    ShowPreview();
    return false;
}

bool App::ContrastReduce_Action()
{
    adjustSelectedRow(*mainWindow().ListBoxFiles, kContrastCell, -1);
    ShowPreview();
    return false;
}

bool App::ImageReset_Action()
{
    optionsWindow().ResetImage(); // gate closed while the three controls go back, then one preview
    return false;
}

// ---- Presets ----------------------------------------------------------------------------------

bool App::PresetsEditPresets_Action()
{
    EditPresets();
    return false;
}

bool App::PresetsDefaultSettings_Action()
{
    DefaultSettings();
    return false;
}

bool App::PresetsSaveSettingsAs_Action()
{
    SaveSettingsAs();
    return false;
}

bool App::PresetsSaveSettings_Action()
{
    SaveSettings();
    return false;
}

// ---- Window -----------------------------------------------------------------------------------

bool App::WindowOptionsMenu_Action()
{
    optionsWindow().togglePalette();
    return false;
}

bool App::WindowZoom_Action()
{
    WindowMain &main = mainWindow();
    WindowRecord bounds = main.bounds();
    if (bounds.width <= kSmallWidth && bounds.height <= kSmallHeight) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int screenHeight = screen ? screen->geometry().height() : kSmallHeight + kLargeTop;
        // The window reaches the screen's bottom: its menu bar and toolbar sit above the area.
        const int chrome = main.height() - main.centralWidget()->height();
        bounds.top = kLargeTop;
        bounds.left = kLargeLeft;
        bounds.width = kLargeWidth;
        bounds.height = screenHeight - kLargeTop - chrome;
    } else {
        bounds.width = kSmallWidth;
        bounds.height = kSmallHeight;
    }
    main.setBounds(bounds);
    return false;
}

// ---- Help -------------------------------------------------------------------------------------

bool App::HelpKorvidontheWeb_Action()
{
    desktop().openUrl(QUrl(QString::fromUtf8(BuildSettings::WebAddress)));
    return false;
}

bool App::HelpSendusanemail_Action()
{
    desktop().openUrl(QUrl(QString::fromUtf8(BuildSettings::MailAddress)));
    return false;
}

bool App::HelpResetlumenCrafter_Action()
{
    // "Cancel" is the default button, and closing the dialog counts as Cancel: only the
    // explicit "Reset LumenCrafter" deletes the settings.
    const int pressed = desktop().ask(main_, QStringLiteral("Are you sure you want to delete your settings and presets?"),
                                      QStringLiteral("Use reset to return LumenCrafter to it's original state."),
                                      {QStringLiteral("Cancel"), QStringLiteral("Reset LumenCrafter")});
    if (pressed != 1)
        return false;
    // Whatever a damaged file stored under the key, it becomes the boolean the Close reads.
    root().Remove(QLatin1String(Keys::Reset));
    root().SetBoolean(QLatin1String(Keys::Reset), true);
    mainWindow().close(); // its close deletes the preferences file instead of saving it, and quits
    return false;
}
