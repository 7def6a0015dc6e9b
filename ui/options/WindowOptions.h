#pragma once
// The options window: a floating palette of five pages (Settings, Custom, Watermark, Image,
// Media) whose controls edit the output options, each stored under its own preferences key the
// moment it changes and restored from that key whenever the window is created.
//
// Other windows and the conversion jobs read and set the controls below by name; the nine
// position buttons by positionButton(index). Creating the window runs every control's Open
// handler in creation order, then the window's own Open; the window starts invisible and is
// destroyed when it is closed (Ctrl+W from any of its controls, its open pop-ups included, or
// the close box).
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QPushButton;
class QSlider;
class ColorSwatch;
class EditField;
class ImageWell;
class ListBox;
class PopupMenu;
class RadioButtonPosition;
class StaticText;
class TabPanel;
class plistDict;
class Hub;

class WindowOptions : public QWidget {
    Q_OBJECT
public:
    // Creates the window, invisible, and makes it the single instance held in `instance`
    // before any Open handler runs; then runs the controls' Open handlers in creation order
    // and the window's own Open. This is how App's accessor makes the window.
    static WindowOptions *create(QPointer<WindowOptions> &instance, Hub &hub);

    // Builds the window and its controls without running any Open handler (see create()).
    explicit WindowOptions(Hub &hub, QWidget *parent = nullptr);
    ~WindowOptions() override;
    // Runs the Open handlers and the window's Open once; create() calls it.
    void open();

