// Action buttons mirror their action both ways; tool menus show the action
// chosen last; the labelled number rows write quietly.
#include "KitEvents.h"
#include "Widgets/ActionButtons.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/LabelEdits.h"
#include "Widgets/ToolMenu.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds actions and widgets on a shown window, changes one side (the action or its button) and
// checks the other, with signal spies to tell which changes stay silent. action() and place() give
// what they handle to the window, which frees it when the fixture goes, so the tests delete
// nothing themselves. The last test needs no window: its number rows live on the stack and are
// written to directly.
class ActionButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Wide enough for a second widget beside the first, at x 100 or 150.
        window.resize(300, 100);
        window.show();
        // A fatal failure here makes gtest skip the test body, so no test clicks into a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QAction* action(const QString& text, bool checkable = false)
    {
        auto* a = new QAction(text, &window);
        a->setCheckable(checkable);
        return a;
    }
    // Returns the concrete type, so tests reach members such as box or shortcut without a cast.
    template <class Button>
    Button* place(Button* button, int x = 0)
    {
        button->setParent(&window);
        button->move(x, 0);
        // Must come after setParent, which hides a widget; a child added to a window already on
        // screen also stays hidden until it is shown.
        button->show();
        kit::step();
        return button;
    }
    QWidget window;
};

