// Assembling in the real window: two objects placed by two Insert clicks are
// two steps of the history (one Ctrl+Z takes back the second alone), and the
// status bar's hint for the view follows the interaction while the pointer
// rests on the view.
#include "MainWindow/mainwindow.h"
#include "Scene/SceneHistory.h"
#include "TestApp.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "WindowHarness.h"
#include "input/CreationKind.h"

#include <QMainWindow>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace tam;
using tam::test::WindowHarness;

class AssembleWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRadius = GLView::BrushRadius;
        savedKind = creationKind;
        History::instance().clear();
        h = std::make_unique<WindowHarness>(WindowHarness::Kind::MainWindow, QSize(900, 700),
                                            WindowHarness::Pacing::Program);
        ASSERT_TRUE(h->ready());
        window = h->mainWindow();
    }

    void TearDown() override
    {
        History::instance().clear();
        h.reset();
        GLView::BrushRadius = savedRadius;
        creationKind = savedKind;
    }

    QPoint at(double x, double y) const { return tam::test::planePoint(h->viewport(), x, y); }

    // Popups open on timers: waits in real time, the program drawing as it will.
    static bool eventually(const std::function<bool()>& condition)
    {
        return test::waitFor(condition, WindowHarness::TimeoutMs);
    }

    // The palette's entry chosen for the Tool box, by clicks.
    bool chooseForToolBox(const QString& section, const QString& tip)
    {
        ToolBox& box = *window->ToolBoxes.front();
        ToolsPanel* panel = ToolsPanel::existing();
        if (!panel || !h->clickOn(*box.buttonSelect, box.buttonSelect->rect().center()) ||
            !eventually([panel] { return panel->Popup->isVisible(); }))
            return false;
        for (const auto& [group, sec] : panel->Sections) {
            auto* list = static_cast<ToolsList*>(sec);
            if (list->button->title != section)
                continue;
            for (int k = 0; k < list->count(); ++k)
                if (QWidget* entry = list->widgetAt(k); entry->toolTip() == tip)
                    return h->clickOn(*entry, entry->rect().center()) &&
                           eventually([panel] { return !panel->Popup->isVisible(); });
        }
        ADD_FAILURE() << "no palette entry " << tip.toStdString();
        return false;
    }

    // F1, then a click at the point: the Tool box's object is added there.
    void insertAt(QPoint point)
    {
        ASSERT_TRUE(h->keyClick(Qt::Key_F1));
        ASSERT_TRUE(h->hover(point));
        ASSERT_TRUE(h->click(point));
        ASSERT_TRUE(h->stepFrames(2));
    }

    std::unique_ptr<WindowHarness> h;
    MainWindow* window = nullptr;
    float savedRadius = 300;
    CreationKind savedKind = CreationKind::tcNone;
};

TEST_F(AssembleWindowTest, EachInsertClickIsOneUndoStep)
{
    ASSERT_TRUE(chooseForToolBox(QStringLiteral("Meshes"), QStringLiteral("Sphere")));
    // A smaller brush makes smaller spheres, apart from each other.
    ASSERT_TRUE(h->moveTo(at(0.3, 0.3)));
    ASSERT_TRUE(h->wheel(8, Qt::ControlModifier));
    const int before = int(h->historyNames().size());

    ASSERT_NO_FATAL_FAILURE(insertAt(at(-0.2, 0)));
    ASSERT_NO_FATAL_FAILURE(insertAt(at(0.2, 0)));
    ASSERT_EQ(h->sceneTree(), (QStringList{"plain mesh", "plain mesh"}));
    ASSERT_EQ(h->historyNames().mid(before), (QStringList{"Add Objects", "Add Objects"}));

    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_EQ(h->sceneTree(), QStringList{"plain mesh"}) << "one Ctrl+Z takes back one placement";
    EXPECT_EQ(h->historyLines().mid(before), (QStringList{"[x] Add Objects", "[ ] Add Objects"}));

    ASSERT_TRUE(h->keyClick(Qt::Key_Z, Qt::ControlModifier));
    ASSERT_TRUE(h->stepFrames(2));
    EXPECT_TRUE(h->sceneTree().isEmpty());
    EXPECT_EQ(h->historyLines().mid(before), (QStringList{"[ ] Add Objects", "[ ] Add Objects"}));
}

TEST_F(AssembleWindowTest, TheStatusHintFollowsTheInteractionUnderARestingPointer)
{
    // A drawn tube: the view draws, and its hint tells the drawing's keys.
    ASSERT_TRUE(chooseForToolBox(QStringLiteral("Composits"), QStringLiteral("Tube Draw")));
    ASSERT_TRUE(h->hover(at(0.3, 0.3)));
    ASSERT_EQ(GLView::Interaction, InteractionType::itDraw);
    const QStatusBar& bar = *window->statusBar();
    const QString drawHint = h->viewport().statusTip();
    EXPECT_TRUE(drawHint.contains(QLatin1String("Enter (finish)")));
    EXPECT_EQ(bar.currentMessage(), drawHint);

    // F3 chooses Pose with the pointer still on the view: the short hint.
    ASSERT_TRUE(h->keyClick(Qt::Key_F3));
    ASSERT_TRUE(h->stepFrames(2));
    ASSERT_EQ(GLView::Interaction, InteractionType::itPose);
    EXPECT_FALSE(bar.currentMessage().contains(QLatin1String("Enter (finish)")));
    EXPECT_EQ(bar.currentMessage(), h->viewport().statusTip());
    EXPECT_TRUE(bar.currentMessage().startsWith(QLatin1String("mR (pan)")));
}

} // namespace