    // ---- Controls, in creation order --------------------------------------------------------
    TabPanel *TabPanelPages = nullptr;
    // Custom page
    EditField *EditFieldSizePixels = nullptr;
    EditField *EditFieldSizePercentage = nullptr;
    EditField *EditFieldCropWidth = nullptr;
    EditField *EditFieldCropRatio1 = nullptr;
    EditField *EditFieldCropRatio2 = nullptr;
    EditField *EditFieldSizeTarget = nullptr;
    EditField *EditFieldPDFfrom = nullptr;
    EditField *EditFieldPDFto = nullptr;
    EditField *EditFieldPrefix = nullptr;
    EditField *EditFieldSuffix = nullptr;
    QPushButton *PushButtonWhere = nullptr;
    StaticText *LabelSuffix = nullptr;
    StaticText *LabelWhereCustom = nullptr;
    StaticText *LabelSizeCustom = nullptr;
    StaticText *LabelPdfPages = nullptr;
    StaticText *LabelPrefix = nullptr;
    StaticText *LabelSizePixels = nullptr;
    StaticText *LabelPdfTo = nullptr;
    StaticText *LabelPdfPagesUnit = nullptr;
    StaticText *StaticTextWhereValue = nullptr;
    // Watermark page
    StaticText *LabelWatermarkPosition = nullptr;
    std::array<RadioButtonPosition *, 9> RadioButtonPositions{}; // indexes 1 to 9
    StaticText *LabelWatermarkText = nullptr;
    EditField *EditFieldWatermarkText = nullptr;
    EditField *EditFieldWatermarkSize = nullptr;
    ColorSwatch *RectangleWatermarkColor = nullptr;
    StaticText *LabelWatermarkImage = nullptr;
    ImageWell *ImageWellWatermarkImage = nullptr;
    QPushButton *PushButtonWatermarkSelectImage = nullptr;
    StaticText *LabelWatermarkFont = nullptr;
    StaticText *LabelWatermarkColor = nullptr;
    PopupMenu *PopupMenuWatermarkFont = nullptr;
    StaticText *LabelTargetKb = nullptr;
    StaticText *LabelTarget = nullptr;
    // Image page
    StaticText *LabelBrightness = nullptr;
    StaticText *StaticTextBrightness = nullptr;
    StaticText *LabelContrast = nullptr;
    StaticText *StaticTextContrast = nullptr;
    PopupMenu *PopupMenuRotate = nullptr;
    StaticText *StaticTextImage = nullptr;
    StaticText *LabelWatermarkSize = nullptr;
    QPushButton *PushButtonReset = nullptr;
    // Settings page
    StaticText *LabelWatermark = nullptr;
    StaticText *LabelWhere = nullptr;
    StaticText *StaticTextSize = nullptr;
    StaticText *StaticTextPDF = nullptr;
    StaticText *StaticTextRename = nullptr;
    StaticText *StaticTextWhere = nullptr;
    StaticText *LabelFormat = nullptr;
    StaticText *StaticTextSizeText = nullptr;
    StaticText *LabelQuality = nullptr;
    PopupMenu *PopupMenuFormat = nullptr;
    StaticText *LabelPdf = nullptr;
    StaticText *LabelRename = nullptr;
    StaticText *StaticTextTarget = nullptr;
    PopupMenu *PopupMenuSize = nullptr;
    PopupMenu *PopupMenuQuality = nullptr;
    PopupMenu *PopupMenuPDF = nullptr;
    PopupMenu *PopupMenuRename = nullptr;
    PopupMenu *PopupMenuWatermark = nullptr;
    PopupMenu *PopupMenuWhere = nullptr;
    StaticText *StaticTextPercentage = nullptr;
    PopupMenu *PopupMenuSizeMode = nullptr;
    StaticText *LabelSizeMode = nullptr;
    StaticText *LabelRotate = nullptr;
    QSlider *SliderContrast = nullptr;
    QSlider *SliderBrightness = nullptr;
    StaticText *LabelCrop = nullptr;
    StaticText *StaticTextCrop = nullptr;
    StaticText *LabelCropCustom = nullptr;
    StaticText *LabelCropRatioUnit = nullptr;
    StaticText *LabelCropRatioColon = nullptr;
    StaticText *LabelPercentUnit = nullptr;
    PopupMenu *PopupMenuCrop = nullptr;
    // Media page
    ListBox *ListBoxMedia = nullptr;
    QPushButton *PushButtonMediaAdd = nullptr;
    QPushButton *PushButtonMediaSelectAll = nullptr;
    ImageWell *ImageWellMedia = nullptr;
    StaticText *LabelMediaWhere = nullptr;
    PopupMenu *PopupMenuMediaPath = nullptr;
    QPushButton *PushButtonMediaAddSelected = nullptr;
    QCheckBox *CheckBoxCropScale = nullptr;
    EditField *EditFieldCropHeight = nullptr;
    StaticText *LabelCropTimes = nullptr;
    StaticText *LabelCropPixels = nullptr;
    QCheckBox *CheckBoxMedia = nullptr;
    StaticText *StaticTextWhereNote = nullptr;
    // On the window, below the tab panel
    QPushButton *PushButtonSaveSettingsAs = nullptr;
    QPushButton *PushButtonSaveSettings = nullptr;

    // The position button with that index (1 to 9); null for any other index.
    RadioButtonPosition *positionButton(int index) const;

    // Shows the window restored from a minimised state, raised and active: every command that
    // shows the palette uses this, so it can always be reached.
    void showPalette();
    // The same without activating the window: About and Preferences give the palette back this
    // way when they close and activate the window that was active before they opened.
    void showPaletteInactive();
    // Hides the window when it is shown and not minimised; otherwise showPalette().
    void togglePalette();

    // ---- Methods other windows call ---------------------------------------------------------
    // Refills the font pop-up with the installed fonts and selects the stored WatermarkFont.
    void MakeFontList();
    // The well's thumbnail of a picture file: longer side 80 pixels; null when the file is no
    // readable picture or has a side of 0.
    static QImage MakeImage(const QString &path);
    // Shows a file-list row's rotation cell ("-", "Left", "Right", "Flip") in the rotation
    // pop-up without raising its change, so the pop-up follows the selected row.
    void ShowRowRotation(const QString &rotationCell);

    // The Image page's Reset, also for the Image menu's Reset Image: with the preview gate
    // closed, both sliders to 0 and the rotation to "Same as Original" (each writing the
    // selected row), then the gate opened and one preview.
    void ResetImage();

