#pragma once
// The progress window of a batch: a bar, the name of the file being converted and Cancel.
// At most one exists at a time, a window of the main window's; instance() makes a new one,
// invisible, when there is none (also after the last one was closed).
#include <QPointer>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;
class StaticText;

class WindowProgress : public QWidget {
    Q_OBJECT
public:
    // A new window starts with a bar of `rows` steps; Cancel calls `cancel`.
    static WindowProgress &instance(QWidget &owner, int rows = 0, std::function<void()> cancel = {});
    static WindowProgress *existing(QWidget &owner);   // none when no progress window is open

    QProgressBar *ProgressBarRows = nullptr;
    StaticText *StaticTextFile = nullptr;
    QPushButton *PushButtonCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    WindowProgress(QWidget &owner, int rows, std::function<void()> cancel);
    void ProgressBarRows_Open(int rows);
    void PushButtonCancel_Action();

    std::function<void()> cancel_;
    bool closed_ = false;
};
