// Keys pressed while the start screen shows. The screen is a popup that holds
// the keyboard, yet the window's keys work as they do without it: a key of
// the window closes the screen and then acts, Ctrl+N (which shows the
// screen) leaves it, Esc closes it, and other keys change nothing.
#include "FileDialogScript.h"
#include "MainWindow/mainwindow.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Widgets/FileChooser.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"
#include "Widgets/SmallWidgets.h"
#include "WindowHarness.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace tam;
using tam::test::FileDialogScript;
using tam::test::WindowHarness;

class StartScreenKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(900, 700),
                                            WindowHarness::Pacing::Program);
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
    }

    void TearDown() override
    {
        if (currentPopup)
            currentPopup->close();
        h.reset();
    }

    // Ctrl+N, as a person opens the start screen; the screen's popup.
    PopupWidget* openWithKeys()
    {
        if (!h->keyClick(Qt::Key_N, Qt::ControlModifier))
            return nullptr;
        if (!test::waitFor([] { return currentPopup && currentPopup->isVisible(); }, WindowHarness::TimeoutMs))
            return nullptr;
        return currentPopup->findChild<IntroWidget*>() ? currentPopup : nullptr;
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
};

TEST_F(StartScreenKeysTest, AKeyOfTheWindowClosesTheScreenAndActs)
{
    FileDialogScript dialogs;
    dialogs.cancel(); // Open
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool staysOpen;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Ctrl+O opens the file dialog", Qt::Key_O, Qt::ControlModifier, false,
         [&] {
             ASSERT_TRUE(test::waitFor([&] { return dialogs.requests().size() == 1; }, WindowHarness::TimeoutMs));
             EXPECT_EQ(dialogs.requests().back().caption, "Open Tamvoral Scene");
         }},
        {"Ctrl+N keeps the screen it shows", Qt::Key_N, Qt::ControlModifier, true, [] {}},
        {"A switches to Sculpt", Qt::Key_A, {}, false, [] { EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt); }},
        {"Esc only closes",
         Qt::Key_Escape,
         {},
         false,
         [] { EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt) << "as A left it"; }},
        {"a key of no action changes nothing", Qt::Key_K, {}, true, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointer<PopupWidget> screen = currentPopup ? currentPopup : openWithKeys();
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(h->keyClick(c.key, c.modifiers));
        ASSERT_TRUE(h->stepFrames(2));
        EXPECT_EQ(!screen.isNull() && screen->isVisible(), c.staysOpen);
        c.check();
    }
    EXPECT_EQ(dialogs.requests().size(), 1u) << "only Ctrl+O asked for a file";
}

TEST_F(StartScreenKeysTest, TheScreenIsTheOpenPopupAgainOnceTheShortcutsWindowCloses)
{
    PopupWidget* screen = openWithKeys();
    ASSERT_NE(screen, nullptr);
    // F12 opens the keys' table over the start screen and closes it again.
    ASSERT_TRUE(h->keyClick(Qt::Key_F12));
    ASSERT_TRUE(test::waitFor([&] { return currentPopup && currentPopup != screen; }, WindowHarness::TimeoutMs));
    ASSERT_TRUE(h->keyClick(Qt::Key_F12));
    ASSERT_TRUE(test::waitFor([&] { return currentPopup == screen; }, WindowHarness::TimeoutMs));

    // A tile closes the screen before it starts its scene.
    ImageWidget* sphere = nullptr;
    for (ImageWidget* tile : screen->findChildren<ImageWidget*>())
        if (tile->toolTip() == QLatin1String("Sculpt sphere"))
            sphere = tile;
    ASSERT_NE(sphere, nullptr);
    const QPointer<PopupWidget> shown(screen);
    ASSERT_TRUE(h->clickOn(*sphere, QPoint(20, 20)));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain clay"});
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    EXPECT_EQ(currentPopup, nullptr);
}

} // namespace