TEST_F(ActionButtonsTest, ButtonMirrorsItsActionQuietly)
{
    QAction* a = action(QStringLiteral("Wire"), true);
    // Set before the button exists, so the first checks cover what the constructor copies rather
    // than what a later signal brings.
    a->setChecked(true);
    a->setEnabled(false);
    a->setToolTip(QStringLiteral("Wireframe"));
    auto* button = place(new ActionButton(a, 0));
    EXPECT_EQ(button->text(), QStringLiteral("Wire"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Wireframe"));
    EXPECT_EQ(button->height(), 20);

    QSignalSpy toggled(button, &QAbstractButton::toggled);
    a->setEnabled(true);
    a->setChecked(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());
    // The button lost its check through the action without emitting toggled, so code listening to
    // the button hears only changes made on the button.
    EXPECT_TRUE(toggled.isEmpty());

    // The text is taken once; a tool button follows it.
    auto* tool = place(new ActionToolButton(a), 100);
    a->setText(QStringLiteral("Wireframe"));
    EXPECT_EQ(button->text(), QStringLiteral("Wire"));
    EXPECT_EQ(tool->text(), QStringLiteral("Wireframe"));
    EXPECT_EQ(tool->popupMode(), QToolButton::InstantPopup);
}

TEST_F(ActionButtonsTest, ClickTogglesButtonAndActionAlike)
{
    QAction* a = action(QStringLiteral("Lit"), true);
    auto* button = place(new ActionButton(a, 0));
    button->resize(60, 20);
    QSignalSpy triggered(a, &QAction::triggered);
    // The action starts unchecked, so the clicks give true, then false. Checking both sides after
    // each click catches a double toggle, where one side flips the other back.
    for (bool expected : {true, false}) {
        kit::click(button, {10, 10});
        EXPECT_EQ(a->isChecked(), expected);
        EXPECT_EQ(button->isChecked(), expected);
    }
    // setChecked alone emits no triggered, so two clicks counted as two show that each click
    // really triggers the action, and once only.
    EXPECT_EQ(triggered.count(), 2);

    auto* tool = place(new ActionToolButton(a), 100);
    tool->resize(30, 20);
    kit::click(tool, {10, 10});
    EXPECT_TRUE(a->isChecked());
    EXPECT_TRUE(tool->isChecked());
    // This button was not clicked; it follows the tool button through the action they share.
    EXPECT_TRUE(button->isChecked());
}

TEST_F(ActionButtonsTest, DisablingTheButtonQuietlyDisablesItsAction)
{
    QAction* a = action(QStringLiteral("Glow"));
    auto* first = place(new ActionButton(a, 0));
    auto* second = place(new ActionButton(a, 0), 100);
    QSignalSpy changed(a, &QAction::changed);
    first->setEnabled(false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(changed.isEmpty());
    // With no changed signal from the action, the second button hears nothing and stays enabled
    // although the action is disabled.
    EXPECT_TRUE(second->isEnabled());
}

TEST_F(ActionButtonsTest, RowsSendToTheirReceivers)
{
    QAction* a = action(QStringLiteral("Environment"));
    QAction* done = action(QStringLiteral("done"));
    QSignalSpy triggered(done, &QAction::triggered);
    // The slot is named by a string and looked up at run time, so a wrong name would still compile
    // and show only as a count of zero below.
    auto* edit = place(new ActionButtonEdit(a, done, SLOT(trigger())));
    edit->resize(150, 20);
    kit::step();
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : edit->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("+"))
            buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->size(), QSize(16, 16));
    // QRect::right() is the last pixel inside: a button 100 wide at x 0 has right 99, so the plus
    // must start at 100 or later.
    EXPECT_GT(buttons[0]->x(), edit->button->geometry().right());
    kit::click(buttons[0], {8, 8});
    EXPECT_EQ(triggered.count(), 1);

    // Dies at the end of the test, before the row that sends to it; Qt drops the connection then.
    ColorBox receiver(tam::wvec4{}, false, false);
    auto* colour =
        place(new ActionButtonColor(a, tam::wvec4{1, 2, 3, 4}, &receiver, SLOT(slotChangeColor(tam::wvec4))), 150);
    EXPECT_EQ(colour->box->size(), QSize(12, 12));
    EXPECT_TRUE(colour->box->popupOnClick);
    EXPECT_TRUE(colour->box->frameWhenDisabled);
    // Differs from the row's starting 1, 2, 3, 4, so a match in the receiver comes from this
    // change.
    colour->box->slotChangeColor(tam::wvec4{9, 8, 7, 6});
    EXPECT_EQ(receiver.color, (tam::wvec4{9, 8, 7, 6}));
}

TEST_F(ActionButtonsTest, ToolMenuShowsTheActionChosenLast)
{
    QList<QAction*> actions;
    for (int i = 0; i < 7; ++i)
        actions << action(QStringLiteral("Mode %1").arg(i), true);
    actions[1]->setShortcut(QKeySequence(QStringLiteral("1")));
    actions[2]->setShortcut(QKeySequence(QStringLiteral("2")));
    auto* menu = place(new ToolMenu(actions, false, 5, true));
    menu->resize(40, 30);
    EXPECT_EQ(menu->defaultAction(), actions[5]);
    EXPECT_EQ(menu->text(), QStringLiteral("Mode 5"));
    // The shown action, 5, has no shortcut; the menu takes that of action 1, the earlier of the
    // two that have one.
    EXPECT_EQ(menu->shortcut, QKeySequence(QStringLiteral("1")));
    EXPECT_EQ(menu->shiftShortcut, QKeySequence(Qt::SHIFT + Qt::Key_1));
    EXPECT_EQ(menu->actions, actions);
    EXPECT_EQ(menu->popupMode(), QToolButton::InstantPopup);
    ASSERT_NE(actions[0]->actionGroup(), nullptr);
    EXPECT_TRUE(actions[0]->actionGroup()->isExclusive());
    EXPECT_EQ(actions[0]->actionGroup()->parent(), menu);

    // A click opens the menu at once; choosing an entry makes it the shown one.
    QTimer::singleShot(100, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // On failure this leaves the lambda only; the test body goes on to its own checks.
        ASSERT_NE(popup, nullptr);
        const QPoint at = popup->actionGeometry(actions[1]).center();
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, at);
    });
    // Does not return until the menu closes, so the timer that picks the entry has to be set
    // before this click.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    kit::step();
    EXPECT_EQ(menu->defaultAction(), actions[1]);
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_TRUE(menu->isChecked());

    // The checked look: a #333 background (the style's bevel lightens it a
    // little); unchecked the button keeps the style's own.
    EXPECT_EQ(menu->styleSheet(), QStringLiteral("QToolButton:checked { background-color: #333; }"));
    QList<QAction*> unchecked{action(QStringLiteral("x"), true), action(QStringLiteral("y"), true)};
    auto* other = place(new ToolMenu(unchecked, false, 0, true), 100);
    other->resize(40, 30);
    const QColor checkedLook = menu->grab().toImage().pixelColor(5, 5);
    const QColor uncheckedLook = other->grab().toImage().pixelColor(5, 5);
    // 0x33 is 51, so 43 to 59 passes; equal red and blue speak for a neutral grey.
    EXPECT_NEAR(checkedLook.red(), 0x33, 8);
    EXPECT_EQ(checkedLook.red(), checkedLook.blue());
    EXPECT_GT(uncheckedLook.red(), 0x80);

    QList<QAction*> plain{action(QStringLiteral("a")), action(QStringLiteral("b"))};
    // The last argument is false here, and no exclusive group is made.
    ToolMenu none(plain, true, 0, false);
    EXPECT_TRUE(none.shortcut.isEmpty());
    EXPECT_TRUE(none.shiftShortcut.isEmpty());
    EXPECT_EQ(plain[0]->actionGroup(), nullptr);
}

