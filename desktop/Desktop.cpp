#include "desktop/Desktop.h"

#include "platform/UserProgram.h"
#include "ui/controls/ReturnFocus.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>

namespace {
// The paths selected in the dialog's file view; none when nothing is selected there.
QStringList selectedInView(const QFileDialog &dialog)
{
    QStringList paths;
    for (const auto *view : dialog.findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->selectionModel())
            continue;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            paths.append(index.data(QFileSystemModel::FilePathRole).toString());
        if (!paths.isEmpty())
            break;
    }
    return paths;
}
} // namespace

QStringList Desktop::chooseFilesAndFolders(QWidget *parent)
{
    const ReturnFocusAfterPrompt returnFocus;
    // Qt's own dialog, so that files and folders can be chosen together: Open takes what is
    // selected, folders included, instead of entering a selected folder (a double-click still
    // enters it). With nothing selected in the view, the typed names count.
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(QObject::tr("Add Files and Folders"));
    for (auto *view : dialog.findChildren<QAbstractItemView *>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList chosen;
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (open) {
        QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            QDialog &box = dialog; // the file dialog's own accept and done, called as a dialog's
            chosen = selectedInView(dialog);
            if (chosen.isEmpty())
                box.accept(); // the dialog's own handling of typed names
            else
                box.done(QDialog::Accepted);
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return chosen.isEmpty() ? dialog.selectedFiles() : chosen;
}

QString Desktop::chooseFolder(QWidget *parent, const QString &startFolder)
{
    const ReturnFocusAfterPrompt returnFocus;
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

QString Desktop::chooseOpenFile(QWidget *parent, const QString &startFolder)
{
    const ReturnFocusAfterPrompt returnFocus;
    return QFileDialog::getOpenFileName(parent, QString(), startFolder);
}

QString Desktop::chooseSaveFile(QWidget *parent, const QString &folder, const QString &suggestedName)
{
    const ReturnFocusAfterPrompt returnFocus;
    return QFileDialog::getSaveFileName(parent, QString(), folder + QLatin1Char('/') + suggestedName);
}

QString Desktop::chooseOpenFileTitled(QWidget *parent, const QString &startFolder, const QString &title)
{
    const ReturnFocusAfterPrompt returnFocus;
    return QFileDialog::getOpenFileName(parent, title, startFolder);
}

std::optional<QColor> Desktop::chooseColor(QWidget *parent, const QColor &initial)
{
    return chooseColorPrompted(parent, initial, QString());
}

std::optional<QColor> Desktop::chooseColorPrompted(QWidget *parent, const QColor &initial, const QString &prompt)
{
    const ReturnFocusAfterPrompt returnFocus;
    const QColor chosen = QColorDialog::getColor(initial, parent, prompt);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

void Desktop::message(QWidget *parent, const QString &text)
{
    const ReturnFocusAfterPrompt returnFocus;
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

int Desktop::ask(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons)
{
    const ReturnFocusAfterPrompt returnFocus;
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(explanation);
    QList<QPushButton *> added;
    for (const QString &caption : buttons)
        added.append(box.addButton(caption, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::DestructiveRole));
    if (added.isEmpty())
        return 0;
    box.setDefaultButton(added.first());
    box.setEscapeButton(added.first());
    box.exec();
    const int pressed = added.indexOf(static_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? 0 : pressed;
}

bool Desktop::openUrl(const QUrl &url)
{
    if (!UserProgram::asHomeOwner())
        return QDesktopServices::openUrl(url);
    // The desktop's opener starts the application the user chose for the address, which Qt's
    // services would start as root: it runs as the home's owner instead.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qWarning("LumenCrafter 2: %s not opened: no xdg-open found", qPrintable(url.toDisplayString()));
        return false;
    }
    return UserProgram::startDetached(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

bool Desktop::startDetached(const QString &program, const QStringList &arguments)
{
    return UserProgram::startDetached(program, arguments);
}
