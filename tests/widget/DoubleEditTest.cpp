// The value editor: the steps of a drag (Shift finer, Control coarser), the
// click-or-drag distance, typing, Escape and the right-click reset.
#include "KitEvents.h"
#include "Widgets/DoubleEdit.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a DoubleEdit with synthetic mouse, key and hover events and checks its value, its signals
// and which of its two boxes shows. Every test gets a new widget starting at 50, shown and
// activated before the body runs. The drag helper turns a list of heights into press, moves and
// release and returns the value after each move, while the spy gathers the valueChanged reports.
// Tests that act several times on one widget carry its value and the spy's list forward, so they
// clear the spy where a fresh count matters.
class DoubleEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.resize(100, 20);
        edit.show();
        edit.activateWindow();
        // The focus check in the typing test needs an active window; a failed wait here skips the
        // test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    }
    // A press at y 100 and moves to each y (the handlers read positions
    // outside the field as a drag would deliver them), then the release; the
    // value after each move.
    std::vector<double> drag(const std::vector<int>& ys, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                             Qt::MouseButton button = Qt::LeftButton)
    {
        std::vector<double> values;
        kit::press(&edit, {50, 100}, button, {}, modifiers);
        for (int y : ys) {
            kit::move(&edit, {50, double(y)}, button, modifiers);
            values.push_back(edit.editBox->value());
        }
        // The release repeats the last height, so ys must hold at least one entry.
        kit::release(&edit, {50, double(ys.back())}, button, {}, modifiers);
        return values;
    }

    // Value 50, range 0 to 100, step 0.1 per dragged pixel: 10 pixels up give 51. The starting
    // value is also what a right click restores until setDefault changes it.
    DoubleEdit edit{50.0, 0.0, 100.0, 0.1};
    // Declared after edit because members are built in that order and the spy connects to a
    // finished widget.
    QSignalSpy changed{&edit, &DoubleEdit::valueChanged};
};

// Steps count from the press at 100, not from where stepping begins: the move to 90 adds 10 pixels
// at once, which is 1.0 plain, 0.1 with Shift and 10 with Control. With both keys held Shift wins,
// and the middle button drags like the left.
TEST_F(DoubleEditTest, DragStepsFromThePressPoint)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButton button;
        std::vector<double> values;
    } cases[] = {
        {Qt::NoModifier, Qt::LeftButton, {50.0, 50.0, 51.0, 51.1}},
        {Qt::ShiftModifier, Qt::LeftButton, {50.0, 50.0, 50.1, 50.11}},
        {Qt::ControlModifier, Qt::LeftButton, {50.0, 50.0, 60.0, 61.0}},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, {50.0, 50.0, 50.1, 50.11}},
        {Qt::NoModifier, Qt::MiddleButton, {50.0, 50.0, 51.0, 51.1}},
    };
    for (const Case& c : cases) {
        edit.setValue(50.0);
        // Drops anything setValue reported, so the count below covers the drag alone.
        changed.clear();
        // 4 pixels, then 11 counted: only the move to 90 and then 89 step.
        const std::vector<double> values = drag({96, 93, 90, 89}, c.modifiers, c.button);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << "modifiers " << c.modifiers << ", move " << i;
        EXPECT_EQ(changed.count(), 2);
        EXPECT_DOUBLE_EQ(edit.displayBox->value(), edit.editBox->value());
        EXPECT_FALSE(edit.editBox->isVisible());
    }
}

TEST_F(DoubleEditTest, ShortMovesAreNeitherClickNorStep)
{
    drag({96, 93});
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_FALSE(edit.editBox->isVisible());
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 50.0);
    // The moves lie 4 and 7 pixels from the press, and 4 + 7 = 11: the sum of those distances, not
    // the 7 pixels of net travel.
    EXPECT_FLOAT_EQ(edit.moved, 11.0f);
}

TEST_F(DoubleEditTest, DragPastTheRangeStaysAtItsEnds)
{
    // Every step still reports the value, and one large event moves no
    // further than the range.
    drag({96, 93, 90, -2000, -2010});
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 100.0);
    EXPECT_EQ(changed.count(), 3);
    // The first report is skipped because the move to 90 gives 51, still inside the range.
    for (const QList<QVariant>& args : changed.mid(1))
        EXPECT_DOUBLE_EQ(args.at(0).toDouble(), 100.0);
    // Starts from the 100 left by the first drag and goes down, so the lower end is reached.
    drag({104, 107, 110, 5000}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 0.0);
}

