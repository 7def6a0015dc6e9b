// Construction of the options window: the window's own design values and its 98 controls in
// creation order. Each control gets its name, bounds, page and design values before its
// handlers are bound, so no design value raises a handler; Open handlers are only queued here
// and run once every control exists.
#include "ui/options/WindowOptions.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/PaletteTones.h"
#include "ui/controls/WindowChrome.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/FieldNames.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>

namespace {

// Tab indexes handed to TabPanel::page; OnWindow (-1) makes Factory place a control on the window
// itself, with no origin offset and no pane ground.
enum Page { Settings = 0, Custom = 1, Watermark = 2, Image = 3, Media = 4, OnWindow = -1 };

// The tab panel's top-left corner in window coordinates; design bounds are in window coordinates,
// so a page's control is shifted by minus this point, e.g. {135, 40} becomes {125, 35}.
constexpr QPoint kTabPanelOrigin{10, 5};
// Indexed by a position button's index minus 1, row by row, so entry 4 ("Center") names button 5,
// the middle of the 3 x 3 grid built in CreateControls0.
const QString kPositionNames[] = {
    QStringLiteral("Top Left"),    QStringLiteral("Top Center"),    QStringLiteral("Top Right"),
    QStringLiteral("Middle Left"), QStringLiteral("Center"),        QStringLiteral("Middle Right"),
    QStringLiteral("Bottom Left"), QStringLiteral("Bottom Center"), QStringLiteral("Bottom Right"),
};
// Handed to PaletteTones::setMutedText for every caption that Factory::label makes, together with
// that caption's ground colour.
constexpr double kLabelShade = 0.6; // a mid grey on a light theme

// Horizontal placement only; alignment() always adds vertical centring.
enum Align { Left, Right, Centre };

// Maps a design alignment to Qt flags, each with vertical centring, e.g. Right gives AlignRight |
// AlignVCenter.
Qt::Alignment alignment(Align align)
{
    switch (align) {
    case Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    // Left shares the fallback return below, so any value outside the three cases also aligns
    // left.
    case Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// Places a new control under its name on its page (or the window), at window coordinates.
template <class Control>
static Control *placed(Control *control, const char *name, QPoint offset, QRect bounds)
{
    // The object name is the design name, which for captions ("StaticText13" and so on) differs
    // from the member name.
    control->setObjectName(QString::fromLatin1(name));
    // Moves window coordinates into the parent's: with kTabPanelOrigin as offset, {50, 40, 70, 20}
    // lands at {40, 35, 70, 20} on its page.
    control->setGeometry(bounds.translated(-offset));
    return control;
}

void WindowOptions::Layout()
{
    // The caption comes from WindowChrome::title, so the window's title is not the bare word
    // "Options".
    setWindowTitle(WindowChrome::title(QStringLiteral("Options")));
    // A tool window whose frame buttons are limited by WindowChrome::closeOnly.
    setWindowFlags(WindowChrome::closeOnly(Qt::Tool));
    setMinimumSize(400, 400);
    setMaximumSize(400, 435);
    // setFixedSize sets both the minimum and the maximum to 400 x 435, so Event_Open's clamp of a
    // stored size always yields 400 x 435.
    setFixedSize(400, 435); // not resizable: the design size within the limits
    // The layout's control font: the toolkit's default face at the design's 11 pixels, so
    // that every caption fits its design width.
    QFont controls = font();
    // A pixel size, so the caption widths do not follow the screen's point-to-pixel conversion.
    controls.setPixelSize(11);
    // Every control created afterwards in CreateControls inherits this font unless it sets its
    // own.
    setFont(controls);
    // Centred on the main screen; the window's Open moves it to its stored bounds.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect bounds(QPoint(0, 0), QSize(400, 435));
        // Example: an available area of 1920 x 1080 at the origin has its centre at (959, 539), so
        // the 400 x 435 rectangle moves to left 760, top 322.
        bounds.moveCenter(screen->availableGeometry().center());
        setGeometry(bounds);
    }
}

// Runs once, from the constructor after Layout; no Open handler runs here, they are only queued.
void WindowOptions::CreateControls()
{
    // The two halves run in this order, so their queued Open handlers run in control order 1 to
    // 98.
    CreateControls0();
    CreateControls1();
    // Needs every control already created: both chains dereference the member pointers.
    setTabOrder();
    // Also needs every control and every page caption to exist, since captions are matched to the
    // controls of their row.
    nameControls();
}

// Names for assistive technology: the fields that share a caption with their pair, the field
// whose only caption is its unit, and the well and list without a caption by what they hold;
// every other control by the caption of its row.
void WindowOptions::nameControls()
{
    // These nine get explicit names; nameControlsByTheirCaptions handles the other controls of the
    // five pages.
    const std::pair<QWidget *, QString> names[] = {
        {EditFieldSizePercentage, tr("Percentage")},
        {EditFieldCropWidth, tr("Crop width")},
        {EditFieldCropHeight, tr("Crop height")},
        {EditFieldCropRatio1, tr("Crop ratio width")},
        {EditFieldCropRatio2, tr("Crop ratio height")},
        {EditFieldPDFfrom, tr("PDF first page")},
        {EditFieldPDFto, tr("PDF last page")},
        {ImageWellMedia, tr("Preview")},
        {ListBoxMedia, tr("Folder contents")},
    };
    for (const auto &[control, name] : names)
        control->setAccessibleName(name);
    // Only the five pages are passed, not the window, so the two preset buttons keep their own
    // captions as names.
    for (const Page page : {Settings, Custom, Watermark, Image, Media})
        nameControlsByTheirCaptions(TabPanelPages->page(page));
}

// Handlers are only stored; open() runs them once, in the order they were queued, after
// construction has finished.
void WindowOptions::onOpen(std::function<void()> handler)
{
    openHandlers_.push_back(std::move(handler));
}

// The small factories below apply one kind's design values; the creation lists use them.
namespace {

// Stateless apart from the window, the panel and the pane colour; each creation function places a
// control and applies its design values before any handler is connected.
struct Factory {
    WindowOptions *window;
    TabPanel *panel;
    // Read through panel, which is initialised before this member, so a Factory can only be built
    // after TabPanelPages exists.
    QColor pane = panel->paneColor(); // the ground of every page's controls

    // Controls on a page are parented to that page's widget, so they show and hide with their tab.
    QWidget *parentOf(int page) const { return page == OnWindow ? static_cast<QWidget *>(window) : panel->page(page); }
    QPoint offsetOf(int page) const { return page == OnWindow ? QPoint(0, 0) : kTabPanelOrigin; }
    // An invalid colour tells the tone helpers to use the window colour.
    QColor groundOf(int page) const { return page == OnWindow ? QColor() : pane; } // none: the window colour

    StaticText *label(const char *name, int page, QRect bounds, const QString &text, Align align,
                      bool multiLine = false, bool hidden = false) const
    {
        auto *label = placed(new StaticText(text, parentOf(page)), name, offsetOf(page), bounds);
        PaletteTones::setMutedText(label, kLabelShade, groundOf(page));
        // A multi-line label keeps its horizontal alignment but starts at the top, e.g. Left
        // becomes AlignLeft | AlignTop, so wrapped text grows downward.
        label->setAlignment(multiLine ? (alignment(align) & Qt::AlignHorizontal_Mask) | Qt::AlignTop : alignment(align));
        // Only multi-line labels wrap; a single-line caption stays on one line.
        label->setWordWrap(multiLine);
        // Summary labels are created with hidden true; every other caption starts visible.
        label->setHidden(hidden);
        return label;
    }

    // digits: the number of digits the field's mask admits; 0 for free text.
    EditField *field(const char *name, int page, QRect bounds, int digits, Align align, const QString &text = {}) const
    {
        auto *field = placed(new EditField(parentOf(page)), name, offsetOf(page), bounds);
        // digits 0 leaves the field without a validator, so it accepts any text.
        if (digits > 0) {
            // With digits 4 the pattern is \d{0,4}: "", "7" and "1234" are accepted, "12345" and
            // "12a" are not.
            const QRegularExpression digitsOnly(QStringLiteral("\\d{0,%1}").arg(digits));
            // The validator is parented to the field, so it is destroyed with it.
            field->setValidator(new QRegularExpressionValidator(digitsOnly, field));
        }
        field->setAlignment(alignment(align));
        // Runs before any handler is connected, so the design text raises no TextChange.
        field->setText(text);
        return field;
    }

    // rows: "-" is a separator; selected: the design row, -1 for none.
    PopupMenu *popup(const char *name, int page, QRect bounds, const QStringList &rows = {}, int selected = -1) const
    {
        auto *popup = placed(new PopupMenu(parentOf(page)), name, offsetOf(page), bounds);
        // Rows are filled before the selection, so the design row index refers to a filled row.
        popup->fill(rows);
        // -1 leaves the pop-up with no row selected.
        popup->setListIndex(selected);
        return popup;
    }

    QPushButton *button(const char *name, int page, QRect bounds, const QString &caption, bool enabled = true) const
    {
        auto *button = placed(new QPushButton(caption, parentOf(page)), name, offsetOf(page), bounds);
        // Neither flag is set on any button this factory makes, so no button acts as a default
        // one.
        button->setAutoDefault(false);
        button->setDefault(false);
        // Reset, Add and the other buttons made with false start disabled.
        button->setEnabled(enabled);
        return button;
    }

    QCheckBox *checkBox(const char *name, int page, QRect bounds, const QString &caption, bool checked) const
    {
        auto *box = placed(new QCheckBox(caption, parentOf(page)), name, offsetOf(page), bounds);
        widenToCaption(box);
        // Set before the toggled signal is connected, so the design state raises no Action.
        box->setChecked(checked);
        return box;
    }

    QSlider *slider(const char *name, int page, QRect bounds) const
    {
        auto *slider = placed(new QSlider(Qt::Horizontal, parentOf(page)), name, offsetOf(page), bounds);
        // A centred range: 0 is the neutral value, 50 steps either way.
        slider->setRange(-50, 50);
        slider->setValue(0);
        slider->setSingleStep(1);
        // A page step from 0 goes to 20, then 40, then stops at 50.
        slider->setPageStep(20);
        slider->setTracking(false); // reports a new value once, when the thumb is released
        return slider;
    }

    // No design values beyond name, bounds and page.
    ImageWell *imageWell(const char *name, int page, QRect bounds) const
    {
        return placed(new ImageWell(parentOf(page)), name, offsetOf(page), bounds);
    }
};

// Shared design rows of the rename and destination pop-ups; "-" becomes a separator, so row 1 is
// never a real choice.
const QStringList kDesignRenameRows{QStringLiteral("don't change"), QStringLiteral("-"), QStringLiteral("320 x 240"),
                                    QStringLiteral("640 x 480"), QStringLiteral("800 x ")};

} // namespace

// Controls 1 to 50: the tab panel, the Custom page's fields, the Watermark page and the first
// controls of the Image page.
void WindowOptions::CreateControls0()
{
    using W = WindowOptions;

    // 1
    TabPanelPages = new TabPanel({tr("Settings"), tr("Custom"), tr("Watermark"), tr("Image"), tr("Media")}, this);
    // Its object name is "TabPanel1", not its member name.
    TabPanelPages->setObjectName(QStringLiteral("TabPanel1"));
    // 380 x 390 at (10, 5) ends at y 395, leaving room below for the preset buttons at y 405.
    TabPanelPages->setGeometry(QRect(kTabPanelOrigin, QSize(380, 390)));
    // The Settings page is the one shown first.
    TabPanelPages->setValue(0);
    // Built here because the factory reads the panel's pane colour.
    const Factory make{this, TabPanelPages};

    // A null member pointer skips that binding; the Open handler is queued, not run, and every
    // field bound here selects all its text when it gets focus.
    auto bindField = [this](EditField *field, void (W::*open)(), void (W::*textChange)(), void (W::*lostFocus)()) {
        if (open)
            onOpen([this, open] { (this->*open)(); });
        if (textChange)
            connect(field, &QLineEdit::textChanged, this, [this, textChange] { (this->*textChange)(); });
        connect(field, &EditField::GotFocus, this, [field] { selectAll(field); });
        if (lostFocus)
            connect(field, &EditField::LostFocus, this, [this, lostFocus] { (this->*lostFocus)(); });
    };

    // 2 to 11: the Custom page's fields
    EditFieldSizePixels = make.field("EditFieldSizePixels", Custom, {135, 40, 130, 20}, 4, Right);
    bindField(EditFieldSizePixels, &W::EditFieldSizePixels_Open, &W::EditFieldSizePixels_TextChange,
              &W::EditFieldSizePixels_LostFocus);
    // The text change is bound; there is no lost-focus handler for the percentage.
    EditFieldSizePercentage = make.field("EditFieldSizePercentage", Custom, {135, 68, 130, 20}, 4, Right);
    bindField(EditFieldSizePercentage, &W::EditFieldSizePercentage_Open, &W::EditFieldSizePercentage_TextChange, nullptr);
    EditFieldCropWidth = make.field("EditFieldCropWidth", Custom, {135, 100, 55, 20}, 4, Right);
    // Only the Open handler goes through bindField; the text change and lost focus below take
    // arguments, so they are connected directly.
    bindField(EditFieldCropWidth, &W::EditFieldCropWidth_Open, nullptr, nullptr);
    connect(EditFieldCropWidth, &QLineEdit::textChanged, this,
            [this] { cropSizeTextChange(EditFieldCropWidth, "CCropWidth", "x"); });
    // true marks the width field; the height field passes false.
    connect(EditFieldCropWidth, &EditField::LostFocus, this, [this] { cropSizeLostFocus(true); });
    // Both ratio fields admit two digits, 0 to 99.
    EditFieldCropRatio1 = make.field("EditFieldCropRatio1", Custom, {135, 130, 55, 20}, 2, Right);
    bindField(EditFieldCropRatio1, &W::EditFieldCropRatio1_Open, nullptr, nullptr);
    connect(EditFieldCropRatio1, &QLineEdit::textChanged, this, [this] { cropRatioTextChange(EditFieldCropRatio1, "CCropRatio1"); });
    connect(EditFieldCropRatio1, &EditField::LostFocus, this, [this] { cropRatioLostFocus(EditFieldCropRatio1); });
    EditFieldCropRatio2 = make.field("EditFieldCropRatio2", Custom, {210, 130, 55, 20}, 2, Right);
    bindField(EditFieldCropRatio2, &W::EditFieldCropRatio2_Open, nullptr, nullptr);
    connect(EditFieldCropRatio2, &QLineEdit::textChanged, this, [this] { cropRatioTextChange(EditFieldCropRatio2, "CCropRatio2"); });
    connect(EditFieldCropRatio2, &EditField::LostFocus, this, [this] { cropRatioLostFocus(EditFieldCropRatio2); });
    // Two digits: the target size in kilobytes, 0 to 99.
    EditFieldSizeTarget = make.field("EditFieldSizeTarget", Custom, {135, 190, 130, 20}, 2, Right);
    bindField(EditFieldSizeTarget, &W::EditFieldSizeTarget_Open, &W::EditFieldSizeTarget_TextChange,
              &W::EditFieldSizeTarget_LostFocus);
    // Three digits for each PDF page number, 0 to 999.
    EditFieldPDFfrom = make.field("EditFieldPDFfrom", Custom, {135, 220, 55, 20}, 3, Right);
    bindField(EditFieldPDFfrom, &W::EditFieldPDFfrom_Open, &W::EditFieldPDFfrom_TextChange, &W::EditFieldPDFfrom_LostFocus);
    EditFieldPDFto = make.field("EditFieldPDFto", Custom, {210, 220, 55, 20}, 3, Right);
    bindField(EditFieldPDFto, &W::EditFieldPDFto_Open, &W::EditFieldPDFto_TextChange, &W::EditFieldPDFto_LostFocus);
    // 0 digits: prefix and suffix take free text.
    EditFieldPrefix = make.field("EditFieldPrefix", Custom, {135, 250, 130, 20}, 0, Right);
    bindField(EditFieldPrefix, &W::EditFieldPrefix_Open, &W::EditFieldPrefix_TextChange, nullptr);
    EditFieldSuffix = make.field("EditFieldSuffix", Custom, {135, 280, 130, 20}, 0, Right);
    bindField(EditFieldSuffix, &W::EditFieldSuffix_Open, &W::EditFieldSuffix_TextChange, nullptr);

    // 12 to 21: the destination button, the Custom page's captions and the path label
    PushButtonWhere = make.button("PushButtonWhere", Custom, {135, 310, 130, 20}, tr("Select folder"));
    connect(PushButtonWhere, &QPushButton::clicked, this, [this] { PushButtonWhere_Action(); });
    // Captions carry their design names ("StaticText1" and so on), which is what a lookup by
    // object name finds.
    LabelSuffix = make.label("StaticText1", Custom, {50, 280, 70, 20}, tr("suffix"), Right);
    LabelWhereCustom = make.label("StaticText2", Custom, {50, 310, 70, 20}, tr("where"), Right);
    LabelSizeCustom = make.label("StaticText3", Custom, {50, 40, 70, 20}, tr("size"), Right);
    LabelPdfPages = make.label("StaticText6", Custom, {50, 220, 70, 20}, tr("pdf"), Right);
    LabelPrefix = make.label("StaticText7", Custom, {50, 250, 70, 20}, tr("prefix"), Right);
    LabelSizePixels = make.label("StaticText8", Custom, {280, 40, 60, 20}, tr("pixels"), Left);
    LabelPdfTo = make.label("StaticText11", Custom, {190, 220, 20, 20}, tr("to"), Centre);
    LabelPdfPagesUnit = make.label("StaticText12", Custom, {280, 220, 60, 20}, tr("pages"), Left);
    // Multi-line, 50 pixels high, so a long destination path wraps instead of being cut.
    StaticTextWhereValue = make.label("StaticTextWhereValue", Custom, {135, 343, 245, 50}, tr("where"), Left, true);
    connect(StaticTextWhereValue, &StaticText::MouseDown, this, [this] { StaticTextWhereValue_MouseDown(); });
    // Queued after the fields above, so it runs after their Open handlers.
    onOpen([this] { StaticTextWhereValue_Open(); });

    // 22 to 31: the position caption and the nine position buttons, in index order
    LabelWatermarkPosition = make.label("StaticText13", Watermark, {50, 40, 70, 20}, tr("position"), Right);
    // Indexes run 1 to 9 row by row; each button stores its index from construction.
    for (int index = 1; index <= 9; ++index) {
        // Example: index 6 gives row 1, column 2, so x = 170 + 40 = 210 and y = 40 + 21 = 61,
        // placed at (200, 56) on the page.
        const int row = (index - 1) / 3;
        const int column = (index - 1) % 3;
        auto *button = new RadioButtonPosition(index, TabPanelPages->page(Watermark));
        // The three rows sit at y 40, 61 and 81 in window coordinates, 20 pixels wide each.
        button->setGeometry(QRect(170 + 20 * column, 40 + (row == 0 ? 0 : row == 1 ? 21 : 41), 20, 20).translated(-kTabPanelOrigin));
        button->setAccessibleName(kPositionNames[index - 1]); // by its place, for assistive technology
        // Without this the outline would be set apart from the window colour instead of the tab
        // page's pane.
        button->setGround(make.pane);
        // No position is checked at design; the Open handlers set the stored one.
        button->setChecked(false);
        // Filled before positionButton() or setTabOrder reads the array.
        RadioButtonPositions[index - 1] = button;
        onOpen([this, button] { RadioButtonPosition_Open(button); });
        // All nine share the Watermark page as parent, so turning one on turns another off; only
        // the toggle to on runs the Action, so one click raises one Action.
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButtonPosition_Action(button);
        });
    }

