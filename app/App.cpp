#include "app/App.h"

#include "BuildSettings.h"
#include "jobs/Jobs.h"
#include "app/MenuBar1.h"
#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "app/NilObjectException.h"
#include "jobs/ScanFolder.h"
#include "app/Version.h"
#include "jobs/ExportFile.h"
#include "platform/FolderClearing.h"
#include "platform/Numbers.h"
#include "engine/FileKind.h"
#include "platform/SpecialFolders.h"
#include "platform/TemporaryFile.h"
#include "platform/UserSpace.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "renderer/PageRenders.h"
#include "ui/controls/Canvas.h"
#include "desktop/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowUpdate.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace Keys = PreferenceKeys;

// The icon and other resources live in the static GUI library; the linker keeps them only when
// they are asked for by name.
static void initResources() { Q_INIT_RESOURCE(resources); }

App::App()
    : desktop_(std::make_unique<Desktop>())
    , quit_([](int status) { QCoreApplication::exit(status); })
{
    initResources();
    // Errors that escape an event handler or a job come here (Application::notify, Jobs).
    Jobs::setUnhandledHandler([this](std::exception_ptr error) { return Event_UnhandledException(error); });
}

App::~App()
{
    // A PDF page still rendering stops at once (its renderer ends), so the program ends now and
    // not once Poppler is done with the page; then the pixel work of a job still running on a
    // worker thread finishes before anything goes.
    budget_.renderers()->stop();
    pools_.waitForDone();
    Jobs::setUnhandledHandler({});
    deleteOptionsWindow();
    delete about_.data();
    delete preferences_.data();
    delete main_.data();
    if (menuBar_ && !menuBar_->parent())
        delete menuBar_.data(); // never taken over by a main window
}

plistDict &App::root() { return prefs->root(); }

Desktop &App::desktop() { return *desktop_; }
void App::setDesktop(std::unique_ptr<Desktop> desktop) { desktop_ = std::move(desktop); }

QString App::PreferencesFile() { return plist::PreferencesFile(); }

QString App::DefaultOutputFolder()
{
    return QDir(SpecialFolders::Pictures()).filePath(QStringLiteral("LumenCrafter Pictures"));
}

// ---- Windows ------------------------------------------------------------------------------------

WindowMain &App::mainWindow()
{
    if (!main_) {
        main_ = new WindowMain(*this); // deleted with App
        main_->Open();
        main_->show();
    }
    return *main_;
}

WindowOptions &App::optionsWindow()
{
    if (!options_)
        WindowOptions::create(options_, *this); // a window of its own, invisible; it deletes itself when closed
    return *options_;
}

bool App::hasOptionsWindow() const { return !options_.isNull(); }

WindowUpdate &App::updateWindow()
{
    if (!update_)
        WindowUpdate::create(update_, &mainWindow(), *this); // deleted when closed, or with the main window
    return *update_;
}

bool App::hasUpdateWindow() const { return !update_.isNull(); }

void App::CheckForUpdates() { updateWindow().ShowWithin(); }

void App::deleteOptionsWindow() { delete options_.data(); }

// ---- Start-up -------------------------------------------------------------------------------------

void App::start(const QStringList &documents)
{
    MenuBar1();
    ApplicationAddMenuHandlers();
    Event_Open();
    mainWindow(); // the default window
    openDocuments(documents);
}

void App::openDocuments(const QStringList &paths)
{
    for (const QString &path : paths)
        Event_OpenDocument(path);
}

void App::Event_Open()
{
    prefs = std::make_unique<plist>(plist::PreferencesFile(), plist::FallbackFile());
    prefs->Save();

    state_.setShowsPreview(true);

    // As root with a user's home, only a folder of that user's is made or cleared (UserSpace).
    const QString output = DefaultOutputFolder();
    if (!UserSpace::refuses(output, FolderWalk::Missing::Make) && Keys::readBoolean(root(), Keys::ClearAtStartup))
        FolderClearing::clearDirectFiles(output);

    // A destination folder that is gone falls back to the Desktop.
    const QString desktop = SpecialFolders::Desktop();
    if (!QFileInfo(Keys::readString(root(), Keys::Where)).isDir())
        root().SetString(Keys::Where, desktop);

    root().SetBoolean(Keys::Reset, false);

    CurrentVersion = Version::current();

    // The window's timer already repeats from its creation; this keeps it so.
    if (Keys::readBoolean(root(), Keys::AutoUpdates) && main_)
        main_->TimerCheck->start();
}

void App::Event_OpenDocument(const QString &path)
{
    ListBox &list = *mainWindow().ListBoxFiles;
    if (list.ListCount() > 0)
        list.setListIndex(-1);
    addFile(path);
    CheckItems();
}

// ---- Ending ---------------------------------------------------------------------------------------

QString App::UnhandledErrorMessage()
{
    return QStringLiteral("An error occured. Please restart LumenCrafter 2.\n\n"
                          "If you need further help drop us a note at:\n\n")
        + QString::fromUtf8(BuildSettings::SupportAddress);
}

bool App::Event_UnhandledException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NilObjectException &) {
        plist::DeleteFile(PreferencesFile());
        preferencesDeleted_ = true; // the close on the way out must not write it again
        desktop().message(main_, UnhandledErrorMessage());
        if (main_)
            main_->close();
        else
            Quit(0);
        return true;
    } catch (...) {
        return false;
    }
}

