#pragma once
// The progress window of a batch: a bar, the name of the file being converted and Cancel.
// At most one exists at a time, a window of the main window's; instance() makes a new one,
// invisible, when there is none (also after the last one was closed).
#include <QPointer>
#include <QWidget>

class QProgressBar;
class QPushButton;
class StaticText;
class WindowMain;

class WindowProgress : public QWidget {
    Q_OBJECT
public:
    static WindowProgress &instance(WindowMain &owner);
    static WindowProgress *existing(WindowMain &owner);   // none when no progress window is open

    QProgressBar *ProgressBar1 = nullptr;
    StaticText *StaticText1 = nullptr;
    QPushButton *PushButton1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit WindowProgress(WindowMain &owner);
    void ProgressBar1_Open();
    void PushButton1_Action();

    WindowMain &owner_;
    bool closed_ = false;
};
