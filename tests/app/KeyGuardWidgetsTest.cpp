// The key guard beside Qt's own widgets: a held key types and steps in fields, menus and combo
// boxes as in a plain Qt program, the pop-ups they open and close as they go included; beside an
// assistive client, a key the client keeps or a client that leaves holds no shortcut back, and
// the keys typed at once after a key that opened a window reach that window.
#include "GuardedKeys.h"
#include "support/Waiting.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class KeyGuardWidgetsTest : public ::testing::Test, public TypedKeys {
protected:
    // The window X sends the keys to: an open pop-up holds the keyboard; when a window opened or
    // closed, the one in front once the window system has answered.
    QWindow &front() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return *popup->windowHandle();
        if (!QGuiApplication::focusWindow())
            drain();
        EXPECT_NE(QGuiApplication::focusWindow(), nullptr);
        return *QGuiApplication::focusWindow();
    }

    void drain() override { EXPECT_TRUE(Waiting::untilIdle(nullptr)); }

    // Shows the window in front, as a click on it would.
    static void activate(QWidget &window)
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, Waiting::Deadline));
    }

    static void focus(QWidget &widget)
    {
        widget.setFocus();
        EXPECT_TRUE(Waiting::until([&] { return QApplication::focusWidget() == &widget; }));
    }

    void TearDown() override
    {
        bridge_.copies = ListeningBridge::Copies::None;
        guarded_.on = true;
        drain();
    }
};

// A window made ready for a hold, and what the hold is to change.
struct Scene {
    std::unique_ptr<QWidget> window;
    std::function<QString()> state;
};

QStringList names(const QString &stem, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << stem + QString::number(i);
    return list;
}

} // namespace

TEST_F(KeyGuardWidgetsTest, AHeldKeyTypesAndStepsAsInAPlainQtProgramWhilePopupsComeAndGo)
{
    const auto fieldScene = [this](const QString &text) {
        auto window = std::make_unique<QWidget>();
        auto *field = new QLineEdit(text, window.get());
        field->setCompleter(new QCompleter(QStringList{"p1.jpg", "p19.jpg", "p199.jpg", "p199.jpeg", "p1999999.jpg"}, field));
        activate(*window);
        focus(*field);
        field->end(false);
        return Scene{std::move(window), [field] { return field->text(); }};
    };
    // A menu bar of five menus, the menu `open` shown as Alt and its letter show it.
    const auto menuScene = [this](int open) {
        auto window = std::make_unique<QMainWindow>();
        for (const char *title : {"File", "Edit", "View", "Window", "Help"}) {
            QMenu *menu = window->menuBar()->addMenu(QString::fromLatin1(title));
            for (const QString &name : names(QString::fromLatin1(title), 6))
                menu->addAction(name);
        }
        window->setCentralWidget(new QLineEdit);
        activate(*window);
        QMenuBar *bar = window->menuBar();
        bar->setActiveAction(bar->actions().at(open));
        EXPECT_TRUE(Waiting::until([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }));
        return Scene{std::move(window), [] {
                         auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                         return menu ? menu->title() + "/" + (menu->activeAction() ? menu->activeAction()->text() : QString()) : QString("closed");
                     }};
    };
    const auto comboScene = [this](bool listOpen) {
        auto window = std::make_unique<QWidget>();
        auto *combo = new QComboBox(window.get());
        combo->addItems(names("item", 12));
        activate(*window);
        focus(*combo);
        if (listOpen) {
            combo->showPopup();
            EXPECT_TRUE(Waiting::until([] { return QApplication::activePopupWidget() != nullptr; }));
        }
        return Scene{std::move(window), [combo] {
                         return combo->itemText(combo->view()->isVisible() ? combo->view()->currentIndex().row() : combo->currentIndex());
                     }};
    };
    const struct {
        const char *name;
        Qt::Key key;
        QString text;
        int repeated;
        std::function<Scene()> scene;
        std::string after; // as a plain Qt program leaves it
    } cases[] = {
        {"BackSpace in a completing field", Qt::Key_Backspace, {}, Repeated, [&] { return fieldScene("p199.jpg"); }, "p1"},
        {"a letter in a completing field", Qt::Key_9, "9", Repeated, [&] { return fieldScene("p1"); }, "p1999999"},
        {"Right in the menu bar", Qt::Key_Right, {}, 3, [&] { return menuScene(0); }, "Help/Help0"},
        {"Left in the menu bar", Qt::Key_Left, {}, 3, [&] { return menuScene(4); }, "File/File0"},
        {"Down in an open menu", Qt::Key_Down, {}, 3, [&] { return menuScene(0); }, "File/File3"},
        {"Down in a combo box", Qt::Key_Down, {}, Repeated, [&] { return comboScene(false); }, "item6"},
        {"Down in a combo box's list", Qt::Key_Down, {}, Repeated, [&] { return comboScene(true); }, "item6"},
    };
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        bridge_.copies = copies;
        for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + nameOf(repeats) + ", " + nameOf(copies));
                std::string plain;
                for (const bool guarded : {false, true}) {
                    guarded_.on = guarded;
                    const Scene scene = c.scene();
                    hold(c.key, Qt::NoModifier, repeats, c.text, c.repeated);
                    drain();
                    EXPECT_EQ(scene.state().toStdString(), guarded ? plain : c.after) << (guarded ? "guarded, beside the plain program's" : "plain");
                    plain = scene.state().toStdString();
                }
            }
        }
    }
}

