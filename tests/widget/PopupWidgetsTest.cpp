// The kit's small widgets and popups: the status line's click rule, image
// buttons, two-widget rows, popup ownership, the modal dialog and the
// progress bar.
#include "Scene/Communicate.h"
#include "KitEvents.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// Counts the events of one type that reach an object.
struct EventCounter : QObject {
    explicit EventCounter(QEvent::Type type_) : type(type_) { }
    // Returns false so that the counted event still goes on to its target: the counter watches and
    // changes nothing.
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == type;
        return false;
    }
    QEvent::Type type;
    int count = 0;
};

// Emits the close signal, then takes one step of the event loop, as the tests expect a closed
// popup to be gone only after such a step.
void closeOpenPopups()
{
    Communicate::instance().signalClosePopup();
    kit::step();
}

// Shares one shown window with every test and makes it the kit's main window. The kit's state
// lives in globals (kitMainWindow, widgetDialogRunner, currentPopup), so what a test sets there
// would reach the next one unless TearDown puts it back.
class PopupWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        kitMainWindow = &window;
    }
    void TearDown() override
    {
        // Popups go first, while the main window they hang from is still set; the window itself is
        // a member and outlives this call.
        closeOpenPopups();
        kitMainWindow = nullptr;
        // A runner captures locals of its test by reference, and those are gone by now.
        widgetDialogRunner = nullptr;
    }
    QWidget window;
};

TEST_F(PopupWidgetsTest, ClickTextReportsShortLeftClicksWithoutAnOpenPopup)
{
    ClickText text;
    // The text lives on the stack and is destroyed before the window, which takes it off the
    // window's list of children; the window never deletes it.
    text.setParent(&window);
    text.setGeometry(0, 0, 200, 16);
    text.show();
    QSignalSpy clicked(&text, &ClickText::clicked);

    // Each press lands at x 10, so the distance moved is the release's x less 10: 19 gives 9 and
    // still clicks, 20 gives 10 and does not.
    struct Case {
        QPointF release;
        Qt::MouseButton button;
        int clicks;
    } cases[] = {
        {{19, 8}, Qt::LeftButton, 1},  // 9 pixels away
        {{20, 8}, Qt::LeftButton, 0},  // 10 pixels away
        {{10, 8}, Qt::RightButton, 0}, // never with the right button
    };
    for (const Case& c : cases) {
        // The spy adds up over its whole life; clearing it makes the count that of this case
        // alone.
        clicked.clear();
        kit::press(&text, {10, 8}, c.button);
        kit::release(&text, c.release, c.button);
        EXPECT_EQ(clicked.count(), c.clicks) << "release at x " << c.release.x() << ", button " << c.button;
    }

    // While a popup is open nothing is a click.
    showPopupWidget(new QLabel(QStringLiteral("x")), window.mapToGlobal(QPoint(50, 50)), true);
    ASSERT_NE(currentPopup, nullptr);
    clicked.clear();
    kit::press(&text, {10, 8});
    kit::release(&text, {10, 8});
    EXPECT_EQ(clicked.count(), 0);
    closeOpenPopups();
    EXPECT_EQ(currentPopup, nullptr);
    // The same press and release as above now counts, so it was the open popup that held the click
    // back.
    kit::press(&text, {10, 8});
    kit::release(&text, {10, 8});
    EXPECT_EQ(clicked.count(), 1);

    // The wheel never reaches the parent.
    EventCounter wheels(QEvent::Wheel);
    // Qt hands a wheel event that a widget ignores on to its parent, and the filter would count it
    // there.
    window.installEventFilter(&wheels);
    EXPECT_TRUE(kit::wheel(&text, {10, 8}, 120));
    EXPECT_EQ(wheels.count, 0);
}

