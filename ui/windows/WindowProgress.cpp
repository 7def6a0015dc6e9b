#include "ui/windows/WindowProgress.h"
#include "ui/controls/WindowChrome.h"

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
    setObjectName(QStringLiteral("WindowProgress"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowChrome::title(QStringLiteral("Converting")));
    setFixedSize(300, 120);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(50, 20, 200, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setValue(0);

    StaticText1 = new StaticText(QStringLiteral("processing"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(10, 45, 280, 20);
    StaticText1->setAlignment(Qt::AlignCenter);
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    StaticText1->setFont(font);

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(110, 80, 80, 20);
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(false);
    connect(PushButton1, &QPushButton::clicked, this, &WindowProgress::PushButton1_Action);

    ProgressBar1_Open(rows);
}

void WindowProgress::ProgressBar1_Open(int rows)
{
    ProgressBar1->setMaximum(rows);
    ProgressBar1->setValue(0);
}

void WindowProgress::PushButton1_Action()
{
    if (cancel_)
        cancel_();
    PushButton1->hide(); // it cannot be pressed a second time
}