// A held Escape closes one thing: the list a combo box opened, never the dialog behind it.
TEST_F(KeyGuardWidgetsTest, AHeldEscapeClosesAPopupAndNotTheWindowBehindIt)
{
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        bridge_.copies = copies;
        for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
            SCOPED_TRACE(std::string(nameOf(repeats)) + ", " + nameOf(copies));
            QDialog dialog;
            auto *combo = new QComboBox(&dialog);
            combo->addItems(names("item", 4));
            activate(dialog);
            focus(*combo);
            combo->showPopup();
            ASSERT_TRUE(Waiting::until([] { return QApplication::activePopupWidget() != nullptr; }));
            hold(Qt::Key_Escape, Qt::NoModifier, repeats);
            drain();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(dialog.isVisible());
        }
    }
}

// A shortcut beside a client that keeps a key of its own (a screen reader's command key), or that
// keeps it and leaves: no copy of that key comes, and the shortcut acts all the same.
TEST_F(KeyGuardWidgetsTest, AShortcutActsAfterAKeyWhoseCopyNeverComes)
{
    QMainWindow window;
    auto *field = new QLineEdit;
    window.setCentralWidget(field);
    QAction action;
    action.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_BracketRight));
    window.addAction(&action);
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++runs; });
    bridge_.keeps = [](const QKeyEvent &key) { return key.key() == Qt::Key_F12; };
    for (const auto copies : {ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        for (const bool leaves : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(copies)) + (leaves ? ", the client leaves" : ", the client stays"));
            bridge_.copies = copies;
            activate(window);
            focus(*field);
            const int before = runs;
            tap(Qt::Key_F12, Qt::NoModifier);
            if (leaves)
                bridge_.copies = ListeningBridge::Copies::None;
            chord(Qt::Key_BracketRight);
            EXPECT_TRUE(Waiting::until([&] { return runs == before + 1; })) << runs - before;
            drain();
            EXPECT_EQ(runs, before + 1);
            EXPECT_EQ(field->text(), "");
        }
    }
}

namespace {

// A dialog a shortcut opens, with a name field; Ctrl+W closes it, as the program's windows do.
class NameDialog : public QDialog {
public:
    explicit NameDialog(QWidget *parent)
        : QDialog(parent)
    {
        (new QVBoxLayout(this))->addWidget(&field);
    }
    QLineEdit field{this};

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_W && !event->isAutoRepeat())
            close();
        else
            QDialog::keyPressEvent(event);
    }
};

} // namespace