void App::EndSession()
{
    state_.setBatchRunning(false); // as the progress window's Cancel
    bool dismissed = false;
    for (int guard = 0; guard < 100; ++guard) {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            break;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(open, &escape);
        if (open->isVisible())
            open->close(); // a window that takes no Escape
        dismissed = true;
    }
    // A dismissed dialog's own loop returns first, so that the code that opened it has finished
    // before the store is saved.
    if (dismissed || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, this, &App::EndSession);
        return;
    }
    if (main_)
        main_->close(); // its close saves the preferences and quits
    else
        Quit(0);
}

void App::Quit(int status) { quit_(status); }

bool App::workRuns() const
{
    return budget_.workers() > 0 || pools_.busy() || budget_.renderers()->requests() > 0
        || QThreadPool::globalInstance()->activeThreadCount() > 0;
}

void App::abandonWork() { abandoning()(); }

std::function<void()> App::abandoning() const
{
    return [renderers = budget_.renderers()] {
        renderers->stop();
        ReplaceFile::removeNamedTemporaries();
    };
}

void App::setQuitHandler(std::function<void(int)> handler) { quit_ = std::move(handler); }

// ---- Adding pictures ---------------------------------------------------------------------------

void App::addFile(const QString &path)
{
    ListBox &list = *mainWindow().ListBoxFiles;
    if (path.isEmpty()) {
        if (list.LastIndex() >= 0)
            list.setListIndex(list.LastIndex());
        return;
    }
    const QFileInfo info(path);
    const Engine::PictureFile file = Engine::pictureFileOf(path);
    if (file != Engine::PictureFile::None) {
        list.AddRow(info.fileName());
        const int row = list.LastIndex();
        list.setCell(row, 1, info.absoluteFilePath());
        list.setCell(row, 2, QStringLiteral("-"));
        list.setCell(row, 3, QStringLiteral("0"));
        list.setCell(row, 4, QStringLiteral("0"));
    }
    // The renderers of its pages start now, so that its preview and its pages do not wait for them.
    if (file == Engine::PictureFile::Pdf)
        budget_.renderers()->prepare();
    if (info.isDir()) {
        const QString folder = info.absoluteFilePath();
        state_.setLatestScan(folder, std::make_shared<ScanFolder>(folder, *this));
        state_.latestScan()->Run();
    }
}

void App::CountItems()
{
    mainWindow().StaticTextItems->setText(QString::number(mainWindow().ListBoxFiles->ListCount()) + QStringLiteral(" items"));
}

bool App::FileAddFilesandFolders_Action()
{
    // Files and folders are chosen in one dialog; each chosen item gets a turn of its own.
    const QStringList chosen = desktop().chooseFilesAndFolders(main_);
    [](QPointer<App> app, QStringList items) -> QCoro::Task<> {
        try {
            for (const QString &item : items) {
                if (!app)
                    co_return;
                app->addFile(item);
                co_await Jobs::turn();
            }
            if (app)
                app->CheckItems();
        } catch (...) {
            Jobs::unhandled(std::current_exception());
        }
    }(this, chosen);
    return false;
}

// ---- Jobs and interface state ----------------------------------------------------------------

void App::ExportFile()
{
    state_.setLatestJob(std::make_shared<::ExportFile>(state_.action(), *this));
    state_.latestJob()->Run();
    optionsWindow().setVisible(false);
}

void App::ShowPreview()
{
    state_.setAction(QStringLiteral("ShowPreview"));
    state_.setLatestJob(std::make_shared<::ExportFile>(state_.action(), *this));
    state_.latestJob()->Run();
}

void App::CheckItems()
{
    WindowMain &main = mainWindow();
    WindowOptions &options = optionsWindow();
    const ListBox &list = *main.ListBoxFiles;
    state_.setShowsPreview(false);
    const int row = list.ListIndex();
    const bool selected = row >= 0;
    main.ToolbarItemSaveAs->setEnabled(selected);
    main.ToolbarItemClipboard->setEnabled(selected);
    options.SliderBrightness->setEnabled(selected);
    options.SliderContrast->setEnabled(selected);
    options.PushButtonReset->setEnabled(selected);
    options.PopupMenuRotate->setEnabled(selected);
    if (selected) {
        // Setting a slider to another value raises its change, which requests a preview.
        options.SliderBrightness->setValue(Numbers::toInt32(Numbers::Val(list.Cell(row, 3))));
        options.SliderContrast->setValue(Numbers::toInt32(Numbers::Val(list.Cell(row, 4))));
        options.ShowRowRotation(list.Cell(row, 2)); // the pop-up follows the row, raising no change
    } else {
        main.CanvasPreview->setBackdrop(QImage());
        main.StaticTextInfo->setText(QString());
    }
    main.ScrollBarH->setEnabled(selected);
    main.ScrollBarV->setEnabled(selected);
    const bool hasRows = list.ListCount() >= 1;
    main.ToolbarItemMail->setEnabled(hasRows);
    main.ToolbarItemConvert->setEnabled(hasRows);
    state_.setShowsPreview(true);
    main.update();
    main.CanvasPreview->update();
}
