/*
 * Builds and runs the main window: Layout makes the central content widget, CreateControls places
 * each control by its design rectangle in layout_ and wires its signals to the handlers, and Open
 * adds icons and drop targets before the Open event. Placement goes through place, which clamps
 * the stored content size, adds the menu bar and toolbar height and fits the frame on the screens.
 * Open places the window at once and again after the window manager first exposes it and its frame
 * is known. Resizes reapply layout_ at every step and raise Event_Resized once they settle; moves
 * and settled resizes dock the options window when KeepTogether is set. Closing stores the bounds,
 * saves or deletes the preferences and quits.
 */
#include "ui/main/WindowMain.h"
#include "ui/controls/WindowChrome.h"
#include "ui/controls/PaletteTones.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/Canvas.h"
#include "ui/controls/FileDrop.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/FileListDelegate.h"
#include "ui/controls/ScreenFit.h"
#include "ui/controls/ScrollBar.h"
#include "ui/options/WindowOptions.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePlaces.h"
#include "ui/windows/WindowUpdate.h"
#include "BuildSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <QWindow>

#include <limits>

namespace Keys = PreferenceKeys;

namespace {
// "System" at a size given in the layouts' pixels.
QFont systemFont(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    return font;
}

// A grey caption: `shade` of the way from the window colour to its text colour.
StaticText *label(QWidget *parent, const char *name, const QString &text, double shade, int size)
{
    auto *control = new StaticText(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setFont(systemFont(size));
    PaletteTones::setMutedText(control, shade);
    return control;
}

// Tab reaches it after the presets pop-up (tab 10 and 11, the canvas between them taking no
// focus), before the picture list: the order of creation. Its name says which way it scrolls:
// assistive technology is told no orientation of a scroll bar.
QScrollBar *scrollBar(QWidget *parent, const char *name, Qt::Orientation orientation)
{
    auto *bar = new ScrollBar(orientation, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setAccessibleName(orientation == Qt::Horizontal ? QStringLiteral("Horizontal scroll bar") : QStringLiteral("Vertical scroll bar"));
    // A range of 0..0 leaves the bar unmovable until a range is set.
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(100);
    bar->setTracking(true); // live scrolling
    return bar;
}

QTimer *timer(QObject *parent, const char *name, int period)
{
    auto *t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setInterval(period);
    t->setSingleShot(false); // mode 2: repeating, from the window's creation on
    t->start();
    return t;
}
} // namespace

WindowMain::WindowMain(Hub &hub)
    : hub_(hub)
{
    // Layout comes first: it creates content_, the parent of every control that CreateControls
    // places.
    Layout();
    CreateControls();
}

WindowMain::~WindowMain() = default;

// ---- Layout and controls -------------------------------------------------------------------------

void WindowMain::Layout()
{
    setObjectName(QStringLiteral("WindowMain"));
    setWindowTitle(QString());
    setAccessibleName(WindowChrome::programName()); // the title is empty: named for assistive technology
    setMenuBar(&hub_.menuBar()); // the application's one menu bar
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    // The content area's limits, the same ones place clamps a stored record to.
    content_->setMinimumSize(MinimumSize);
    content_->setMaximumSize(MaximumSize);
    setCentralWidget(content_);
    // Its resize events drive layout_ and the pop-up's centring in eventFilter.
    content_->installEventFilter(this);
}

void WindowMain::CreateControls()
{
    PopupMenuPresets = new PopupMenu(content_);
    PopupMenuPresets->setObjectName(QStringLiteral("PopupMenuPresets"));
    PopupMenuPresets->setFont(systemFont(11));
    PopupMenuPresets->fill({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    {
        // The starting choice is made with the pop-up's signals blocked, so it raises no Change;
        // the handler is connected only afterwards.
        const QSignalBlocker quiet(PopupMenuPresets);
        PopupMenuPresets->setListIndex(0);
    }
    // Rectangles are in the 500 x 540 design coordinates layout_ was made with.
    layout_.add(PopupMenuPresets, {174, 365, 150, 20}, Bottom);
    connect(PopupMenuPresets, &PopupMenu::Change, this, &WindowMain::PopupMenuPresets_Change);

    // The toolbar is added before the window is first sized, so chromeHeight counts it.
    createToolbar();
    connectToolbar();

    LabelPresets = label(content_, "StaticText1", QStringLiteral("presets"), 0.6, 11);
    LabelPresets->setBuddy(PopupMenuPresets); // the pop-up's name for assistive technology
    layout_.add(LabelPresets, {15, 365, 100, 20}, Left | Bottom);

    CanvasPreview = new Canvas(content_);
    CanvasPreview->setObjectName(QStringLiteral("Canvas1"));
    layout_.add(CanvasPreview, {0, 0, 484, 340}, Left | Top | Right | Bottom);
    connect(CanvasPreview, &Canvas::Paint, this, &WindowMain::CanvasPreview_Paint);
    // The lambda turns the handler's return value into the signal's handled flag.
    connect(CanvasPreview, &Canvas::MouseDown, this, [this](int x, int y, bool &handled) { handled = CanvasPreview_MouseDown(x, y); });
    connect(CanvasPreview, &Canvas::MouseDrag, this, &WindowMain::CanvasPreview_MouseDrag);
    connect(CanvasPreview, &Canvas::MouseWheel, this,
            [this](int, int, int dx, int dy, bool &handled) { handled = CanvasPreview_MouseWheel(dx, dy); });

    ScrollBarH = scrollBar(content_, "ScrollBarH", Qt::Horizontal);
    layout_.add(ScrollBarH, {0, 340, 484, 16}, Left | Right | Bottom);
    connect(ScrollBarH, &QScrollBar::valueChanged, this, &WindowMain::ScrollBarH_ValueChanged);

    ScrollBarV = scrollBar(content_, "ScrollBarV", Qt::Vertical);
    layout_.add(ScrollBarV, {484, 0, 16, 340}, Top | Right | Bottom);
    connect(ScrollBarV, &QScrollBar::valueChanged, this, &WindowMain::ScrollBarV_ValueChanged);

    ListBoxFiles = new ListBox(10, content_);
    ListBoxFiles->setObjectName(QStringLiteral("ListBoxFiles"));
    ListBoxFiles->setAccessibleName(QStringLiteral("Pictures to convert")); // what a screen reader names it
    ListBoxFiles->setFont(systemFont(11));
    ListBoxFiles->setHeaderLabels({QStringLiteral("name"), QStringLiteral("path"), QStringLiteral("rotate"),
                                   QStringLiteral("b"), QStringLiteral("c")});
    // The path column gets width 0, so only the name and the three numeric columns show.
    ListBoxFiles->setColumnWidths(QStringLiteral("70%, 0, 10%, 10%, 10%"));
    ListBoxFiles->header()->setSectionResizeMode(QHeaderView::Fixed);
    ListBoxFiles->setSortingEnabled(false);
    ListBoxFiles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListBoxFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBoxFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxFiles->setDragDropMode(QAbstractItemView::NoDragDrop);
    ListBoxFiles->setItemDelegate(new FileListDelegate(ListBoxFiles));
    ListBoxFiles->setAppendsBatched(true); // a folder of thousands of pictures arrives a row a turn
    layout_.add(ListBoxFiles, {15, 395, 470, 120}, Left | Right | Bottom);
    connect(ListBoxFiles, &ListBox::Change, this, &WindowMain::ListBoxFiles_Change);
    connect(ListBoxFiles, &ListBox::KeyDown, this,
            [this](int key, const QString &text, bool &handled) { ListBoxFiles_KeyDown(key, text, handled); });
    connect(ListBoxFiles, &ListBox::DoubleClick, this, &WindowMain::ListBoxFiles_DoubleClick);

    StaticTextInfo = label(content_, "StaticTextInfo", QStringLiteral("info"), 0.7, 11);
    layout_.add(StaticTextInfo, {15, 520, 469, 15}, Left | Bottom);

    StaticTextItems = label(content_, "StaticTextItems", QStringLiteral("0 items"), 0.7, 10);
    StaticTextItems->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout_.add(StaticTextItems, {260, 520, 225, 15}, Right | Bottom);

    TimerCheck = timer(this, "TimerCheck", 2000);
    connect(TimerCheck, &QTimer::timeout, this, &WindowMain::TimerCheck_Action);
    TimerIdle = timer(this, "TimerIdle", 10);
    connect(TimerIdle, &QTimer::timeout, this, &WindowMain::TimerIdle_Action);

    // Resized follows a resize once it has settled; Resizing runs at every step.
    resized_ = new QTimer(this);
    // Each resizeEvent restarts this single-shot timer, so Event_Resized runs 100 ms after the
    // last step of a drag, not at every step.
    resized_->setSingleShot(true);
    resized_->setInterval(100);
    connect(resized_, &QTimer::timeout, this, &WindowMain::Event_Resized);

    // The height adds the menu bar and toolbar, so the content area comes out at the 500 x 540
    // design size.
    resize(DesignSize.width(), DesignSize.height() + chromeHeight());
    // Places the controls at their design rectangles now, without waiting for the first resize
    // event.
    layout_.apply(DesignSize);
    WindowChrome::centreOnScreen(*this);
}

void WindowMain::createToolbar()
{
    Toolbar = addToolBar(QStringLiteral("Toolbar"));
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setMovable(false);
    Toolbar->setFloatable(false);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hides the toolbar's toggle entry, so the toolbar cannot be switched off from a context menu.
    Toolbar->toggleViewAction()->setVisible(false);

    const auto item = [this](const char *name, const QString &caption, bool enabled) {
        QAction *action = Toolbar->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        return action;
    };
    ToolbarItemSaveAs = item("ToolbarItemSaveAs", QStringLiteral("Save As…"), false);
    StandardToolbarItem2 = Toolbar->addSeparator(); // standard item of type 1: a separator
    StandardToolbarItem2->setObjectName(QStringLiteral("StandardToolbarItem2"));
    ToolbarItemClipboard = item("ToolbarItemClipboard", QStringLiteral("Clipboard"), false);
    ToolbarItemMail = item("ToolbarItemMail", QStringLiteral("Send"), false);
    ToolbarItemConvert = item("ToolbarItemConvert", QStringLiteral("Batch Convert"), true);
    auto *space = new QWidget(Toolbar); // standard item of type 3: a flexible space
    // The expanding spacer pushes Options to the toolbar's far end.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    StandardToolbarItem1 = Toolbar->addWidget(space);
    StandardToolbarItem1->setObjectName(QStringLiteral("StandardToolbarItem1"));
    ToolbarItemCustom = item("ToolbarItemCustom", QStringLiteral("Options"), true);
}

// ---- Open ---------------------------------------------------------------------------------------

void WindowMain::Open()
{
    // The controls' Open handlers, in the order of creation. The presets pop-up's Open chooses the
    // stored preset, which makes the options window (hidden) and applies it.
    PopupMenuPresets_Open();
    const struct {
        QAction *item;
        const char *themeIcon;
        QStyle::StandardPixmap fallback;
    } icons[] = {
        {ToolbarItemSaveAs, "document-save-as", QStyle::SP_DialogSaveButton},
        {ToolbarItemClipboard, "edit-copy", QStyle::SP_FileDialogContentsView},
        {ToolbarItemMail, "mail-send", QStyle::SP_ArrowForward},
        {ToolbarItemConvert, "system-run", QStyle::SP_MediaPlay},
        {ToolbarItemCustom, "preferences-system", QStyle::SP_FileDialogDetailedView},
    };
    // Each item gets its theme icon, or the style's standard icon when the theme has none.
    for (const auto &entry : icons)
        entry.item->setIcon(PaletteTones::visibleOn(
            QIcon::fromTheme(QLatin1String(entry.themeIcon), style()->standardIcon(entry.fallback)), palette()));

    // ListBoxFiles_Open and CanvasPreview_Open: both take dropped files and folders alike.
    for (QWidget *target : {ListBoxFiles->viewport(), static_cast<QWidget *>(CanvasPreview)})
        connect(FileDrop::accept(target), &FileDrop::DropObject, this,
                [this](const QStringList &paths) { DropObject(paths); });
    StaticTextInfo->setText(QStringLiteral("use drag and drop to add your photos")); // StaticTextInfo_Open

    // Event_Open runs last, once every control holds its starting state.
    Event_Open();
    // Set only now, so the resizes and moves of placement during Event_Open neither start resized_
    // nor dock the options window.
    opened_ = true;
}

void WindowMain::Event_Open()
{
    plistDict &root = hub_.root();
    // Read before GetWindow, from whether a record for this window exists at all.
    firstStart_ = !root.Exists(QLatin1String(Keys::WindowMain));
    // The record starts from the current bounds, the values GetWindow reads into.
    WindowRecord record = bounds();
    root.GetWindow(QLatin1String(Keys::WindowMain), record);
    setWindowTitle(record.title);
    placeOnOpen(record);
    placing_ = true; // checked again once the window manager has framed the window

    // Centred again at every content resize through Event_Resizing.
    centrePresetsPopup();

    if (Keys::readBoolean(root, Keys::WindowOptionsVisible)) {
        hub_.optionsWindow().showPalette();
    }
    if (Keys::readBoolean(root, Keys::AutoUpdates))
        startupDownload = UpdateCheck::startVersionDownload(this, hub_.updateAddresses().versionFile);
}

// ---- Bounds -------------------------------------------------------------------------------------

int WindowMain::chromeHeight() const
{
    // Only bars that are shown count; a hidden menu bar or toolbar adds nothing.
    int height = 0;
    if (const QWidget *bar = menuWidget(); bar && !bar->isHidden())
        height += bar->sizeHint().height();
    if (Toolbar && !Toolbar->isHidden())
        height += Toolbar->sizeHint().height();
    return height;
}

WindowRecord WindowMain::bounds() const
{
    const QRect frame = geometry();
    // The height is the content area's: e.g. a window 600 high under 60 of menu bar and toolbar
    // gives 540.
    return {windowTitle(), frame.x(), frame.y(), frame.width(), frame.height() - chromeHeight()};
}

QMargins WindowMain::frameMargins() const
{
    // Both rectangles match until the window manager frames the window, so every margin is 0
    // before then.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// No lowest top and no frame: the window's own rectangle alone is kept on the screen.
void WindowMain::setBounds(const WindowRecord &record) { place(record, std::nullopt, QMargins()); }

void WindowMain::place(const WindowRecord &record, std::optional<int> lowestTop, QMargins frame)
{
    // E.g. a stored 400 x 2000 becomes 500 x 1024.
    const QSize content = QSize(record.width, record.height).expandedTo(MinimumSize).boundedTo(MaximumSize);
    const int chrome = chromeHeight();
    // The largest size is the window's own limit, so the window manager stops there too.
    setMaximumSize(MaximumSize + QSize(0, chrome));
    // The window's rectangle is the content plus the menu bar and toolbar above it.
    const QRect client(record.left, record.top, content.width(), content.height() + chrome);
    const QSize minimum = (MinimumSize + QSize(0, chrome)).grownBy(frame);
    // The limit is for the window's own top, so the frame's top margin is taken off; without a
    // limit any top passes.
    const int lowestFrameTop = lowestTop ? *lowestTop - frame.top() : std::numeric_limits<int>::min();
    // Fitted as a frame, then the margins are removed again, since setGeometry takes the window
    // without its frame.
    setGeometry(fittedOnScreen(client.marginsAdded(frame), minimum, availableScreenAreas(), lowestFrameTop)
                    .marginsRemoved(frame));
}

void WindowMain::placeOnOpen(const WindowRecord &record)
{
    constexpr int lowestTop = 101; // a top of 100 or less becomes 101
    // Zero margins on the first call, before the window is mapped; eventFilter calls again once
    // they are known.
    const QMargins frame = frameMargins();
    place(record, lowestTop, frame);
    // Moved for the palette only on a first start with KeepTogether set.
    if (!firstStart_ || !Keys::readBoolean(hub_.root(), Keys::KeepTogether))
        return;
    setGeometry(roomForPaletteAtRight(frameGeometry(), paletteFrameSize(), availableScreenAreas()).marginsRemoved(frame));
}

// ---- Window events -----------------------------------------------------------------------------

void WindowMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The native window exists once the window is shown, so its expose events can be watched until
    // the frame is known.
    if (placing_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool WindowMain::eventFilter(QObject *watched, QEvent *event)
{
    if (placing_ && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Mapped: the window manager's frame is known now and counts where the window is kept
        // on the screen; a window without a frame keeps the place Open gave it.
        placing_ = false;
        // Removed at once, so the re-placing happens for the first exposure only.
        windowHandle()->removeEventFilter(this);
        if (!frameMargins().isNull())
            placeOnOpen(bounds());
    }
    if (watched == content_ && event->type() == QEvent::Resize) {
        // Every resize step lays the controls out again for the content's new size.
        layout_.apply(content_->size());
        Event_Resizing();
    }
    return QMainWindow::eventFilter(watched, event);
}

void WindowMain::Event_Resizing() { centrePresetsPopup(); }

void WindowMain::centrePresetsPopup()
{
    // E.g. content 500 wide and pop-up 150 wide give 250 - 75 = 175.
    const int left = Numbers::toInt32(double(content_->width()) / 2.0 - double(PopupMenuPresets->width()) / 2.0);
    PopupMenuPresets->move(left, PopupMenuPresets->y());
}

void WindowMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Skipped before Open finishes, so placement does not raise Resized.
    if (opened_)
        resized_->start();
}

void WindowMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // Unlike a resize, each move docks at once, without waiting to settle.
    if (opened_)
        Event_Moved();
}

void WindowMain::Event_Resized()
{
    hub_.ShowPreview();
    dockOptionsWindow();
}

void WindowMain::Event_Moved() { dockOptionsWindow(); }

void WindowMain::dockOptionsWindow()
{
    // Without KeepTogether the options window stays where it is.
    if (!Keys::readBoolean(hub_.root(), Keys::KeepTogether))
        return;
    const QSize palette = paletteFrameSize();
    hub_.optionsWindow().move(dockedBeside(frameGeometry(), palette, availableScreenAreas()).topLeft());
}

QSize WindowMain::paletteFrameSize()
{
    const WindowOptions &options = hub_.optionsWindow();
    const QRect frame = options.frameGeometry();
    // A framed window's frame geometry differs from its geometry; equal rectangles mean it was
    // never framed.
    if (frame != options.geometry())
        return frame.size();
    // Not framed yet (it started hidden): framed as this window, by the same window manager.
    return frame.size().grownBy(frameMargins());
}

void WindowMain::closeEvent(QCloseEvent *event)
{
    // The close is always accepted; closed_ makes a second close event do nothing more.
    event->accept();
    if (closed_)
        return;
    closed_ = true;
    Event_Close();
}

void WindowMain::Event_Close()
{
    plistDict &root = hub_.root();
    // Stored in the root first, so the save below can include the bounds.
    root.SetWindow(QLatin1String(Keys::WindowMain), bounds());
    if (hub_.preferencesDeleted()) {
        // After a nil-object error the file stays deleted.
    } else if (Keys::readBoolean(root, Keys::Reset)) {
        // With Reset set, the preferences file is deleted instead of saved.
        plist::DeleteFile(plist::PreferencesFile());
    } else {
        hub_.savePreferences();
    }
    // Quit runs on every path, whether the preferences were saved, deleted or left deleted.
    hub_.Quit(0);
}

// ---- Update timers -----------------------------------------------------------------------------

void WindowMain::TimerCheck_Action()
{
    // Until the tick says polling stops, both timers keep running and this returns.
    const UpdateCheck::Tick tick = UpdateCheck::startupTick(CheckUpdate, BuildSettings::NonReleaseVersion);
    if (!UpdateCheck::stopsPolling(tick))
        return;
    // Both timers stop together, TimerIdle included.
    TimerCheck->stop();
    TimerIdle->stop();
    if (tick == UpdateCheck::Tick::Newer)
        hub_.updateWindow().Show(); // by itself, not as a sheet
}

void WindowMain::TimerIdle_Action()
{
    // Qt's network transfers run on the event loop and need no time of their own.
}
