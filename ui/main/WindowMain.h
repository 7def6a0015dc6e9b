#pragma once
// The main window: the preview canvas with its scroll bars, the presets pop-up, the picture list,
// the info line and item counter, a toolbar of seven items and the two update timers. Every
// control is a public member named as the layouts name it, with the same objectName.
// Its area below the menu bar and the toolbar is 500 x 540 at the design size.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QMargins>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

#include "prefs/WindowRecord.h"
#include "engine/Words.h"
#include "ui/main/EdgeLayout.h"

class Hub;
class Canvas;
class ListBox;
class PopupMenu;
class QAction;
class QPainter;
class QScrollBar;
class QTimer;
class QToolBar;
class StaticText;
class URLAccess;

class WindowMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize DesignSize{500, 540};
    static constexpr QSize MinimumSize{500, 540};
    static constexpr QSize MaximumSize{1280, 1024};

    explicit WindowMain(Hub &hub);
    ~WindowMain() override;

    // ---- Fields ---------------------------------------------------------------------------
    int ScrollX = 0;
    int ScrollY = 0;
    QImage PreviewPicture;          // the picture on show; a null image is none
    int DragX = 0;
    int DragY = 0;
    QString settingsString;
    QString customString;
    QString watermarkString;
    int CheckUpdate = 0;
    URLAccess *startupDownload = nullptr;    // the start-up download of the version file; a child

    // ---- Controls, in the order of creation ------------------------------------------------
    PopupMenu *PopupMenuPresets = nullptr;
    QToolBar *Toolbar = nullptr;
    QAction *ToolbarItemSaveAs = nullptr;
    QAction *StandardToolbarItem2 = nullptr;
    QAction *ToolbarItemClipboard = nullptr;
    QAction *ToolbarItemMail = nullptr;
    QAction *ToolbarItemConvert = nullptr;
    QAction *StandardToolbarItem1 = nullptr;
    QAction *ToolbarItemCustom = nullptr;
    StaticText *LabelPresets = nullptr;
    Canvas *CanvasPreview = nullptr;
    QScrollBar *ScrollBarH = nullptr;
    QScrollBar *ScrollBarV = nullptr;
    ListBox *ListBoxFiles = nullptr;
    StaticText *StaticTextInfo = nullptr;
    StaticText *StaticTextItems = nullptr;
    QTimer *TimerCheck = nullptr;
    QTimer *TimerIdle = nullptr;

    // Runs the controls' Open handlers and then the window's Open event; App calls it once,
    // right after making the window and before showing it.
    void Open();

    // ---- Bounds: left and top of the window, width and height of its content area ----------
    // The record holds the window's own bounds; its frame (title bar and borders) is counted
    // only where the window is kept on the screen, never stored.
    WindowRecord bounds() const;
    // Within the size limits and kept on a screen, the window itself without its frame (Zoom's
    // large frame reaches the screen's bottom edge).
    void setBounds(const WindowRecord &record);

    // ---- Preview ------------------------------------------------------------------------------
    // A picture on show, the rendering of the row whose row settings string is `settings`; a null
    // image clears the preview.
    void ShowCanvas(const QImage &picture, const QString &settings = QString());
    void ResetScrollbars();

    // ---- Single-picture save -----------------------------------------------------------------
    // Save As: the selected row's rendering, written under a name the user chooses; a name
    // that is the source picture itself is refused with the message below.
    QCoro::Task<> SaveAs();
    static inline const QString SaveOverSourceRefused =
        QStringLiteral("The original picture cannot be replaced. Please choose another name or folder.");
    // Said when the row Save As named has left the list while its name was being chosen.
    static inline const QString SaveRowRemoved =
        QStringLiteral("The picture was not saved: it was removed from the list while its name was being chosen.");
    // The one-row save of Batch Convert and Send: the selected row's rendering written into the
    // destination of the action word the run state holds now, then the end steps. With
    // `ownRendering` the row is rendered here, because its selection requested no preview.
    QCoro::Task<> SaveOne(bool ownRendering = false);
    QString GetName(const QString &file);                              // output name, no page tag
    QString SaveWhere(const QString &file, Engine::Action action);     // none for an unknown SWhere

    // ---- Presets ------------------------------------------------------------------------------
    void savesettings();                          // the three preset strings from the options window
    void createPopupmenuPresets();                // "Default", then the sorted preset names
    void SetSettings(int row);                    // applies preset-table row `row`
    void defaultSettings();                       // applies the built-in values
    void PopupMenuPresets_Open();
    void PopupMenuPresets_Change();
    // Chooses a pop-up row and applies it, also when that row is chosen already (the Default
    // Settings command on "Default"); a row the pop-up does not have chooses "Default".
    void choosePreset(int row);

    // With KeepTogether set: the options window docked beside this window's frame where it
    // stays wholly on the screen (see dockedBeside).
    void dockOptionsWindow();

    // ---- Toolbar ----------------------------------------------------------------------------
    void ToolbarItemSaveAs_Action();
    void ToolbarItemClipboard_Action();
    void ToolbarItemMail_Action();
    void ToolbarItemConvert_Action();
    void ToolbarItemCustom_Action();

    // ---- Handlers (public so that tests drive them as the events do) --------------------------
    QCoro::Task<> DropObject(QStringList paths);  // ListBoxFiles_DropObject and CanvasPreview_DropObject
    void ListBoxFiles_Change();
    void ListBoxFiles_KeyDown(int key, const QString &text, bool &handled);
    void ListBoxFiles_DoubleClick();
    bool CanvasPreview_MouseDown(int x, int y);
    void CanvasPreview_MouseDrag(int x, int y);
    bool CanvasPreview_MouseWheel(int deltaX, int deltaY);
    void TimerCheck_Action();
    void TimerIdle_Action();
    bool keyDeleteRunning() const { return deleting_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void createToolbar();
    void connectToolbar();
    void runOnList(const QString &action);
    // The rendering of the row that holds `settings` (`row` when it still does) with the options
    // of now: the preview once the pending preview jobs are done, when it renders that row as it
    // is; else a rendering made here, shown while the row is the selected one. With
    // `ownRendering` always made here. None when no row holds them any more.
    QCoro::Task<QImage> rowRendering(QString settings, int row, bool ownRendering);
    // The row settings string of a row: what its rendering depends on besides the options.
    QString rowSettings(int row) const;
    // The row that holds `settings`: `near` when it still does, else the first that does; -1
    // when none does.
    int rowWithSettings(const QString &settings, int near) const;
    void placeControls();
    void centrePresetsPopup();

    void Event_Open();
    void Event_Close();
    void Event_Resizing();
    void Event_Resized();
    void Event_Moved();

    void CanvasPreview_Paint(QPainter &painter);
    void ScrollBarH_ValueChanged(int value);
    void ScrollBarV_ValueChanged(int value);
    QCoro::Task<> removeSelectedRows();

    int chromeHeight() const;                     // menu bar and toolbar above the content
    QMargins frameMargins() const;                // title bar and borders; none until mapped
    // The options palette's frame size: as the window manager framed it, or before it was ever
    // shown, its size in a frame like this window's.
    QSize paletteFrameSize();
    // The bounds within the size limits, the top at least `lowestTop` where given, then kept on
    // the screen with `frame` around the window (see fittedOnScreen).
    void place(const WindowRecord &record, std::optional<int> lowestTop, QMargins frame);
    // Open's place: the top rule, then the screen, the frame counted; at a first start with
    // KeepTogether, moved left so that the palette docks at its right.
    void placeOnOpen(const WindowRecord &record);

    Hub &hub_;
    QString previewSettings_;                     // the row settings PreviewPicture renders; empty: none known
    QWidget *content_ = nullptr;
    EdgeLayout layout_{DesignSize};
    QTimer *resized_ = nullptr;                   // raises Resized once a resize has settled
    bool opened_ = false;
    bool firstStart_ = false;                     // no window record when the window opened
    bool placing_ = false;                        // Open's place awaits the window manager's frame
    bool closed_ = false;
    bool deleting_ = false;
};