    // 32 to 41: the Watermark page's settings
    LabelWatermarkText = make.label("StaticText16", Watermark, {50, 120, 70, 20}, tr("text"), Right);
    // Starts with the same text that the key WatermarkText has as its default.
    EditFieldWatermarkText = make.field("EditFieldWatermarkText", Watermark, {135, 120, 130, 20}, 0, Left,
                                        defaultWatermarkText());
    bindField(EditFieldWatermarkText, &W::EditFieldWatermarkText_Open, &W::EditFieldWatermarkText_TextChange,
              &W::EditFieldWatermarkText_LostFocus);
    EditFieldWatermarkSize = make.field("EditFieldWatermarkSize", Watermark, {135, 180, 130, 20}, 2, Right);
    bindField(EditFieldWatermarkSize, &W::EditFieldWatermarkSize_Open, &W::EditFieldWatermarkSize_TextChange,
              &W::EditFieldWatermarkSize_LostFocus);
    // Placed directly rather than through Factory, but with the same page parent and origin
    // offset.
    RectangleWatermarkColor = placed(new ColorSwatch(TabPanelPages->page(Watermark)), "RectangleWatermarkColor",
                                     kTabPanelOrigin, {135, 210, 130, 20});
    // Design colours only; the Open handler queued below runs later, once every control exists.
    RectangleWatermarkColor->setFillColor(Qt::white);
    RectangleWatermarkColor->setBorderColor(Qt::black);
    connect(RectangleWatermarkColor, &ColorSwatch::MouseDown, this, [this] { RectangleWatermarkColor_MouseDown(); });
    onOpen([this] { RectangleWatermarkColor_Open(); });
    LabelWatermarkImage = make.label("StaticText17", Watermark, {50, 240, 70, 20}, tr("image"), Right);
    // 130 x 100 for the watermark picture's thumbnail.
    ImageWellWatermarkImage = make.imageWell("ImageWellWatermarkImage", Watermark, {135, 240, 130, 100});
    onOpen([this] { ImageWellWatermarkImage_Open(); });
    // A drop hands over the list of dropped paths.
    connect(ImageWellWatermarkImage, &ImageWell::DropObject, this,
            [this](const QStringList &paths) { ImageWellWatermarkImage_DropObject(paths); });
    PushButtonWatermarkSelectImage = make.button("PushButtonWatermarkSelectImage", Watermark, {135, 350, 130, 20}, tr("Select"));
    connect(PushButtonWatermarkSelectImage, &QPushButton::clicked, this, [this] { PushButtonWatermarkSelectImage_Action(); });
    LabelWatermarkFont = make.label("StaticText19", Watermark, {280, 150, 60, 20}, tr("font"), Left);
    LabelWatermarkColor = make.label("StaticText20", Watermark, {280, 210, 60, 20}, tr("color"), Left);
    // Created with no rows and no selection; its Open handler fills it.
    PopupMenuWatermarkFont = make.popup("PopupMenuWatermarkFont", Watermark, {135, 150, 130, 20});
    connect(PopupMenuWatermarkFont, &PopupMenu::Change, this, [this] { PopupMenuWatermarkFont_Change(); });
    onOpen([this] { PopupMenuWatermarkFont_Open(); });

