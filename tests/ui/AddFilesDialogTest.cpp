// The "Add Files and Folders…" dialog: Open takes the selected files and folders together.
#include "support/TempHome.h"

#include "desktop/Desktop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTimer>

class AddFilesDialogTest : public TempHome {};

TEST_F(AddFilesDialogTest, OpenTakesSelectedFilesAndFoldersTogether)
{
    const QString file = writeFile("pics/a.png", "x");
    const QString folder = path("pics/album");
    QDir().mkpath(folder);
    writeFile("pics/album/b.png", "x");

    bool pressed = false;
    // Once the dialog is open: show the folder, select the file and the folder, press Open.
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || pressed)
            return;
        dialog->setDirectory(path("pics"));
        auto *model = dialog->findChild<QFileSystemModel *>();
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        ASSERT_TRUE(model && view);
        const QModelIndex a = model->index(file), album = model->index(folder);
        if (!a.isValid() || !album.isValid())
            return; // still listing
        view->selectionModel()->select(a, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(album, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pressed = true;
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        // A dialog still open here entered the folder instead: close it so the test ends.
        QTimer::singleShot(500, dialog, &QDialog::reject);
    });
    driver.start();

    Desktop desktop;
    QStringList chosen = desktop.chooseFilesAndFolders(nullptr);
    chosen.sort();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(chosen, (QStringList{file, folder}));
}
