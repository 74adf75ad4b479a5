/*
 * Drives a real main window and checks that its history list, its undo and redo actions and its
 * history switch agree with the one History instance of the process. Tests push LoggedCommand
 * objects through the fixture, act by mouse clicks or triggered actions, then compare the check
 * marks, the cursor in Current and the log of undone and redone commands. Because History is
 * shared, the fixture resets it around each test. A question box blocks the code that asks, so a
 * test arms answerNextQuestion before it triggers the action.
 */
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Scene/Command.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "TestApp.h"
#include "Scene/SceneHistory.h"
#include "FakeCommands.h"
#include "TestApp.h"
#include "MainWindow/mainwindow.h"
#include "Widgets/ActionButtons.h"

#include <QAction>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using tam::History;

namespace {

using tam::test::LoggedCommand;

// Answers the next question box with the given button and keeps its text.
void answerNextQuestion(QMessageBox::StandardButton answer, QString* text)
{
    // The timer keeps polling until a box turns up, even across several actions, and ends itself
    // after one answer. The string behind text must therefore outlive it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box is open yet, or the active modal widget is something else: try again at the next
        // tick.
        if (box == nullptr)
            return;
        *text = box->windowTitle() + "|" + box->text();
        // The text is stored before the click, since the click ends the box and lets the code that
        // asked go on.
        box->button(answer)->click();
        // The lambda runs inside the timer's own signal, so the timer may not be deleted directly
        // here.
        timer->deleteLater();
    });
    timer->start(10);
}

class HistoryListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries left in the shared history would otherwise be there when the new window starts.
        reset();
        window = new MainWindow(nullptr);
        window->resize(800, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        list = window->ui->historyList;
        ASSERT_NE(list, nullptr);
        // The list lies on a tab page and is visible only while that page is current; click()
        // needs its real geometry.
        window->ui->tabWidget->setCurrentWidget(window->ui->historyTab);
        ASSERT_TRUE(list->isVisible());
    }
    void TearDown() override
    {
        // Clearing comes first, while the window is still there. A test that deleted the window
        // itself leaves null here, and deleting null does nothing.
        reset();
        delete window;
    }
    static void reset()
    {
        History& h = History::instance();
        // Switching the history off or closing the window leaves this false, which would carry
        // over into the next test.
        h.Enabled = true;
        h.Notify = true;
        h.clear();
    }

    void push(const std::string& label) { history.push(new LoggedCommand(log, label)); }
    void pushAll(const std::vector<std::string>& labels)
    {
        for (const std::string& label : labels)
            push(label);
    }

    // Scrolling and the item layout are done by the time visualItemRect
    // returns; the click counts once the list reports it on that line.
    void click(int row)
    {
        // A failed ASSERT in this helper returns from click() only; the calling test goes on with
        // its next line.
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
        // not to the list widget.
        const QPoint at = list->visualItemRect(item).center();
        ASSERT_TRUE(list->viewport()->rect().contains(at));
        // The spy must exist before the press, or a click reported at once would be missed.
        QSignalSpy clicked(list, &QAbstractItemView::clicked);
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_TRUE(tam::test::waitFor([&] { return clicked.count() > 0; }, 2000));
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(0).value<QModelIndex>().row(), row);
    }

    // The check marks as a string: 'x' applied, '.' undone.
    std::string marks() const
    {
        // Three entries with Current at 1 give "xx.", so one comparison covers the number of
        // lines, their order and their state.
        std::string s;
        for (int i = 0; i < list->count(); ++i)
            s += list->item(i)->checkState() == Qt::Checked ? 'x' : '.';
        return s;
    }

    // As a member it outlives TearDown, which clears the commands that were created with it.
    std::vector<std::string> log;
    History& history = History::instance();
    MainWindow* window = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(HistoryListTest, ShowsOneCheckedLinePerEntryAndTheActionsStepOnce)
{
    pushAll({"Add Objects", "Set Parent", "Erase Objects"});
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Set Parent"));
    EXPECT_EQ(marks(), "xxx");
    // Enabled and nothing more: the user can neither select a line nor toggle its check box
    // directly, so the marks change only with the history.
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(0xCCCCCC));
    EXPECT_EQ(list->currentRow(), 2);

    window->ui->actionUndo->trigger();
    // Current is the index of the last applied entry: 2 after three pushes, 1 after one undo, and
    // -1 once everything is undone.
    EXPECT_EQ(history.Current, 1);
    EXPECT_EQ(marks(), "xx.");
    EXPECT_EQ(list->item(2)->foreground().color(), QColor(0x888888));
    window->ui->actionUndo->trigger();
    window->ui->actionUndo->trigger();
    EXPECT_EQ(history.Current, -1);
    EXPECT_EQ(marks(), "...");
    window->ui->actionUndo->trigger(); // nothing left: must not redo the first line
    EXPECT_EQ(history.Current, -1);
    EXPECT_EQ(marks(), "...");

    window->ui->actionRedo->trigger();
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(marks(), "x..");
    window->ui->actionRedo->trigger();
    window->ui->actionRedo->trigger();
    window->ui->actionRedo->trigger(); // nothing left: must not undo the last line
    EXPECT_EQ(history.Current, 2);
    EXPECT_EQ(marks(), "xxx");
    // Four undos and four redos were triggered, but only three of each are logged: the extra ones
    // ran no command.
    EXPECT_EQ(log, (std::vector<std::string>{"undo Erase Objects", "undo Set Parent", "undo Add Objects",
                                             "redo Add Objects", "redo Set Parent", "redo Erase Objects"}));

    // A new push after undos removes the undone lines.
    window->ui->actionUndo->trigger();
    window->ui->actionUndo->trigger();
    push("Link Objects");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Link Objects"));
    EXPECT_EQ(marks(), "xx");

    // A full history drops its oldest line with its oldest entry.
    history.clear();
    EXPECT_EQ(list->count(), 0);
    // The labels run from "0" to "1000", one more than the history holds, so "0" goes and "1"
    // becomes the first line.
    for (int i = 0; i < 1001; ++i)
        push(std::to_string(i));
    ASSERT_EQ(list->count(), 1000);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1"));
}

