// The start screen of the real window: File > New shows it centred on the
// window, a click on each tile does what the tile says, and only the first
// start screen of a run carries the header picture.
#include "FileDialogScript.h"
#include "MainWindow/mainwindow.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Scene.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/SmallWidgets.h"
#include "WindowHarness.h"

#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tam;
using tam::test::FileDialogScript;
using tam::test::WindowHarness;

class StartScreenTest : public ::testing::Test {
protected:
    // The harness that owns the window is built afresh for each test, and ready() is asserted
    // before mainWindow() is read, so no test body runs on a window that failed to come up.
    void SetUp() override
    {
        // Other tests of the process may have shown the run's first screen.
        IntroWidget::FirstScreen = true;
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(900, 700));
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
    }

    // File > New; the start screen that it shows.
    IntroWidget* open()
    {
        window->ui->actionNew->trigger();
        // The popup need not be up when the trigger returns, so this polls until it is visible. A
        // timeout gives null, which the caller asserts on.
        if (!test::waitFor([] { return currentPopup && currentPopup->isVisible(); }, WindowHarness::TimeoutMs))
            return nullptr;
        return currentPopup->findChild<IntroWidget*>();
    }

    // Finds a tile by its exact tool tip, because positions shift by one when the header picture,
    // also an ImageWidget, is present. Null when nothing matches.
    static ImageWidget* tile(IntroWidget& screen, const char* toolTip)
    {
        for (ImageWidget* image : screen.findChildren<ImageWidget*>())
            if (image->toolTip() == QLatin1String(toolTip))
                return image;
        return nullptr;
    }

    // Owns the window; the plain pointer below is borrowed from it and is valid only as long as
    // this lives.
    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
};

TEST_F(StartScreenTest, EachTileDoesWhatItSays)
{
    struct Case {
        const char* tile;
        bool staysOpen;
        std::function<void()> check;
    };
    FileDialogScript dialogs;
    // Answers are queued in the order the dialogs come up. The checks rely on that: one request
    // after "Save as", two after "Open".
    dialogs.cancel(); // Save as
    dialogs.cancel(); // Open
    // The order of the rows matters, since each starts from the scene the one before left. "Save
    // as" needs the objects of the PBR scene, and the request counts add up from row to row.
    const Case cases[] = {
        {"Sculpt sphere", false,
         [&] {
             EXPECT_EQ(h->sceneTree(), QStringList{"plain clay"});
             EXPECT_EQ(GLView::ModeChosen, ViewMode::vmSculpt);
         }},
        {"PBR test scene", false,
         [&] {
             EXPECT_EQ(h->sceneTree().size(), 49);
             EXPECT_EQ(Rendering::instance().RenderStyle, RenderStyle::rsPBR);
         }},
        // A scene with objects can be saved.
        {"Save as", true,
         [&] {
             // Inside a lambda a failed ASSERT leaves only the lambda, which is enough to keep
             // back() off an empty list; the loop itself goes on.
             ASSERT_EQ(dialogs.requests().size(), 1u);
             EXPECT_EQ(dialogs.requests().back().kind, FileDialogKind::Save);
         }},
        {"Shader Layers", false,
         [&] {
             const ShaderLayer& layer = Rendering::instance().LayersFinal.front();
             EXPECT_TRUE(layer.Enabled);
             EXPECT_FALSE(layer.Source.isEmpty());
             EXPECT_TRUE(window->FinalLayerToggle->isChecked());
             EXPECT_EQ(window->FinalLayerEditButton->text(), "{..}");
         }},
        {"Empty", false, [&] { EXPECT_TRUE(h->sceneTree().isEmpty()); }},
        {"Open", false,
         [&] {
             ASSERT_EQ(dialogs.requests().size(), 2u);
             EXPECT_EQ(dialogs.requests().back().caption, "Open Tamvoral Scene");
         }},
        {"Recent", true, [&] { EXPECT_TRUE(window->ui->menuRecent->isVisible()); }},
    };
    // The scenes replace each other without asking to save.
    PromptAnswers answers;
    // Answering No also keeps a save prompt from asking for a file, which would use up a queued
    // cancel and upset the request counts.
    answers.question = [](const QuestionPrompt&) { return QMessageBox::No; };
    setPromptAnswers(answers);
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        IntroWidget* screen = open();
        ASSERT_NE(screen, nullptr);
        // Seven tiles, one for each row of the table, plus the header picture on the first round:
        // 8, then 7.
        EXPECT_EQ(screen->findChildren<ImageWidget*>().size(), first ? 8 : 7) << "the header on the first only";
        first = false;
        // Centred on the window.
        const QPoint middle = screen->mapToGlobal(screen->rect().center());
        const QPoint centre = window->mapToGlobal(window->rect().center());
        // Leaves room for rounding in the two centres: an offset of (2, 2) passes, (3, 2) does
        // not.
        EXPECT_LE((middle - centre).manhattanLength(), 4);

        ImageWidget* image = tile(*screen, c.tile);
        ASSERT_NE(image, nullptr);
        // The click may delete the popup. The guarded pointer then turns null, which the check
        // below reads as closed.
        const QPointer<PopupWidget> popup = currentPopup;
        ASSERT_TRUE(h->clickOn(*image, QPoint(20, 20)));
        ASSERT_TRUE(h->stepFrames(1));
        c.check();
        EXPECT_EQ(!popup.isNull() && popup->isVisible(), c.staysOpen);
        if (window->ui->menuRecent->isVisible())
            window->ui->menuRecent->close();
        // Rows that stay open are closed here; otherwise the next open() would find the old popup
        // still visible and return its screen.
        if (popup)
            popup->close();
        ASSERT_TRUE(test::waitFor([] { return currentPopup == nullptr; }, WindowHarness::TimeoutMs));
    }
    setPromptAnswers({});
}

} // namespace
