// Media: a small browser of the disk. It lists one folder (optionally only its pictures and
// folders), offers the folder's path and two shortcuts in a pop-up, enters folders on a
// double-click, shows a thumbnail of the selected picture and hands the selected or the checked
// items to the main window's list. Its well shows, and takes dropped, the watermark picture.
#include "ui/options/WindowOptions.h"

#include "ui/hub/Hub.h"
#include "jobs/Jobs.h"
#include "ui/controls/InputHold.h"
#include "engine/FileKind.h"
#include "engine/PictureLoader.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/FileListDelegate.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>

namespace K = PreferenceKeys;

namespace {

enum MediaColumn { CheckColumn = 0, NameColumn = 1, KindColumn = 2, DateColumn = 3, PathColumn = 4 };
enum PathRow { HomeRow = 0, IPhotoRow = 1, SeparatorRow = 2, FirstPathRow = 3 };

// The main list's painting (even rows light blue, the selected row blue with white text),
// with every cell left-aligned.
class MediaListDelegate : public FileListDelegate {
public:
    using FileListDelegate::FileListDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
    }
};

bool isFolderKind(const QString &kind) { return kind.compare(QStringLiteral("Folder"), Qt::CaseInsensitive) == 0; }

// "2007.03.05": the year in full, month and day with two digits.
QString dateText(const QDateTime &modified) { return modified.date().toString(QStringLiteral("yyyy.MM.dd")); }

// The folder's path as pop-up rows: "/" and then each folder name down to the listed folder.
QStringList pathRows(const QString &folder)
{
    QStringList rows{QStringLiteral("/")};
    rows += QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return rows;
}

// The folder that the rows from "/" down to `last` name.
QString folderOfRows(const PopupMenu &popup, int last)
{
    QStringList names;
    for (int row = FirstPathRow + 1; row <= last; ++row)
        names.append(popup.List(row));
    return QStringLiteral("/") + names.join(QLatin1Char('/'));
}

void runDetached(QCoro::Task<> task) { Q_UNUSED(task); } // the coroutine runs on by itself

} // namespace

void WindowOptions::bindMediaPage()
{
    onOpen([this] { ListBoxMedia_Open(); });
    connect(ListBoxMedia, &ListBox::Change, this, [this] { ListBoxMedia_Change(); });
    connect(ListBoxMedia, &ListBox::DoubleClick, this, [this] { ListBoxMedia_DoubleClick(); });
    // Return or Enter on a folder enters it, as a double-click does, and goes no further.
    connect(ListBoxMedia, &ListBox::KeyDown, this, [this](int key, const QString &, bool &handled) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            handled = enterSelectedFolder();
    });
    connect(PushButtonMediaAdd, &QPushButton::clicked, this, [this] { PushButtonMediaAdd_Action(); });
    connect(PushButtonMediaSelectAll, &QPushButton::clicked, this, [this] { runDetached(PushButtonMediaSelectAll_Action()); });
    onOpen([this] { ImageWellMedia_Open(); });
    // A picture dropped here becomes the watermark picture, as on the Watermark page's well.
    connect(ImageWellMedia, &ImageWell::DropObject, this,
            [this](const QStringList &paths) { ImageWellWatermarkImage_DropObject(paths); });
    onOpen([this] { PopupMenuMediaPath_Open(); });
    connect(PopupMenuMediaPath, &PopupMenu::Change, this, [this] { PopupMenuMediaPath_Change(); });
    connect(PushButtonMediaAddSelected, &QPushButton::clicked, this,
            [this] { runDetached(PushButtonMediaAddSelected_Action()); });
}

// ---- Listing ----------------------------------------------------------------------------------