// Beside a client, keys typed at once after a shortcut that opened a window reach that window, as
// the window system sends them there once the shortcut has acted; the keys typed before it stay
// with the window they were typed in.
TEST_F(KeyGuardWidgetsTest, KeysTypedAheadAfterAShortcutOpenedAWindowReachThatWindow)
{
    QMainWindow window;
    auto *field = new QLineEdit;
    window.setCentralWidget(field);
    NameDialog dialog(&window);
    QAction open;
    open.setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
    window.addAction(&open);
    QObject::connect(&open, &QAction::triggered, [&] {
        dialog.field.clear();
        dialog.field.setFocus();
        dialog.show();
        dialog.activateWindow();
    });
    for (const auto copies : {ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        SCOPED_TRACE(nameOf(copies));
        bridge_.copies = copies;
        activate(window);
        focus(*field);
        field->clear();
        type("ab");
        chord(Qt::Key_Comma);
        type("whiskey");
        drain();
        EXPECT_EQ(field->text(), "ab");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.field.text(), "whiskey");

        dialog.hide();
        activate(window);
        chord(Qt::Key_Comma);
        chord(Qt::Key_W);
        drain();
        EXPECT_FALSE(dialog.isVisible()) << "Ctrl+W typed at once did not close the dialog Ctrl+, opened";
        EXPECT_EQ(field->text(), "ab");
    }
}

// Beside a client, a command chosen from a menu by its keys runs once the choosing has returned (a
// queued call) and opens a question: the keys typed at once after the Return that chose it answer
// the question, in their order, as in a program whose menu runs its command at once.
TEST_F(KeyGuardWidgetsTest, AReturnTypedAheadAfterAMenuChoseACommandReachesTheQuestionItOpens)
{
    QMainWindow window;
    auto *field = new QLineEdit;
    window.setCentralWidget(field);
    int fieldReturns = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++fieldReturns; });
    QMenu *help = window.menuBar()->addMenu("Help");
    help->addAction("Help0");
    QAction *reset = help->addAction("Reset…");
    std::unique_ptr<QMessageBox> question;
    int asked = 0;
    QObject::connect(reset, &QAction::triggered, [&] {
        QMetaObject::invokeMethod(
            &window,
            [&] {
                ++asked;
                question->show();
                question->activateWindow();
            },
            Qt::QueuedConnection);
    });
    const struct {
        const char *name;
        std::vector<Qt::Key> typedAhead;
        QMessageBox::StandardButton answer;
    } cases[] = {
        {"Return", {Qt::Key_Return}, QMessageBox::Cancel}, // the default button
        {"Tab, Return", {Qt::Key_Tab, Qt::Key_Return}, QMessageBox::Yes},
    };
    for (const auto copies : {ListeningBridge::Copies::Late, ListeningBridge::Copies::AtOnce})
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + nameOf(copies));
        bridge_.copies = copies;
        question = std::make_unique<QMessageBox>(QMessageBox::Question, "Reset", "Are you sure?", QMessageBox::Cancel | QMessageBox::Yes, &window);
        question->setDefaultButton(QMessageBox::Cancel);
        question->setWindowModality(Qt::WindowModal);
        activate(window);
        focus(*field);
        QMenuBar *bar = window.menuBar();
        bar->setActiveAction(help->menuAction());
        ASSERT_TRUE(Waiting::until([&] { return QApplication::activePopupWidget() == help; }));
        help->setActiveAction(reset);
        const int before = asked;
        tap(Qt::Key_Return, Qt::NoModifier, false, "\r");
        for (const Qt::Key key : c.typedAhead)
            tap(key, Qt::NoModifier);
        EXPECT_TRUE(Waiting::until([&] { return asked == before + 1 && !question->isVisible(); }))
            << "asked " << asked - before << ", the question " << (question->isVisible() ? "open" : "closed");
        drain();
        EXPECT_EQ(asked, before + 1);
        EXPECT_EQ(question->result(), c.answer);
        EXPECT_EQ(fieldReturns, 0);
    }
}
