/*
 * Sends synthetic key events to the main window's viewport and checks which ones reach it, which
 * are handled earlier and which are dropped. The fixture builds a shown, focused window and puts a
 * counting event filter on the viewport, so a count of zero means the event was stopped on its way
 * there. The outcome depends on two pieces of shared state, the global allActionsBlocked and the
 * application's mainWindow pointer, which tests change after setup.
 */
#include "Viewport/GLWidget.h"
#include "QApp.h"
#include "MainWindow/mainwindow.h"
#include "WindowHarness.h"
#include "platform/KeySnapshot.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using tam::test::WindowHarness;

// Counts the key events that reach a widget.
struct KeyCounter : QObject {
    int presses = 0, releases = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 0 or 1, and returning false lets the event go on to the widget, so
        // counting does not alter the routing.
        presses += e->type() == QEvent::KeyPress;
        releases += e->type() == QEvent::KeyRelease;
        return false;
    }
};

class KeyRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The harness shows and activates the window, gives the viewport the
        // keyboard and makes the window the application's main window.
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(400, 300));
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
        ASSERT_NE(window, nullptr);
        QTRY_VERIFY(window->viewport->hasFocus());
        ASSERT_EQ(app()->mainWindow, window);
        // Installed last, so key events sent during setup are not counted.
        window->viewport->installEventFilter(&counter);
    }
    void TearDown() override
    {
        // The flag is global and outlives the fixture; left set, it would block keys in the next
        // test.
        allActionsBlocked = false;
        h.reset();
    }
    static QApp* app() { return static_cast<QApp*>(QCoreApplication::instance()); }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
    KeyCounter counter;
};

TEST_F(KeyRoutingTest, BlockedActionsDropEveryKeyAndShortcut)
{
    int triggered = 0;
    auto* action = new QAction(window);
    action->setShortcut(QKeySequence(Qt::Key_K));
    action->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });

    allActionsBlocked = true;
    for (int k : {int(Qt::Key_K), int(Qt::Key_Tab), int(Qt::Key_Alt), int(Qt::Key_F12), int(Qt::Key_X)})
        QTest::keyClick(window->viewport, Qt::Key(k));
    EXPECT_EQ(counter.presses + counter.releases, 0);
    EXPECT_EQ(triggered, 0);
    EXPECT_FALSE(window->ShortcutsShown);

    allActionsBlocked = false;
    // A key that no action of the form claims reaches the viewport.
    QTest::keyClick(window->viewport, Qt::Key_J);
    // Only J has been counted, so none of the five blocked keys was queued and delivered late.
    EXPECT_EQ(counter.presses, 1);
    QTest::keyClick(window->viewport, Qt::Key_K);
    EXPECT_EQ(triggered, 1);
}

TEST_F(KeyRoutingTest, TabAltAndF12AreRoutedBeforeAnyWidget)
{
    QTest::keyPress(window->viewport, Qt::Key_Tab);
    EXPECT_EQ(counter.presses, 0) << "Tab over the viewport goes to the main window";
    EXPECT_TRUE(window->viewport->hasFocus());

    QTest::keyPress(window->viewport, Qt::Key_Alt);
    EXPECT_EQ(counter.presses, 0) << "Alt is never delivered";
    uint8_t table[256];
    // Read between the press and the release, while Alt is still held down.
    tam::platform::readObservedKeys(table);
    EXPECT_EQ(table[18], 0x80) << "but the key table still sees it";
    QTest::keyRelease(window->viewport, Qt::Key_Alt);

    QTest::keyClick(window->viewport, Qt::Key_F12);
    // The first F12 shows the shortcuts and the second hides them, so the key toggles.
    EXPECT_TRUE(window->ShortcutsShown);
    QTest::keyClick(window->viewport, Qt::Key_F12);
    EXPECT_FALSE(window->ShortcutsShown);
    EXPECT_EQ(counter.presses, 0);
}

TEST_F(KeyRoutingTest, TabElsewhereMovesTheFocusAsUsual)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
}

TEST_F(KeyRoutingTest, NoRoutingBeforeTheMainWindowIsSet)
{
    // Cleared after SetUp has set it; F12 then travels like an ordinary key and is counted once at
    // the viewport.
    app()->mainWindow = nullptr;
    QTest::keyClick(window->viewport, Qt::Key_F12);
    EXPECT_FALSE(window->ShortcutsShown);
    EXPECT_EQ(counter.presses, 1);
}

} // namespace