    // The default text of the watermark text field and of the key WatermarkText.
    static QString defaultWatermarkText();

    // ---- Media page -------------------------------------------------------------------------
    // The folder the picture browser lists (an absolute path); empty until the first fill.
    QString MediaWhere;
    // Lists MediaWhere (the Pictures folder when it is no folder), stores it under SMediaWhere
    // and rebuilds the path pop-up: home, "iPhoto", a separator, then the components of the
    // path ("/" first), the last one selected. Gives the event loop a turn after every item;
    // a newer fill ends an older one that is still listing.
    QCoro::Task<> FillMedia();
    bool MediaFillRunning() const { return mediaFilling_; }
    // The browser's thumbnail of a picture file: 114 wide when the picture is at least 1.33
    // times as wide as high, else 84 high; null when the file is no readable picture.
    static QImage MakeImageMedia(const QString &path);
    static QSize MediaThumbnailSize(QSize picture);   // the thumbnail's size for a picture's size
    // The folder that "iPhoto" lists: the iPhoto library's originals, else the Pictures folder.
    static QString iPhotoFolder();

    // Media page handlers that give the event loop a turn between rows (public for tests).
    QCoro::Task<> PushButtonMediaAddSelected_Action();
    QCoro::Task<> PushButtonMediaSelectAll_Action();

signals:
    // Raised each time a handler asks App for a new preview.
    void previewRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // Construction (WindowOptionsLayout.cpp)
    void Layout();
    void CreateControls();
    void CreateControls0();
    void CreateControls1();
    void setTabOrder();
    void nameControls();                            // names for assistive technology
    void onOpen(std::function<void()> handler);     // queues an Open handler in creation order

    // Window events (WindowOptions.cpp)
    void runOpenHandlers();
    void Event_Open();

    // Shared helpers (WindowOptions.cpp)
    plistDict &prefs() const;
    // A key read with the default of the key table (a missing key stores it).
    QString storedString(const char *key) const;
    int storedInteger(const char *key) const;
    void requestPreview();
    void showCustomPage(QWidget *focus);
    static void selectAll(EditField *field);
    static void setNumber(EditField *field, int value);   // the decimal text of the value
    static int number(const EditField *field);            // the number at the start of its text
    ListBox *filesList() const;                           // the main window's ListBoxFiles
    int presetsRow() const;                               // ListIndex of its PopupMenuPresets
    int selectedFileRow() const;                          // its ListIndex, -1 without a list

    // Settings and Custom pages: size (OptionsSize.cpp)
    void PopupMenuSize_Open();
    void PopupMenuSize_Change();
    void PopupMenuSizeMode_Open();
    void PopupMenuSizeMode_Change();
    void EditFieldSizePixels_Open();
    void EditFieldSizePixels_TextChange();
    void EditFieldSizePixels_LostFocus();
    void EditFieldSizePercentage_Open();
    void EditFieldSizePercentage_TextChange();
    void StaticTextSize_Open();
    void StaticTextPercentage_Open();
    void showSizeLabels();
    void setSizeCaptionFromMode();

    // Crop (OptionsCrop.cpp)
    void PopupMenuCrop_Open();
    void PopupMenuCrop_Change();
    void EditFieldCropWidth_Open();
    void EditFieldCropHeight_Open();
    void EditFieldCropRatio1_Open();
    void EditFieldCropRatio2_Open();
    void cropSizeTextChange(EditField *field, const char *key, const char *separator);
    void cropRatioTextChange(EditField *field, const char *key);
    void cropSizeLostFocus(bool widthField);
    void cropRatioLostFocus(EditField *field);
    void StaticTextCrop_MouseDown();
    void CheckBoxCropScale_Open();
    void CheckBoxCropScale_Action();

    // Format and quality (OptionsFormat.cpp)
    void PopupMenuFormat_Open();
    void PopupMenuFormat_Change();
    void PopupMenuQuality_Open();
    void PopupMenuQuality_Change();
    void showTargetLabel();
    void EditFieldSizeTarget_Open();
    void EditFieldSizeTarget_TextChange();
    void EditFieldSizeTarget_LostFocus();
    void StaticTextTarget_Open();

