#include "ui/windows/WindowProgress.h"
#include "ui/controls/WindowChrome.h"

#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/StaticText.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>

WindowProgress *WindowProgress::existing(QWidget &owner)
{
    // A closed window is on its way out (it deletes itself on the next turn): it counts as none.
    for (WindowProgress *window : owner.findChildren<WindowProgress *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!window->closed_)
            return window;
    }
    return nullptr;
}

void WindowProgress::closeEvent(QCloseEvent *event)
{
    closed_ = true;
    QWidget::closeEvent(event);
}

WindowProgress &WindowProgress::instance(QWidget &owner, int rows, std::function<void()> cancel)
{
    if (WindowProgress *window = existing(owner))
        return *window;
    auto *window = new WindowProgress(owner, rows, std::move(cancel)); // owned by the main window; deletes itself when closed
    // Placed over the main window, as a sheet of it would be.
    QRect frame = window->geometry();
    frame.moveCenter(owner.geometry().center());
    window->move(frame.topLeft());
    return *window;
}

WindowProgress::WindowProgress(QWidget &owner, int rows, std::function<void()> cancel)
    : QWidget(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , cancel_(std::move(cancel))
{
    setAccessibleWindowRole(*this, QAccessible::Dialog); // a sheet of the main window
    setObjectName(QStringLiteral("WindowProgress"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowChrome::title(QStringLiteral("Converting")));
    setFixedSize(300, 120);

    ProgressBarRows = new QProgressBar(this);
    ProgressBarRows->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBarRows->setAccessibleName(QStringLiteral("Progress")); // what a screen reader names it
    ProgressBarRows->setGeometry(50, 20, 200, 20);
    ProgressBarRows->setTextVisible(false);
    ProgressBarRows->setRange(0, 0);
    ProgressBarRows->setValue(0);

    StaticTextFile = new StaticText(QStringLiteral("processing"), this);
    StaticTextFile->setObjectName(QStringLiteral("StaticText1"));
    StaticTextFile->setGeometry(10, 45, 280, 20);
    StaticTextFile->setAlignment(Qt::AlignCenter);
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    StaticTextFile->setFont(font);

    PushButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    PushButtonCancel->setObjectName(QStringLiteral("PushButton1"));
    PushButtonCancel->setGeometry(110, 80, 80, 20);
    PushButtonCancel->setAutoDefault(false);
    PushButtonCancel->setDefault(false);
    connect(PushButtonCancel, &QPushButton::clicked, this, &WindowProgress::PushButtonCancel_Action);

    ProgressBarRows_Open(rows);
}

void WindowProgress::ProgressBarRows_Open(int rows)
{
    ProgressBarRows->setMaximum(rows);
    ProgressBarRows->setValue(0);
}

void WindowProgress::PushButtonCancel_Action()
{
    if (cancel_)
        cancel_();
    PushButtonCancel->hide(); // it cannot be pressed a second time
}
