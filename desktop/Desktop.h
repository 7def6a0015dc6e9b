#pragma once
// The dialogs and desktop services the program asks the user or the system for. App holds one
// instance; tests replace it with a fake that answers without showing anything. Each dialog is
// modal and, once it closes, activates again the window that was active when it opened.
#include <QColor>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

class Desktop {
public:
    virtual ~Desktop() = default;

    // Choose files and folders in one dialog; empty when cancelled.
    virtual QStringList chooseFilesAndFolders(QWidget *parent);
    // Choose a folder; empty when cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &startFolder);
    // Choose one file to open (any file); empty when cancelled.
    virtual QString chooseOpenFile(QWidget *parent, const QString &startFolder);
    // The same with a dialog title.
    virtual QString chooseOpenFileTitled(QWidget *parent, const QString &startFolder, const QString &title);
    // Choose where to save; empty when cancelled.
    virtual QString chooseSaveFile(QWidget *parent, const QString &folder, const QString &suggestedName);
    // Pick a colour; none when cancelled.
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial);
    // The same with a prompt shown as the dialog's title.
    virtual std::optional<QColor> chooseColorPrompted(QWidget *parent, const QColor &initial, const QString &prompt);
    // A modal message with an OK button.
    virtual void message(QWidget *parent, const QString &text);
    // A modal caution with an explanation and buttons; the first is the default and is also the
    // answer when the dialog is closed. Returns the index of the button pressed.
    virtual int ask(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons);

    // Opens a folder in the file manager, or a web or mail address in its default application;
    // started as root with a user's home, through xdg-open run as that home's owner.
    virtual bool openUrl(const QUrl &url);
    // Starts a program with arguments (no shell), detached, as UserProgram starts it; false when
    // it could not start.
    virtual bool startDetached(const QString &program, const QStringList &arguments);
};