    // 42 to 50: Custom page's target captions, the Image page's labels and rotation pop-up
    LabelTargetKb = make.label("StaticText22", Custom, {280, 190, 60, 20}, tr("kb"), Left);
    LabelTarget = make.label("StaticText23", Custom, {50, 190, 70, 20}, tr("target"), Right);
    LabelBrightness = make.label("StaticText24", Image, {50, 70, 70, 20}, tr("brightness"), Right);
    // Design text only; its Open handler runs later.
    StaticTextBrightness = make.label("StaticTextBrightness", Image, {280, 70, 60, 20}, tr("pixels"), Left);
    onOpen([this] { StaticTextBrightness_Open(); });
    LabelContrast = make.label("StaticText26", Image, {50, 100, 70, 20}, tr("contrast"), Right);
    StaticTextContrast = make.label("StaticTextContrast", Image, {280, 100, 60, 20}, tr("pixels"), Left);
    onOpen([this] { StaticTextContrast_Open(); });
    // Four rows with "Same as Original" selected, and no separator row.
    PopupMenuRotate = make.popup("PopupMenuRotate", Image, {135, 40, 130, 20},
                                 {QStringLiteral("Same as Original"), QStringLiteral("Left"), QStringLiteral("Right"),
                                  QStringLiteral("Flip")},
                                 0);
    // Queued before the Change connection is made, and like every Open handler it runs only in
    // open().
    onOpen([this] { PopupMenuRotate_Open(); });
    connect(PopupMenuRotate, &PopupMenu::Change, this, [this] { PopupMenuRotate_Change(); });
    // Lies on the Watermark page, to the right of the image well.
    StaticTextImage = make.label("StaticTextImage", Watermark, {280, 240, 100, 20}, tr("color"), Left);
    // The unit caption to the right of the watermark size field.
    LabelWatermarkSize = make.label("StaticText27", Watermark, {280, 180, 60, 20}, tr("size"), Left);
}

