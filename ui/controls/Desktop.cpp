/*
 * Wraps Qt's standard dialogs, the desktop URL opener and detached process start so that callers
 * get plain results. A cancelled chooser gives an empty list or string, a cancelled colour an
 * empty optional, and a question the index of the pressed button.
 */
#include "ui/controls/Desktop.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>

QStringList Desktop::chooseFilesAndFolders(QWidget *parent)
{
    // Qt's own dialog, so that files and folders can be chosen together.
    QFileDialog dialog(parent);
    // Qt's own dialog lets extended selection be set on its views, which is what allows files and
    // folders to be chosen together.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(QObject::tr("Add Files and Folders"));
    for (auto *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString Desktop::chooseFolder(QWidget *parent, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

QString Desktop::chooseOpenFile(QWidget *parent, const QString &startFolder)
{
    return QFileDialog::getOpenFileName(parent, QString(), startFolder);
}

QString Desktop::chooseSaveFile(QWidget *parent, const QString &folder, const QString &suggestedName)
{
    // Joins the folder and name with a slash, so "/tmp" and "a.png" give "/tmp/a.png".
    return QFileDialog::getSaveFileName(parent, QString(), folder + QLatin1Char('/') + suggestedName);
}

QString Desktop::chooseOpenFileTitled(QWidget *parent, const QString &startFolder, const QString &title)
{
    return QFileDialog::getOpenFileName(parent, title, startFolder);
}

std::optional<QColor> Desktop::chooseColor(QWidget *parent, const QColor &initial)
{
    return chooseColorPrompted(parent, initial, QString());
}

std::optional<QColor> Desktop::chooseColorPrompted(QWidget *parent, const QColor &initial, const QString &prompt)
{
    const QColor chosen = QColorDialog::getColor(initial, parent, prompt);
    // QColorDialog returns an invalid colour when cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

void Desktop::message(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    // Plain text, so the message is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

int Desktop::ask(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    QList<QPushButton *> added;
    for (const QString &caption : buttons)
        added.append(box.addButton(caption, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole));
    // With no buttons the box is never shown, and 0 is returned.
    if (added.isEmpty())
        return 0;
    box.setDefaultButton(added.first());
    // The first button is both the default and the escape button, so Return and Escape each give
    // 0.
    box.setEscapeButton(added.first());
    box.exec();
    // Closing the box without a listed button gives -1 here, which is turned into 0. With
    // {"Cancel", "Delete"}, pressing Delete returns 1.
    const int pressed = added.indexOf(static_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? 0 : pressed;
}

bool Desktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool Desktop::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