    // PDF pages (OptionsPdf.cpp)
    void PopupMenuPDF_Open();
    void PopupMenuPDF_Change();
    void EditFieldPDFfrom_Open();
    void EditFieldPDFto_Open();
    void EditFieldPDFfrom_TextChange();
    void EditFieldPDFto_TextChange();
    void EditFieldPDFfrom_LostFocus();
    void EditFieldPDFto_LostFocus();
    void StaticTextPDF_Open();

    // Renaming (OptionsRename.cpp)
    void PopupMenuRename_Open();
    void PopupMenuRename_Change();
    void EditFieldPrefix_Open();
    void EditFieldPrefix_TextChange();
    void EditFieldSuffix_Open();
    void EditFieldSuffix_TextChange();
    void StaticTextRename_Open();
    void RenameSummary();

    // Destination (OptionsDestination.cpp)
    void PopupMenuWhere_Open();
    void PopupMenuWhere_Change();
    void PushButtonWhere_Action();
    void StaticTextWhereValue_Open();
    void StaticTextWhereValue_MouseDown();
    void showWhereSummary(const QString &mode);

    // Watermark (OptionsWatermark.cpp)
    void PopupMenuWatermark_Open();
    void PopupMenuWatermark_Change();
    void RadioButtonPosition_Open(RadioButtonPosition *button);
    void RadioButtonPosition_Action(RadioButtonPosition *button);
    void EditFieldWatermarkText_Open();
    void EditFieldWatermarkText_TextChange();
    void EditFieldWatermarkText_LostFocus();
    void EditFieldWatermarkSize_Open();
    void EditFieldWatermarkSize_TextChange();
    void EditFieldWatermarkSize_LostFocus();
    void PopupMenuWatermarkFont_Open();
    void PopupMenuWatermarkFont_Change();
    void RectangleWatermarkColor_Open();
    void RectangleWatermarkColor_MouseDown();
    void ImageWellWatermarkImage_Open();
    void ImageWellWatermarkImage_DropObject(const QStringList &paths);
    void PushButtonWatermarkSelectImage_Action();
    bool showWatermarkPicture(const QString &path);   // false when it is no picture
    bool watermarkKindIs(const QString &kind) const;

    // Image adjustments (OptionsImage.cpp)
    void StaticTextBrightness_Open();
    void StaticTextContrast_Open();
    void SliderBrightness_Open();
    void SliderContrast_Open();
    void SliderBrightness_ValueChanged();
    void SliderContrast_ValueChanged();
    void PopupMenuRotate_Open();
    void PopupMenuRotate_Change();
    void PushButtonReset_Action();
    void writeSelectedCell(int column, const QString &text);

    // Media browser (OptionsMedia.cpp)
    void bindMediaPage();
    void ListBoxMedia_Open();
    void ListBoxMedia_Change();
    void ListBoxMedia_DoubleClick();
    bool enterSelectedFolder();   // lists the selected row's folder; false when it is none
    void PopupMenuMediaPath_Open();
    void PopupMenuMediaPath_Change();
    void CheckBoxMedia_Action();
    void PushButtonMediaAdd_Action();
    void ImageWellMedia_Open();
    void addMediaRow(const QString &path, const QString &kind);
    QString mediaItem(int row) const;                 // the row's item; empty when it no longer resolves

    // Preset buttons (WindowOptions.cpp)
    void PushButtonSaveSettingsAs_Action();
    void PushButtonSaveSettings_Action();
    void PushButtonSaveSettings_Open();

    std::vector<std::function<void()>> openHandlers_;
    bool opened_ = false;
    bool closing_ = false;       // Ctrl+W has closed the window; the key is on its way on
    int mediaFill_ = 0;          // counts fills; a fill goes on only while it is the latest
    bool mediaFilling_ = false;
    Hub &hub_;
};