QCoro::Task<> WindowOptions::FillMedia()
{
    const int fill = ++mediaFill_;
    mediaFilling_ = true;
    QPointer<WindowOptions> self(this);
    try {
        if (!QFileInfo(MediaWhere).isDir())
            MediaWhere = SpecialFolders::Pictures();
        MediaWhere = QFileInfo(MediaWhere).absoluteFilePath();

        {
            const QSignalBlocker quiet(ListBoxMedia); // emptying the list is no selection change
            ListBoxMedia->DeleteAllRows();
        }
        PopupMenuMediaPath->DeleteAllRows();
        PopupMenuMediaPath->AddRow(QFileInfo(SpecialFolders::Home()).fileName());
        PopupMenuMediaPath->AddRow(QStringLiteral("iPhoto"));
        PopupMenuMediaPath->AddSeparator();
        prefs().SetString(QString::fromLatin1(K::SMediaWhere), MediaWhere);
        // Add has no row to take until a row is selected again.
        PushButtonMediaAdd->setEnabled(false);

        const bool picturesOnly = CheckBoxMedia->isChecked();
        const QFileInfoList items = QDir(MediaWhere).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &item : items) {
            const QString path = item.absoluteFilePath();
            const bool visible = !item.isHidden();
            const QString kind = Engine::fileKindText(path);
            const bool listed = picturesOnly ? (visible && isFolderKind(kind)) || Engine::isPictureFile(path) : visible;
            if (listed)
                addMediaRow(path, kind);
            co_await Jobs::turn();
            if (!self || self->mediaFill_ != fill)
                co_return; // the window went, or a newer fill took over
        }

        const QStringList rows = pathRows(MediaWhere);
        for (const QString &row : rows)
            PopupMenuMediaPath->AddRow(row);
        {
            const QSignalBlocker quiet(PopupMenuMediaPath); // selecting the listed folder does not navigate
            PopupMenuMediaPath->setListIndex(PopupMenuMediaPath->ListCount() - 1);
        }
        PushButtonMediaSelectAll->setEnabled(ListBoxMedia->ListCount() >= 1);
        mediaFilling_ = false;
    } catch (...) {
        if (self && self->mediaFill_ == fill)
            self->mediaFilling_ = false;
        Jobs::unhandled(std::current_exception());
    }
}

void WindowOptions::addMediaRow(const QString &path, const QString &kind)
{
    const QFileInfo info(path);
    ListBoxMedia->AddRow(QString());
    const int row = ListBoxMedia->LastIndex();
    ListBoxMedia->setCell(row, NameColumn, info.fileName());
    ListBoxMedia->setCell(row, KindColumn, kind);
    ListBoxMedia->setCell(row, DateColumn, dateText(info.lastModified()));
    ListBoxMedia->setCell(row, PathColumn, path);
}

QString WindowOptions::mediaItem(int row) const
{
    const QString path = ListBoxMedia->Cell(row, PathColumn);
    // A path resolves while its folder is there; the item itself may be gone.
    return !path.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).isDir() ? path : QString();
}

QString WindowOptions::iPhotoFolder()
{
    const QString originals = QDir(SpecialFolders::Pictures()).filePath(QStringLiteral("iPhoto Library/Originals"));
    return QFileInfo(originals).isDir() ? originals : SpecialFolders::Pictures();
}

// ---- Handlers ---------------------------------------------------------------------------------

void WindowOptions::ListBoxMedia_Open()
{
    ListBoxMedia->setCheckBoxColumn(CheckColumn, QStringLiteral("Add Selected")); // the button that adds the checked rows
    ListBoxMedia->setItemDelegate(new MediaListDelegate(ListBoxMedia)); // the row painting
}

void WindowOptions::PopupMenuMediaPath_Open()
{
    MediaWhere = storedString(K::SMediaWhere);
    runDetached(FillMedia());
}

void WindowOptions::PopupMenuMediaPath_Change()
{
    const int row = PopupMenuMediaPath->ListIndex();
    if (row == HomeRow)
        MediaWhere = SpecialFolders::Home();
    else if (row == IPhotoRow)
        MediaWhere = iPhotoFolder();
    else if (row >= FirstPathRow)
        MediaWhere = folderOfRows(*PopupMenuMediaPath, row);
    else
        return; // the separator, or no row
    runDetached(FillMedia());
}