TEST_F(PopupWidgetsTest, ImageWidgetFiresOnEveryPressAndFramesByHover)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("tile.png"));
    QImage picture(12, 10, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    ASSERT_TRUE(picture.save(path));

    ImageWidget tile(&window, path, QStringLiteral("Tile"), true);
    EXPECT_EQ(tile.size(), QSize(12, 10));
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Tile"));
    QSignalSpy triggered(&tile, &ImageWidget::triggered);
    // Only presses are sent, no release: one for each button gives the two signals.
    kit::press(&tile, {5, 5}, Qt::RightButton);
    kit::press(&tile, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 2);

    // Grabs the tile afresh on each call and samples two pixels at half height: column 0 lies on
    // the frame, column 5 well inside the picture.
    auto frameAndInside = [&tile] {
        const QImage shot = tile.grab().toImage();
        return std::make_pair(shot.pixelColor(0, 5), shot.pixelColor(5, 5));
    };
    EXPECT_EQ(frameAndInside().first, QColor(Qt::black));
    // The event is sent by hand, so the result does not depend on where the real pointer rests.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(tile.hovered);
    EXPECT_EQ(frameAndInside().first, QColor(0x55, 0x55, 0x55));
    EXPECT_EQ(frameAndInside().second, QColor(200, 10, 10));
}

TEST_F(PopupWidgetsTest, RowsAndComboBoxesKeepWhatTheyWereBuiltWith)
{
    // The widgets are declared before the layouts, so the layouts are destroyed first, while the
    // widgets they arrange still exist.
    QWidget a, b, c, d;
    Layout2 aligned(&a, &b, 6, true);
    Layout2 plain(&c, &d, 0, false);
    EXPECT_EQ(aligned.spacing(), 6);
    EXPECT_EQ(aligned.itemAt(0)->alignment(), Qt::AlignLeft);
    EXPECT_EQ(aligned.itemAt(1)->alignment(), Qt::AlignRight);
    EXPECT_EQ(plain.itemAt(0)->alignment(), Qt::Alignment());
    EXPECT_EQ(plain.itemAt(1)->alignment(), Qt::Alignment());

    // An index the list does not have leaves no item current.
    const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(FlatComboBox(items, 2).initialIndex, 2);
    EXPECT_EQ(FlatComboBox(items, 7).initialIndex, -1);
    EXPECT_EQ(FlatLabel(QStringLiteral("x")).height(), 20);
}

TEST_F(PopupWidgetsTest, HiddenPopupGivesContentBackOrDestroysIt)
{
    QWidget home;
    // A QPointer turns null when its object is destroyed, which lets the test ask afterwards
    // whether the label or the popup still lives.
    QPointer<QLabel> kept = new QLabel(QStringLiteral("kept"), &home);
    showPopupWidget(kept, window.mapToGlobal(QPoint(20, 20)), false);
    QPointer<PopupWidget> popup = currentPopup;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parentWidget(), &window);
    // While shown, the content is a child of the popup's holder and no longer of its old parent;
    // the test ends by finding it back there.
    EXPECT_EQ(kept->parentWidget(), popup->holder);
    EXPECT_EQ(popup->styleSheet(), QStringLiteral("QMenu { border: 1px solid #555; color: #ccc; }"));
    // Runs the event loop until the popup shows or the wait times out; the key press after it
    // needs a visible popup.
    QTRY_VERIFY(popup->isVisible());

    // Escape hides the popup like a click outside it.
    kit::key(popup, Qt::Key_Escape);
    kit::step();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(currentPopup, nullptr);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->parentWidget(), &home);

    // This label has a parent too, but the last argument is now true: the popup owns the content,
    // and the label dies with it instead of going home.
    QPointer<QLabel> owned = new QLabel(QStringLiteral("owned"), &home);
    showPopupWidget(owned, window.mapToGlobal(QPoint(20, 20)), true);
    popup = currentPopup;
    QTRY_VERIFY(popup->isVisible());
    popup->close();
    kit::step();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(currentPopup, nullptr);
}

TEST_F(PopupWidgetsTest, CloseSignalClosesEveryOpenPopup)
{
    showPopupWidget(new QLabel(QStringLiteral("first")), window.mapToGlobal(QPoint(10, 10)), true);
    // Taken right after the first popup opens, as currentPopup names the second one from the next
    // call on.
    QPointer<PopupWidget> first = currentPopup;
    showPopupWidget(new QLabel(QStringLiteral("second")), window.mapToGlobal(QPoint(40, 40)), true);
    QPointer<PopupWidget> second = currentPopup;
    ASSERT_NE(first, second);
    Communicate::instance().slotClosePopup();
    kit::step();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(currentPopup, nullptr);
}