TEST_F(HistoryListTest, ClickingALineWalksTheHistoryToIt)
{
    pushAll({"a", "b", "c", "d", "e"});

    click(1); // an applied line before the cursor: undo back to it
    EXPECT_EQ(history.Current, 1);
    EXPECT_EQ(marks(), "xx...");
    EXPECT_EQ(list->currentRow(), 1);
    // From 4 to 1 the entries 4, 3 and 2 are undone, newest first; the clicked one stays applied.
    EXPECT_EQ(log, (std::vector<std::string>{"undo e", "undo d", "undo c"}));

    log.clear();
    click(1); // the line at the cursor: undo it
    EXPECT_EQ(history.Current, 0);
    EXPECT_EQ(marks(), "x....");
    EXPECT_EQ(log, (std::vector<std::string>{"undo b"}));

    log.clear();
    click(3); // an undone line three places on: redo three entries
    EXPECT_EQ(history.Current, 3);
    EXPECT_EQ(marks(), "xxxx.");
    EXPECT_EQ(log, (std::vector<std::string>{"redo b", "redo c", "redo d"}));

    // The first click walks back from 3 to 0. The second then hits the line at the cursor and
    // undoes it too, which gives -1.
    click(0);
    click(0);
    EXPECT_EQ(history.Current, -1);
    EXPECT_EQ(marks(), ".....");
}

TEST_F(HistoryListTest, GroupingFoldsLines)
{
    push("before");
    history.beginGroup(40, "Set Tool", false);
    pushAll({"a", "b", "c"});
    history.endGroup();
    // The three commands pushed between beginGroup and endGroup share one line, which follows
    // "before".
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Set Tool"));

    pushAll({"x", "y"});
    ASSERT_EQ(list->count(), 4);
    history.groupLast(2, "Move Children");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Move Children"));
    EXPECT_EQ(marks(), "xxx");
    EXPECT_EQ(list->currentRow(), 2);

    // An oversized count folds the newest group and what follows it, never
    // the lines before it.
    push("z");
    // The lines are now "before", "Set Tool", "Move Children" and "z". Only the last two fold, so
    // three remain.
    history.groupLast(50, "Everything");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Set Tool"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Everything"));
    EXPECT_EQ(history.count(), 3);

    // One click on the line at the cursor undoes the whole nested group, newest command first: z,
    // then y and x from the inner group.
    click(2);
    EXPECT_EQ(history.Current, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"undo z", "undo y", "undo x"}));
    click(0);
    EXPECT_EQ(history.Current, 0);
    // The log was not cleared, so it still starts with the first click's three entries. "before"
    // is the clicked line and stays applied.
    EXPECT_EQ(log, (std::vector<std::string>{"undo z", "undo y", "undo x", "undo c", "undo b", "undo a"}));
}

