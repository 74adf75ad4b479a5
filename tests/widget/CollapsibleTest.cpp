// Foldable sections: header texts and fold state under clicks, the header
// row, folding while disabled, highlighting, renaming and list rows.
#include "KitEvents.h"
#include "Widgets/Collapsible.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// The tests create sections with new and do not delete them: place() hands them to the window's
// layout, which makes them children of the window, and they go with it when the fixture ends.
class CollapsibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 300);
        new QVBoxLayout(&window);
    }
    // Both are globals that outlive a test. A prompt may hold references to the locals of the test
    // that set it, so it must not stay in place for the next one.
    void TearDown() override
    {
        collapseWhenDisabled = false;
        textPrompt = nullptr;
    }
    // Puts the section into the shown window.
    template <class Section>
    Section* place(Section* section)
    {
        window.layout()->addWidget(section);
        window.show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the section.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        kit::step();
        return section;
    }
    // In the widget's own coordinates, as the click helper is given them: a header of 300 x 20
    // gives (149, 9), since QRect::center() works in whole pixels.
    static QPoint middle(QWidget* w) { return w->rect().center(); }

    QWidget window;
};

TEST_F(CollapsibleTest, HeaderClicksFoldAndUnfoldWithThePrefix)
{
    auto* section = place(new CollapsibleWidget(QStringLiteral("Tools"), nullptr, false));
    EXPECT_EQ(section->button->text(), QStringLiteral("-  Tools"));
    EXPECT_TRUE(section->content->isVisible());
    EXPECT_EQ(section->content->objectName(), QStringLiteral("CollapsibleWidget"));

    // The prefix tells the state: "-" stands before the title of an open section, "+" before that
    // of a folded one.
    kit::click(section->button, middle(section->button));
    EXPECT_EQ(section->button->text(), QStringLiteral("+  Tools"));
    EXPECT_FALSE(section->button->isChecked());
    EXPECT_FALSE(section->content->isVisible());

    kit::click(section->button, middle(section->button));
    EXPECT_EQ(section->button->text(), QStringLiteral("-  Tools"));
    EXPECT_TRUE(section->content->isVisible());

    // expand changes the fold, not the text.
    section->expand(false);
    EXPECT_FALSE(section->content->isVisible());
    EXPECT_FALSE(section->button->isChecked());
    // After expand() the prefix can disagree with the fold. A caller that wants them to agree
    // calls setAwareText() on the button afterwards, as the disabling test does.
    EXPECT_EQ(section->button->text(), QStringLiteral("-  Tools"));
}

TEST_F(CollapsibleTest, HeaderRowReadsHeaderAddRefreshClear)
{
    auto* plain = place(new CollapsibleWidget(QStringLiteral("Plain"), nullptr, false));
    auto* full = place(new CollapsibleWidget(QStringLiteral("Full"), nullptr, true));
    EXPECT_EQ(plain->addButton, nullptr);
    EXPECT_EQ(plain->refreshButton, nullptr);
    EXPECT_EQ(plain->clearButton, nullptr);
    EXPECT_EQ(plain->button->width(), plain->width());
    EXPECT_EQ(plain->button->height(), 20);
    EXPECT_EQ(plain->minimumHeight(), 20);

    ASSERT_NE(full->addButton, nullptr);
    // The list is in the expected order from left to right; the loop relies on that when it
    // compares neighbours.
    const QList<QWidget*> row{full->button, full->addButton, full->refreshButton, full->clearButton};
    const QStringList texts{QStringLiteral("+  Full"), QStringLiteral("Add"), QStringLiteral("Refresh"),
                            QStringLiteral("Clear")};
    // The click folds the section first, which is why the expected header text starts with "+".
    kit::click(full->button, middle(full->button));
    for (int i = 0; i < row.size(); ++i) {
        // The row holds plain QWidget pointers, which have no text(); the property reads it from
        // whatever button class is behind them.
        EXPECT_EQ(row[i]->property("text").toString(), texts[i]);
        EXPECT_EQ(row[i]->height(), 20);
        if (i > 0) {
            // QRect::right() is x + width - 1, so neighbours without a gap differ by one: a header
            // at 0 and 100 wide has right() 99, and the next button starts at 100.
            EXPECT_EQ(row[i]->x(), row[i - 1]->geometry().right() + 1) << texts[i].toStdString();
        }
    }
    EXPECT_EQ(full->clearButton->geometry().right(), full->width() - 1);
}

TEST_F(CollapsibleTest, DisablingFoldsOnlyWhileTheFlagIsSet)
{
    // With the flag set, disabling folds an open section and enabling opens it again, while one
    // that was folded already stays folded throughout. With the flag clear, the fold does not
    // change.
    struct Case {
        bool flag;
        bool startExpanded;
        bool expandedWhileDisabled;
        bool expandedAfter;
    } cases[] = {
        {true, true, false, true},
        {true, false, false, false},
        {false, true, true, true},
        {false, false, false, false},
    };
    // One section serves all the cases, so a case has to set flag, fold and text itself and leave
    // the section enabled for the next.
    auto* section = place(new CollapsibleWidget(QStringLiteral("Tools"), nullptr, false));
    for (const Case& c : cases) {
        collapseWhenDisabled = c.flag;
        section->expand(c.startExpanded);
        // expand() left the old prefix in place; without this call the text check at the end would
        // compare against the prefix of the case before.
        section->button->setAwareText();
        section->setEnabled(false);
        EXPECT_EQ(section->button->isChecked(), c.expandedWhileDisabled) << c.flag << c.startExpanded;
        EXPECT_EQ(section->content->isVisible(), c.expandedWhileDisabled) << c.flag << c.startExpanded;
        section->setEnabled(true);
        EXPECT_EQ(section->button->isChecked(), c.expandedAfter) << c.flag << c.startExpanded;
        EXPECT_EQ(section->content->isVisible(), c.expandedAfter) << c.flag << c.startExpanded;
        EXPECT_EQ(section->button->text(), (c.expandedAfter ? "-  " : "+  ") + QStringLiteral("Tools"));
    }

    // A block lifted while the flag is still clear unfolds nothing.
    collapseWhenDisabled = true;
    // The section must start open: one that was folded from the start would stay folded in any
    // case and prove nothing.
    section->expand(true);
    section->setEnabled(false);
    collapseWhenDisabled = false;
    section->setEnabled(true);
    EXPECT_FALSE(section->button->isChecked());
}