TEST_F(ActionButtonsTest, DelayedMenuTriggersTheShownActionOnAShortClick)
{
    QList<QAction*> actions{action(QStringLiteral("Grab")), action(QStringLiteral("Move"))};
    QSignalSpy triggered(actions[0], &QAction::triggered);
    auto* menu = place(new ToolMenu(actions, true, 0, false));
    menu->resize(40, 30);
    EXPECT_EQ(menu->popupMode(), QToolButton::DelayedPopup);
    EXPECT_EQ(menu->style()->styleHint(QStyle::SH_ToolButton_PopupDelay, nullptr, menu), 300);
    EXPECT_EQ(menu->style()->styleHint(QStyle::SH_ToolButton_PopupDelay, nullptr, nullptr), 300);
    EXPECT_TRUE(menu->styleSheet().isEmpty());
    // A press let go before the 300 ms delay is over triggers the shown action and opens no menu.
    kit::click(menu, {20, 15});
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(menu->defaultAction(), actions[0]);
}

TEST_F(ActionButtonsTest, LabelledFieldsWriteWithoutSignals)
{
    LabelEditF real(QStringLiteral("Value"), 0.123, -10.0, 10.0);
    // The starting value is rounded to two decimals although the field holds ten; the delta below
    // then adds to 0.12, not to 0.123.
    EXPECT_DOUBLE_EQ(real.spinBox->value(), 0.12);
    EXPECT_EQ(real.spinBox->decimals(), 10);
    EXPECT_EQ(real.spinBox->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QSignalSpy realChanged(real.spinBox, qOverload<double>(&QDoubleSpinBox::valueChanged));
    real.getDelta(0.5);
    EXPECT_DOUBLE_EQ(real.spinBox->value(), 0.62);
    real.getValue(3.25);
    EXPECT_DOUBLE_EQ(real.spinBox->value(), 3.25);
    EXPECT_TRUE(realChanged.isEmpty());

    LabelEditI whole(QStringLiteral("Count"), 1, -5, 5);
    QSignalSpy wholeChanged(whole.spinBox, qOverload<int>(&QSpinBox::valueChanged));
    // Fractions are cut towards zero (-2.9 gives -2, where rounding down would give -3), and 9
    // stops at the maximum, 5.
    struct Case {
        float in;
        int out;
    } cases[] = {{2.9f, 2}, {-2.9f, -2}, {9.0f, 5}};
    for (const Case& c : cases) {
        whole.getValue(c.in);
        EXPECT_EQ(whole.spinBox->value(), c.out) << c.in;
    }
    whole.getValue(3);
    EXPECT_EQ(whole.spinBox->value(), 3);
    // The field went from 1 through 2, -2 and 5 to 3, so the silence covers real changes.
    EXPECT_TRUE(wholeChanged.isEmpty());
    auto* label = whole.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Count"));
}

} // namespace