void WindowOptions::CheckBoxMedia_Action() { runDetached(FillMedia()); }

void WindowOptions::ListBoxMedia_DoubleClick() { enterSelectedFolder(); }

bool WindowOptions::enterSelectedFolder()
{
    const int row = ListBoxMedia->ListIndex();
    if (row < 0)
        return false;
    const QString item = mediaItem(row);
    if (item.isEmpty() || !isFolderKind(Engine::fileKindText(item)))
        return false; // a picture is not added by a double-click
    MediaWhere = item;
    runDetached(FillMedia());
    return true;
}

void WindowOptions::ListBoxMedia_Change()
{
    const int row = ListBoxMedia->ListIndex();
    const QString item = row >= 0 ? mediaItem(row) : QString();
    const bool picture = !item.isEmpty() && Engine::isPictureFile(item);
    const bool folder = !item.isEmpty() && isFolderKind(Engine::fileKindText(item));
    ImageWellMedia->setImage(picture ? MakeImageMedia(item) : QImage());
    PushButtonMediaAdd->setEnabled(picture || folder);
    const bool hasRows = ListBoxMedia->ListCount() >= 1;
    PushButtonMediaAddSelected->setEnabled(hasRows);
    PushButtonMediaSelectAll->setEnabled(hasRows);
}

void WindowOptions::PushButtonMediaAdd_Action()
{
    const int row = ListBoxMedia->ListIndex();
    if (row < 0)
        return; // no row to take an item from
    hub_.addFile(mediaItem(row));
    hub_.CheckItems();
}

QCoro::Task<> WindowOptions::PushButtonMediaAddSelected_Action()
{
    // The rows checked when the button was pressed; a fill in between does not change them.
    QStringList items;
    for (int row = 0; row < ListBoxMedia->ListCount(); ++row)
        if (ListBoxMedia->CellCheck(row, CheckColumn))
            items.append(mediaItem(row));
    Hub &hub = hub_; // the window may close meanwhile; the application lives on
    const QPointer<QObject> alive(&hub.context());
    const InputHold::Walk walk = hub.inputHold().walk(); // the next command acts on every row added
    try {
        for (const QString &item : items) {
            if (!alive)
                co_return;
            hub.addFile(item);
            co_await Jobs::turn();
        }
        if (alive)
            hub.CheckItems();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
}

QCoro::Task<> WindowOptions::PushButtonMediaSelectAll_Action()
{
    const int fill = mediaFill_;
    QPointer<WindowOptions> self(this);
    const InputHold::Walk walk = hub_.inputHold().walk(); // the next command sees every row checked
    for (int row = 0; row < ListBoxMedia->ListCount(); ++row) {
        ListBoxMedia->setCellCheck(row, CheckColumn, true);
        co_await Jobs::turn();
        if (!self || self->mediaFill_ != fill)
            co_return; // the list was filled again: its rows start unchecked
    }
}

void WindowOptions::ImageWellMedia_Open()
{
    ImageWellMedia->setAcceptFiles(true);
    const QString stored = storedString(K::WatermarkImage);
    const QImage thumbnail = Engine::isPictureFile(stored) ? MakeImage(stored) : QImage();
    ImageWellMedia->setImage(thumbnail);
    StaticTextImage->setText(thumbnail.isNull() ? QString() : QFileInfo(stored).fileName());
}

// ---- Thumbnail --------------------------------------------------------------------------------

QSize WindowOptions::MediaThumbnailSize(QSize picture)
{
    const double ratio = double(picture.width()) / double(picture.height());
    if (ratio >= 1.33)
        return {114, std::max(1, Numbers::toInt32(114.0 / ratio))};
    return {std::max(1, Numbers::toInt32(84.0 * ratio)), 84};
}

QImage WindowOptions::MakeImageMedia(const QString &path)
{
    // No picture, a side of 0 or a picture too large to decode: nothing to show.
    return Engine::loadPicture(path, MediaThumbnailSize);
}