TEST_F(CollapsibleTest, HighlightReplacesTheHeaderStyleOnChangeOnly)
{
    // The styles are compared as exact strings, including the missing space between the two rules.
    // Highlighted and normal differ in the first rule's background and colour.
    const QString highlighted = QStringLiteral(
        "QPushButton { background: #000; color: #fff; text-align: left; border: none; border-bottom: 1px solid "
        "#555; padding: 2px 5px; margin: 0; }QPushButton::disabled { color: #888; background: #444; }");
    const QString normal = QStringLiteral(
        "QPushButton { background: #222; color: #ccc; text-align: left; border: none; border-bottom: 1px solid "
        "#555; padding: 2px 5px; margin: 0; }QPushButton::disabled { color: #888; background: #444; }");
    CollapsibleWidget section(QStringLiteral("Tool"), nullptr, false);
    const QString initial = section.button->styleSheet();
    // The initial style has a hover rule that the normal one lacks, so switching the highlight on
    // and off does not bring the first style back.
    EXPECT_TRUE(initial.contains(QStringLiteral("QPushButton::hover { color: #efba00; background: #222; }")));

    section.setHighlighted(false);
    EXPECT_EQ(section.button->styleSheet(), initial);
    section.setHighlighted(true);
    EXPECT_EQ(section.button->styleSheet(), highlighted);
    // A foreign style makes a needless write visible: setting the same state again must leave the
    // marker, and only the real change below replaces it.
    section.button->setStyleSheet(QStringLiteral("marker"));
    section.setHighlighted(true);
    EXPECT_EQ(section.button->styleSheet(), QStringLiteral("marker"));
    section.setHighlighted(false);
    EXPECT_EQ(section.button->styleSheet(), normal);
}

TEST_F(CollapsibleTest, AskTextRenamesOnlyWhenConfirmed)
{
    CollapseButton header(QStringLiteral("Tools"));
    QString asked;
    // The text is passed in and out. This prompt changes it and then reports a cancel, so the
    // title survives only if askText() goes by the returned value.
    textPrompt = [&](const QString& label, QString& text) {
        asked = label + "|" + text;
        text = QStringLiteral("ignored");
        return false;
    };
    header.askText();
    // The prompt starts from the bare title, without the fold prefix.
    EXPECT_EQ(asked, QStringLiteral("Name|Tools"));
    EXPECT_EQ(header.title, QStringLiteral("Tools"));
    EXPECT_EQ(header.text(), QStringLiteral("-  Tools"));

    textPrompt = [](const QString&, QString& text) {
        text.clear();
        return true;
    };
    header.askText();
    // A confirmed empty name is accepted and leaves the header with its prefix alone.
    EXPECT_EQ(header.title, QString());
    EXPECT_EQ(header.text(), QStringLiteral("-  "));
}

TEST_F(CollapsibleTest, CollapseWidgetFollowsItsHeaderAtTheNextPaint)
{
    auto* list = place(new QListWidget);
    // An item ahead of the section shows that the section is appended: it lands in row 1, not row
    // 0.
    list->addItem(QStringLiteral("first"));
    auto* label = new QLabel(QStringLiteral("body"));
    auto* section = new CollapseWidget(QStringLiteral("History"), list, label);
    ASSERT_NE(section->listItem, nullptr);
    EXPECT_EQ(list->row(section->listItem), 1);
    EXPECT_EQ(list->itemWidget(section->listItem), section);
    EXPECT_EQ(label->parentWidget(), section->body);
    kit::step();
    // The body and the row height follow the header while painting, so both have to be painted
    // before they are measured, here and again after the click.
    section->repaint();
    EXPECT_TRUE(label->isVisible());
    const int unfolded = section->listItem->sizeHint().height();

    kit::click(section->button, middle(section->button));
    EXPECT_EQ(section->button->text(), QStringLiteral("+  History"));
    section->repaint();
    EXPECT_FALSE(section->body->isVisible());
    EXPECT_LT(section->listItem->sizeHint().height(), unfolded);
    // The list takes a row's height from the item's size hint, not from the widget inside, so a
    // stale hint would leave a gap below the folded header.
    EXPECT_EQ(section->listItem->sizeHint(), section->sizeHint());

    CollapseWidget bare(QStringLiteral("Bare"), nullptr, nullptr);
    EXPECT_EQ(bare.listItem, nullptr);
    // Without a list or content the body still exists, just empty, so code that reaches for it
    // needs no null check.
    EXPECT_EQ(bare.body->layout(), nullptr);
    EXPECT_TRUE(bare.body->children().isEmpty());
}

} // namespace