TEST_F(PopupWidgetsTest, APopupDestroyedWithItsWindowIsNoLongerTheOpenOne)
{
    // The window is on the heap because the test deletes it itself. Making it the main window
    // first gives both popups this window as their parent.
    auto* other = new QWidget;
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    kitMainWindow = other;
    showPopupWidget(new QLabel(QStringLiteral("under")), other->mapToGlobal(QPoint(10, 10)), true);
    QPointer<PopupWidget> under = currentPopup;
    showPopupWidget(new QLabel(QStringLiteral("over")), other->mapToGlobal(QPoint(40, 40)), true);
    QTRY_VERIFY(currentPopup && currentPopup->isVisible());
    ASSERT_NE(currentPopup, under.data());
    // No step of the event loop follows: children die inside the delete, so currentPopup must be
    // reset by the popup's destruction itself, not by the way a hidden popup takes.
    delete other;
    EXPECT_TRUE(under.isNull());
    EXPECT_EQ(currentPopup, nullptr);
}

TEST_F(PopupWidgetsTest, WidgetDialogRunsItsContentAndDeletesBothWhenClosed)
{
    // Copies of what the dialog looked like while it ran; the dialog is gone by the time most of
    // them are checked.
    struct Seen {
        QString title;
        QWidget* parent = nullptr;
        Qt::WindowFlags flags;
        bool holdsContent = false;
    } seen;
    QPointer<QLabel> content = new QLabel(QStringLiteral("content"));
    QPointer<WidgetDialog> dialog;
    // The runner gets the dialog in place of a modal loop, which would wait for a person. It
    // records the dialog, closes it and returns at once.
    widgetDialogRunner = [&](WidgetDialog& d) {
        dialog = &d;
        seen = {d.windowTitle(), d.parentWidget(), d.windowFlags(), d.layout()->indexOf(content) == 0};
        d.close();
        return 0;
    };
    showWidgetDialog(content, QStringLiteral("Layer"));
    EXPECT_EQ(seen.title, QStringLiteral("Tamvoral - Layer"));
    EXPECT_EQ(seen.parent, &window);
    EXPECT_TRUE(seen.holdsContent);
    for (Qt::WindowType flag :
         {Qt::Window, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(seen.flags.testFlag(flag)) << flag;
    kit::step();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(content.isNull());

    // The runner is still set, so this dialog closes at once too and overwrites the title seen. An
    // empty name leaves the bare program name, without the dash.
    showWidgetDialog(new QLabel, QString());
    EXPECT_EQ(seen.title, QStringLiteral("Tamvoral"));
}

// Escape rejects a dialog without a close event: it goes all the same, and
// with it its content (an editor would otherwise live on, hidden).
TEST_F(PopupWidgetsTest, AWidgetDialogLeftWithEscapeIsDeletedToo)
{
    QPointer<QLabel> content = new QLabel(QStringLiteral("content"));
    QPointer<WidgetDialog> dialog;
    widgetDialogRunner = [&](WidgetDialog& d) {
        dialog = &d;
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    };
    showWidgetDialog(content, QStringLiteral("Layer"));
    // Escape has only hidden the dialog so far; the deletion waits for the next step of the event
    // loop.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->isVisible());
    kit::step();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(content.isNull());
}

TEST_F(PopupWidgetsTest, ProgressShowsItsRangeAndHidesAtTheEnd)
{
    Progress bar(&window);
    bar.hide();
    // Five steps are numbered 0 to 4, so the maximum is 4: the bar stays at value 3 and hides at
    // 4.
    bar.begin(QStringLiteral("Loading %p%"), 5);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 4);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.format(), QStringLiteral("Loading %p%"));
    EXPECT_TRUE(bar.isVisible());
    bar.set(3);
    EXPECT_TRUE(bar.isVisible());
    bar.set(4);
    EXPECT_FALSE(bar.isVisible());
}

} // namespace