// An erased object lives on in its erase command. Closing the window lets the
// history go of it before the viewport checks, at its destruction, that no
// object is left (a fatal check).
TEST_F(HistoryListTest, ClosingTheWindowEmptiesTheHistoryBeforeTheViewportGoes)
{
    tam::Scene& scene = tam::Scene::instance();
    ASSERT_NE(scene.RootTool, nullptr);
    tam::Tool* object = scene.RootTool->addChild(
        new tam::Tool(tam::Shared<tam::Element>(), tam::mat34(), tam::mat34(), tam::Material()));
    history.push(new tam::CommandEraseObjects(object));
    ASSERT_EQ(history.count(), 1);
    // The object has left the scene tree, so from here on the erase command keeps it alive.
    ASSERT_TRUE(scene.RootTool->Children.empty());

    EXPECT_TRUE(window->close());
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(history.Enabled);
    delete window; // the viewport's live-count checks pass
    // TearDown deletes this pointer as well, so it must not keep the old address.
    window = nullptr;
    EXPECT_EQ(tam::Tool::COUNT, 0);
}

// While an interaction runs the switch does nothing, not even ask.
TEST_F(HistoryListTest, TheHistorySwitchWaitsForTheInteraction)
{
    pushAll({"a", "b"});
    window->viewport->View->InAction = 1;
    QString asked;
    // No box appears for the first trigger, so this timer stays armed and answers the question of
    // the second one.
    answerNextQuestion(QMessageBox::Yes, &asked);
    window->ui->actionEnable_History->trigger();
    // About ten ticks of the answering timer, so a box that opened late would still be noticed in
    // asked.
    QTest::qWait(100);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(history.Enabled);
    EXPECT_EQ(history.count(), 2);
    EXPECT_TRUE(window->ui->actionEnable_History->isChecked());
    EXPECT_EQ(window->ui->actionEnable_History->text(), QStringLiteral("History ON"));

    window->viewport->View->InAction = 0;
    window->ui->actionEnable_History->trigger();
    ASSERT_TRUE(tam::test::waitFor([&] { return !asked.isEmpty(); }, 3000));
    EXPECT_FALSE(history.Enabled);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(window->ui->actionEnable_History->isChecked());
}

// The switch in the History tab says what state the history is in.
TEST_F(HistoryListTest, TheHistoryTabSwitchShowsTheHistorysState)
{
    ActionButton* button = nullptr;
    for (ActionButton* b : window->findChildren<ActionButton*>())
        if (b->action == window->ui->actionEnable_History)
            button = b;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("History ON"));
    EXPECT_TRUE(button->isChecked());

    // Nothing was pushed and no answer is armed: with an empty history the switch goes off without
    // a question.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    EXPECT_FALSE(history.Enabled);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->text(), QStringLiteral("History OFF"));

    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    EXPECT_TRUE(history.Enabled);
    EXPECT_EQ(button->text(), QStringLiteral("History ON"));
}

TEST_F(HistoryListTest, SwitchingTheHistoryOffAsksAndClears)
{
    pushAll({"a", "b"});
    QString asked;

    answerNextQuestion(QMessageBox::No, &asked);
    window->ui->actionEnable_History->trigger();
    EXPECT_EQ(asked, QStringLiteral("Tamvoral|Clear History?"));
    // Triggering a checkable action toggles it before the question is answered, so a No has to set
    // the check mark back.
    EXPECT_TRUE(window->ui->actionEnable_History->isChecked());
    EXPECT_EQ(window->ui->actionEnable_History->text(), QStringLiteral("History ON"));
    EXPECT_TRUE(history.Enabled);
    EXPECT_EQ(list->count(), 2);

    answerNextQuestion(QMessageBox::Yes, &asked);
    window->ui->actionEnable_History->trigger();
    EXPECT_FALSE(window->ui->actionEnable_History->isChecked());
    EXPECT_EQ(window->ui->actionEnable_History->text(), QStringLiteral("History OFF"));
    EXPECT_FALSE(history.Enabled);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(history.count(), 0);
    push("while off");
    EXPECT_EQ(list->count(), 0);
    // With the history off and empty, both actions only have to return without harm.
    window->ui->actionUndo->trigger();
    window->ui->actionRedo->trigger();

    window->ui->actionEnable_History->trigger(); // on again: nothing to ask
    EXPECT_TRUE(history.Enabled);
    EXPECT_EQ(window->ui->actionEnable_History->text(), QStringLiteral("History ON"));
    push("c");
    EXPECT_EQ(list->count(), 1);

    // The same question was asked before; without clearing, the old text would satisfy the check
    // below.
    asked.clear();
    answerNextQuestion(QMessageBox::No, &asked);
    window->ui->actionClear_History->trigger();
    EXPECT_EQ(asked, QStringLiteral("Tamvoral|Clear History?"));
    EXPECT_EQ(list->count(), 1);
    answerNextQuestion(QMessageBox::Yes, &asked);
    window->ui->actionClear_History->trigger();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(history.count(), 0);
}

} // namespace