// Controls 51 to 98: the Reset button, the Settings page, the sliders, the crop controls, the
// Media page and the two preset buttons below the tab panel.
void WindowOptions::CreateControls1()
{
    // A second factory reads the pane colour again; TabPanelPages already exists.
    const Factory make{this, TabPanelPages};
    // The click handler may be any callable; several labels switch to the Custom page with a field
    // focused.
    auto bindLabelClick = [this](StaticText *label, std::function<void()> handler) {
        connect(label, &StaticText::MouseDown, this, std::move(handler));
    };
    // An empty open is skipped; the change handler is always connected.
    auto bindPopup = [this](PopupMenu *popup, std::function<void()> open, std::function<void()> change) {
        if (open)
            onOpen(std::move(open));
        connect(popup, &PopupMenu::Change, this, std::move(change));
    };

    // 51
    PushButtonReset = make.button("PushButtonReset", Image, {135, 350, 130, 20}, tr("Reset"), false);
    connect(PushButtonReset, &QPushButton::clicked, this, [this] { PushButtonReset_Action(); });

    // 52 to 57: Settings page captions and summary labels
    LabelWatermark = make.label("StaticText28", Settings, {50, 250, 70, 20}, tr("watermark"), Right);
    LabelWhere = make.label("StaticText29", Settings, {50, 280, 70, 20}, tr("where"), Right);
    // A hidden summary label; clicking it shows the Custom page with the pixel field focused.
    StaticTextSize = make.label("StaticTextSize", Settings, {280, 70, 76, 20}, tr("pixels"), Left, false, true);
    bindLabelClick(StaticTextSize, [this] { showCustomPage(EditFieldSizePixels); });
    onOpen([this] { StaticTextSize_Open(); });
    // "page 1-3" is only design text; the label starts hidden.
    StaticTextPDF = make.label("StaticTextPDF", Settings, {280, 190, 100, 20}, QStringLiteral("page 1-3"), Left, false, true);
    bindLabelClick(StaticTextPDF, [this] { showCustomPage(EditFieldPDFfrom); });
    onOpen([this] { StaticTextPDF_Open(); });
    StaticTextRename = make.label("StaticTextRename", Settings, {280, 220, 100, 20}, QStringLiteral("thmb, 001"), Left, false, true);
    bindLabelClick(StaticTextRename, [this] { showCustomPage(EditFieldPrefix); });
    onOpen([this] { StaticTextRename_Open(); });
    // Multi-line and visible, with no Open handler queued here; a click only switches to the
    // Custom page, since null focuses no field.
    StaticTextWhere = make.label("StaticTextWhere", Settings, {135, 313, 245, 40}, QStringLiteral("/desktop"), Left, true);
    bindLabelClick(StaticTextWhere, [this] { showCustomPage(nullptr); });

    // 58 to 73: the Settings page's pop-ups and their captions
    LabelFormat = make.label("StaticText30", Settings, {50, 40, 70, 20}, tr("format"), Right);
    // At x 20 and 100 wide it ends at x 120, the same right edge as the 70-wide captions at x 50.
    StaticTextSizeText = make.label("StaticTextSizeText", Settings, {20, 70, 100, 20}, QStringLiteral("max. size"), Right);
    LabelQuality = make.label("StaticText32", Settings, {50, 160, 70, 20}, tr("quality"), Right);
    PopupMenuFormat = make.popup("PopupMenuFormat", Settings, {135, 40, 130, 20});
    bindPopup(PopupMenuFormat, [this] { PopupMenuFormat_Open(); }, [this] { PopupMenuFormat_Change(); });
    LabelPdf = make.label("StaticText33", Settings, {50, 190, 70, 20}, tr("pdf"), Right);
    LabelRename = make.label("StaticText34", Settings, {50, 220, 70, 20}, tr("rename"), Right);
    StaticTextTarget = make.label("StaticTextTarget", Settings, {280, 160, 100, 20}, QStringLiteral("50 kb"), Left, false, true);
    // Queued before the click binding; the order of these two calls does not affect when the Open
    // handler runs.
    onOpen([this] { StaticTextTarget_Open(); });
    bindLabelClick(StaticTextTarget, [this] { showCustomPage(EditFieldSizeTarget); });
    PopupMenuSize = make.popup("PopupMenuSize", Settings, {135, 70, 130, 20});
    bindPopup(PopupMenuSize, [this] { PopupMenuSize_Open(); }, [this] { PopupMenuSize_Change(); });
    PopupMenuQuality = make.popup("PopupMenuQuality", Settings, {135, 160, 130, 20});
    bindPopup(PopupMenuQuality, [this] { PopupMenuQuality_Open(); }, [this] { PopupMenuQuality_Change(); });
    // One design row, selected.
    PopupMenuPDF = make.popup("PopupMenuPDF", Settings, {135, 190, 130, 20}, {QStringLiteral("Same as Original")}, 0);
    bindPopup(PopupMenuPDF, [this] { PopupMenuPDF_Open(); }, [this] { PopupMenuPDF_Change(); });
    // Row 0, "don't change", is selected at design.
    PopupMenuRename = make.popup("PopupMenuRename", Settings, {135, 220, 130, 20}, kDesignRenameRows, 0);
    bindPopup(PopupMenuRename, [this] { PopupMenuRename_Open(); }, [this] { PopupMenuRename_Change(); });
    PopupMenuWatermark = make.popup("PopupMenuWatermark", Settings, {135, 250, 130, 20});
    bindPopup(PopupMenuWatermark, [this] { PopupMenuWatermark_Open(); }, [this] { PopupMenuWatermark_Change(); });
    // Starts with the rename pop-up's design rows; its Open handler runs later.
    PopupMenuWhere = make.popup("PopupMenuWhere", Settings, {135, 280, 130, 20}, kDesignRenameRows, 0);
    bindPopup(PopupMenuWhere, [this] { PopupMenuWhere_Open(); }, [this] { PopupMenuWhere_Change(); });
    // Hidden at design; a click focuses the percentage field on the Custom page.
    StaticTextPercentage = make.label("StaticTextPercentage", Settings, {318, 70, 70, 20}, tr("pixels"), Left, false, true);
    bindLabelClick(StaticTextPercentage, [this] { showCustomPage(EditFieldSizePercentage); });
    onOpen([this] { StaticTextPercentage_Open(); });
    // Row 2, "Max. Size", is selected at design.
    PopupMenuSizeMode = make.popup("PopupMenuSizeMode", Settings, {135, 100, 130, 20},
                                   {QStringLiteral("Max. Width"), QStringLiteral("Max. Height"), QStringLiteral("Max. Size")}, 2);
    bindPopup(PopupMenuSizeMode, [this] { PopupMenuSizeMode_Open(); }, [this] { PopupMenuSizeMode_Change(); });
    LabelSizeMode = make.label("StaticText38", Settings, {50, 100, 70, 20}, tr("mode"), Right);

    // 74 to 76: the Image page's rotation caption and sliders
    LabelRotate = make.label("StaticText41", Image, {50, 40, 70, 20}, tr("rotate"), Right);
    // Contrast is created before brightness, so its Open handler runs first.
    SliderContrast = make.slider("SliderContrast", Image, {135, 105, 130, 16});
    onOpen([this] { SliderContrast_Open(); });
    // With tracking off, a drag reports once on release; a value set in code also raises
    // valueChanged.
    connect(SliderContrast, &QSlider::valueChanged, this, [this] { SliderContrast_ValueChanged(); });
    SliderBrightness = make.slider("SliderBrightness", Image, {135, 75, 130, 16});
    onOpen([this] { SliderBrightness_Open(); });
    connect(SliderBrightness, &QSlider::valueChanged, this, [this] { SliderBrightness_ValueChanged(); });

    // 77 to 83: crop captions, the crop summary and the crop pop-up
    LabelCrop = make.label("StaticText44", Settings, {50, 130, 70, 20}, tr("crop"), Right);
    // Hidden at design; its click runs its own handler instead of a plain page switch.
    StaticTextCrop = make.label("StaticTextCrop", Settings, {280, 130, 100, 20}, tr("crop"), Left, false, true);
    bindLabelClick(StaticTextCrop, [this] { StaticTextCrop_MouseDown(); });
    LabelCropCustom = make.label("StaticText4", Custom, {50, 100, 70, 20}, tr("crop"), Right);
    LabelCropRatioUnit = make.label("StaticText42", Custom, {280, 130, 60, 20}, tr("ratio"), Left);
    LabelCropRatioColon = make.label("StaticText45", Custom, {190, 130, 20, 20}, QStringLiteral(":"), Centre);
    LabelPercentUnit = make.label("StaticText9", Custom, {280, 68, 60, 20}, QStringLiteral("%"), Left);
    // Row 1 is the separator; rows 2 and 3 choose the crop mode.
    PopupMenuCrop = make.popup("PopupMenuCrop", Settings, {135, 130, 130, 20},
                               {QStringLiteral("No cropping"), QStringLiteral("-"), QStringLiteral("Crop by Size"),
                                QStringLiteral("Crop by Ratio")},
                               0);
    bindPopup(PopupMenuCrop, [this] { PopupMenuCrop_Open(); }, [this] { PopupMenuCrop_Change(); });

    // 84 to 90: the Media page
    ListBoxMedia = placed(new ListBox(5, TabPanelPages->page(Media)), "ListBoxMedia", kTabPanelOrigin, {25, 70, 345, 190});
    // The first header is a single space, the fifth empty, since that column is hidden.
    ListBoxMedia->setHeaderLabels({QStringLiteral(" "), tr("name"), tr("type"), tr("date"), QString()});
    ListBoxMedia->header()->setMinimumSectionSize(0); // the check box column is narrower than the default minimum
    // Shares of the four visible columns, 6 + 40 + 30 + 24 = 100 percent; in the 345-pixel list 6
    // percent is about 20 pixels.
    ListBoxMedia->setColumnWidths(QStringLiteral("6%,40%,30%,24%"));
    // Widths stay as set; the user cannot drag the column edges.
    ListBoxMedia->header()->setSectionResizeMode(QHeaderView::Fixed);
    // The indicator shows the name column in ascending order.
    ListBoxMedia->header()->setSortIndicator(1, Qt::AscendingOrder);
    ListBoxMedia->header()->setSortIndicatorShown(true);
    // One row at a time.
    ListBoxMedia->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxMedia->setDragEnabled(false);
    ListBoxMedia->setColumnHidden(4, true); // the item's path: kept in the row, never seen
    ListBoxMedia->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBoxMedia->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Add starts disabled; Select All and Add Selected start enabled.
    PushButtonMediaAdd = make.button("PushButtonMediaAdd", Media, {60, 280, 130, 20}, tr("Add"), false);
    PushButtonMediaSelectAll = make.button("PushButtonMediaSelectAll", Media, {60, 340, 130, 20}, tr("Select All"));
    ImageWellMedia = make.imageWell("ImageWellMedia", Media, {210, 270, 130, 100});
    LabelMediaWhere = make.label("StaticText46", Media, {50, 40, 70, 20}, tr("where"), Right);
    // Design rows only; per its declaration FillMedia rebuilds this pop-up.
    PopupMenuMediaPath = make.popup("PopupMenuMediaPath", Media, {135, 40, 130, 20},
                                    {QStringLiteral("iPhoto"), QStringLiteral("Home"), QStringLiteral("-"), QStringLiteral("Computer")}, 0);
    PushButtonMediaAddSelected = make.button("PushButtonMediaAddSelected", Media, {60, 308, 130, 20}, tr("Add Selected"));
    // Binds the Media page's handlers, so it must run after all seven Media controls above exist.
    bindMediaPage();

    // 91 to 96: crop scale, crop height and its captions, the media filter, the destination note
    CheckBoxCropScale = make.checkBox("CheckBoxCropScale", Custom, {135, 160, 205, 20}, tr("Scale before crop"), true);
    onOpen([this] { CheckBoxCropScale_Open(); });
    connect(CheckBoxCropScale, &QCheckBox::toggled, this, [this] { CheckBoxCropScale_Action(); });
    // Created late and bound by hand with the same three handlers that bindField gives a field:
    // Open, select-all on focus and lost focus.
    EditFieldCropHeight = make.field("EditFieldCropHeight", Custom, {210, 100, 55, 20}, 4, Right);
    onOpen([this] { EditFieldCropHeight_Open(); });
    connect(EditFieldCropHeight, &EditField::GotFocus, this, [this] { selectAll(EditFieldCropHeight); });
    connect(EditFieldCropHeight, &EditField::LostFocus, this, [this] { cropSizeLostFocus(false); });
    // " x " is the separator here; the width field passes "x".
    connect(EditFieldCropHeight, &QLineEdit::textChanged, this,
            [this] { cropSizeTextChange(EditFieldCropHeight, "CCropHeight", " x "); });
    LabelCropTimes = make.label("StaticText47", Custom, {190, 100, 20, 20}, QStringLiteral("x"), Centre);
    LabelCropPixels = make.label("StaticText43", Custom, {280, 100, 60, 20}, tr("pixels"), Left);
    // Unchecked at design, before its toggled handler is connected.
    CheckBoxMedia = make.checkBox("CheckBoxMedia", Media, {100, 370, 200, 20}, tr("Pictures and folders only (slower)"), false);
    connect(CheckBoxMedia, &QCheckBox::toggled, this, [this] { CheckBoxMedia_Action(); });
    // Empty at design, to the right of the destination pop-up on the Settings page.
    StaticTextWhereNote = make.label("StaticTextWhereNote", Settings, {280, 280, 100, 20}, QString(), Left);

    // 97, 98: the preset buttons below the tab panel
    PushButtonSaveSettingsAs = make.button("PushButtonSaveSettingsAs", OnWindow, {60, 405, 130, 20}, tr("Save Settings as…"));
    connect(PushButtonSaveSettingsAs, &QPushButton::clicked, this, [this] { PushButtonSaveSettingsAs_Action(); });
    PushButtonSaveSettings = make.button("PushButtonSaveSettings", OnWindow, {210, 405, 130, 20}, tr("Save Settings"));
    connect(PushButtonSaveSettings, &QPushButton::clicked, this, [this] { PushButtonSaveSettings_Action(); });
    // The last handler queued, so it runs after every other control's Open handler.
    onOpen([this] { PushButtonSaveSettings_Open(); });
}

