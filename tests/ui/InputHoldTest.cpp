// The hold on the user's input: what reaches a window as input while a walk runs waits until the
// walk ends and then comes in its order, shortcuts in their turn; what a held event starts holds the
// rest again; everything else (a window's close, a window that goes) is not held.
#include "support/Waiting.h"
#include "ui/controls/InputHold.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

class InputHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first = new QLineEdit);
        layout->addWidget(second = new QLineEdit);
        command.setShortcut(Qt::CTRL | Qt::Key_K);
        window.addAction(&command);
        QObject::connect(&command, &QAction::triggered, [this] {
            commands.append(first->text()); // what was typed before the command had come by then
            if (onCommand)
                onCommand();
        });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(Waiting::until([this] { return window.isActiveWindow(); }));
        first->setFocus();
    }

    // Input as the window system delivers it: to the window, shortcuts offered first.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
    void commandKey() { QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier); }
    void click(QWidget *widget)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&window, widget->rect().center()));
    }
    bool delivered() { return Waiting::until([this] { return !hold.holding(); }); }

    InputHold hold; // made before the window, as the program makes it before its windows
    QWidget window;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QAction command;
    QStringList commands;            // first's text at each run of the command
    std::function<void()> onCommand; // what the command does beside
};

TEST_F(InputHoldTest, InputDuringAWalkComesAfterItInItsOrder)
{
    type("a");
    EXPECT_EQ(first->text(), "a") << "no walk: input comes at once";

    std::optional<InputHold::Walk> walk;
    walk.emplace(hold);
    type("bc");
    commandKey();
    type("d");
    click(second);
    type("e");
    EXPECT_EQ(first->text(), "a");
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(first->hasFocus());

    walk.reset();
    ASSERT_TRUE(delivered());
    EXPECT_EQ(first->text(), "abcd");
    EXPECT_EQ(commands, QStringList{"abc"}) << "the shortcut acts in its turn, once";
    EXPECT_TRUE(second->hasFocus()) << "a held click still gives focus";
    EXPECT_EQ(second->text(), "e");

    type("f");
    commandKey();
    EXPECT_EQ(second->text(), "ef") << "after the hold input comes at once again";
    EXPECT_EQ(commands.size(), 2);
}

TEST_F(InputHoldTest, AHeldEventThatStartsAWalkHoldsTheRestUntilItEnds)
{
    std::optional<InputHold::Walk> inner;
    onCommand = [&] { inner.emplace(hold); };
    {
        const InputHold::Walk outer = hold.walk();
        type("a");
        commandKey();
        type("b");
    }
    ASSERT_TRUE(Waiting::until([&] { return inner.has_value(); }));
    EXPECT_EQ(commands, QStringList{"a"});
    EXPECT_TRUE(hold.holding());
    type("c"); // behind what is still held
    EXPECT_EQ(first->text(), "a");

    inner.reset();
    ASSERT_TRUE(delivered());
    EXPECT_EQ(first->text(), "abc");
}

TEST_F(InputHoldTest, WindowsCloseAndGoDuringAWalkAndTheirInputIsDropped)
{
    auto other = std::make_unique<QLineEdit>();
    other->show();
    other->activateWindow();
    ASSERT_TRUE(Waiting::until([&] { return other->isActiveWindow(); }));
    std::optional<InputHold::Walk> walk;
    walk.emplace(hold);
    QTest::keyClick(other->windowHandle(), 'x');
    click(first);

    // A close is no input: it acts at once.
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
    EXPECT_FALSE(window.isVisible());
    other.reset(); // its held key has nowhere to go

    walk.reset();
    ASSERT_TRUE(delivered());
    EXPECT_EQ(first->text(), "");
}

TEST_F(InputHoldTest, AWalkMayOutliveTheHold)
{
    auto gone = std::make_unique<InputHold>();
    {
        const InputHold::Walk walk = gone->walk();
        QTest::keyClick(window.windowHandle(), 'x');
        gone.reset(); // the program ends during a walk: what it held goes with it
    }
    type("y");
    EXPECT_EQ(first->text(), "y");
}