TEST_F(DoubleEditTest, ClickTypesEnterCommitsEscapeRestores)
{
    kit::click(&edit, {50, 10});
    ASSERT_TRUE(edit.editBox->isVisible());
    EXPECT_FALSE(edit.displayBox->isVisible());
    EXPECT_TRUE(edit.editBox->hasFocus());
    // The whole text is selected, so the typed digits replace the old value instead of joining it.
    EXPECT_EQ(edit.editBox->findChild<QLineEdit*>()->selectedText(), edit.editBox->text());
    EXPECT_TRUE(changed.isEmpty());

    // While typing the mouse is the edit box's.
    kit::press(&edit, {50, 10}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 50.0);

    QTest::keyClicks(edit.editBox, QStringLiteral("42.5"));
    // Typing alone reports nothing; the single report comes with Return.
    EXPECT_TRUE(changed.isEmpty());
    QTest::keyClick(edit.editBox, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 42.5);
    EXPECT_DOUBLE_EQ(edit.committedValue, 42.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 42.5);
    EXPECT_FALSE(edit.editBox->isVisible());
    EXPECT_TRUE(edit.displayBox->isVisible());
    EXPECT_DOUBLE_EQ(edit.displayBox->value(), 42.5);

    // What cannot be in range never becomes the value.
    kit::click(&edit, {50, 10});
    QTest::keyClicks(edit.editBox, QStringLiteral("250"));
    QTest::keyClick(edit.editBox, Qt::Key_Return);
    // Only the bound is checked, not which of the typed digits the box accepts; whatever it
    // settles on becomes the value Escape must restore below.
    EXPECT_LE(edit.editBox->value(), 100.0);
    EXPECT_DOUBLE_EQ(edit.committedValue, edit.editBox->value());
    const double committed = edit.committedValue;

    kit::click(&edit, {50, 10});
    QTest::keyClicks(edit.editBox, QStringLiteral("12.3456"));
    // Cleared after the typing, so both reports counted below come from Escape.
    changed.clear();
    QTest::keyClick(edit.editBox, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(edit.editBox->value(), committed);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(edit.editBox->isVisible());
}

TEST_F(DoubleEditTest, RightClickResetsAndReports)
{
    kit::press(&edit, {50, 10}, Qt::RightButton);
    // The value already was 50, yet the reset still reports it.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 50.0);

    edit.setValue(12.34567);
    // Values are rounded to three decimals.
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 12.346);
    edit.setDefault(7.0);
    kit::press(&edit, {50, 10}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(edit.editBox->value(), 7.0);
    EXPECT_DOUBLE_EQ(edit.committedValue, 7.0);
    EXPECT_FALSE(edit.editBox->isVisible());

    // A narrower range clamps the value and reports it.
    changed.clear();
    // The value is 7 from the reset, below the new minimum, so it rises to 10.
    edit.setMinMax(10.0, 20.0);
    EXPECT_DOUBLE_EQ(edit.minimum(), 10.0);
    EXPECT_DOUBLE_EQ(edit.displayBox->maximum(), 20.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 10.0);
}

TEST_F(DoubleEditTest, HoverLightensTheFieldWhileEnabled)
{
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(&edit, &enter);
    EXPECT_EQ(edit.displayBox->styleSheet(), QStringLiteral("QDoubleSpinBox { background-color: #444; }"));
    EXPECT_EQ(edit.cursor().shape(), Qt::SizeVerCursor);
    QApplication::sendEvent(&edit, &leave);
    EXPECT_EQ(edit.displayBox->styleSheet(), QStringLiteral("QDoubleSpinBox { background-color: #333; }"));
    edit.setEnabled(false);
    // The sheet is already the dark one from the leave event; a disabled field must not switch to
    // #444 on entry.
    QApplication::sendEvent(&edit, &enter);
    EXPECT_EQ(edit.displayBox->styleSheet(), QStringLiteral("QDoubleSpinBox { background-color: #333; }"));
}

} // namespace