// The keyboard focus order of the layout: the Custom page's fields in reading order, then the
// Watermark page's controls; everything else follows creation order, after them. The colour
// swatch is not in the layout's order: on its page it comes after the font pop-up.
void WindowOptions::setTabOrder()
{
    // The Custom page's chain ends with the crop scale check box, created last of them.
    const std::vector<QWidget *> custom{EditFieldSizePixels, EditFieldSizePercentage, EditFieldCropWidth, EditFieldCropHeight,
                                        EditFieldCropRatio1, EditFieldCropRatio2, EditFieldSizeTarget, EditFieldPDFfrom,
                                        EditFieldPDFto, EditFieldPrefix, EditFieldSuffix, PushButtonWhere, CheckBoxCropScale};
    // The nine position buttons first, in index order.
    std::vector<QWidget *> watermark(RadioButtonPositions.begin(), RadioButtonPositions.end());
    watermark.insert(watermark.end(), {EditFieldWatermarkText, EditFieldWatermarkSize, ImageWellWatermarkImage,
                                       PushButtonWatermarkSelectImage, PopupMenuWatermarkFont, RectangleWatermarkColor});
    // Links each control to the next in its chain: the 13 Custom controls take 12 calls.
    for (const std::vector<QWidget *> *chain : {&custom, static_cast<const std::vector<QWidget *> *>(&watermark)})
        for (size_t i = 1; i < chain->size(); ++i)
            QWidget::setTabOrder((*chain)[i - 1], (*chain)[i]);
    // After the panel come the two preset buttons, Save Settings as first.
    QWidget::setTabOrder(TabPanelPages, PushButtonSaveSettingsAs);
    QWidget::setTabOrder(PushButtonSaveSettingsAs, PushButtonSaveSettings);
}
