// A right click while a drawing is open, in the real main window: the press
// and release read the layers of the frame before, in which the drawing's
// preview was drawn. The preview is no object of the scene, so the click
// opens no object's menu, and the view goes on answering.
#include "MainWindow/mainwindow.h"
#include "MeshBuilders.h"
#include "Viewport/GLWidget.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"
#include "SceneWindowTest.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "WindowHarness.h"
#include "input/CreationKind.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <vector>

namespace {

using namespace tam;

class PreviewPickTest : public tam::test::SceneWindowTest {
protected:
    void TearDown() override
    {
        closeMenus();
        gSelectedObjectMenu = nullptr;
        gSelectedObjectMenuId = 0;
        objectMenuOpen = false;
        SceneWindowTest::TearDown();
    }

    // Whether an object menu shows; it is closed again, so that a test on
    // code that wrongly opens one goes on with the pointer free.
    bool closeMenus()
    {
        bool shown = false;
        const Ui_MainWindow& ui = *h->mainWindow()->ui;
        for (QMenu* m : {ui.menuObject, ui.menuObject_Axis_Section})
            if (m->isVisible()) {
                shown = true;
                m->hide();
            }
        QCoreApplication::processEvents();
        return shown;
    }

    std::vector<QPoint> strokeAt(double y) const
    {
        std::vector<QPoint> path;
        for (int i = 0; i < 5; ++i)
            path.push_back(at(-0.2 + 0.08 * i, y));
        return path;
    }

    int recordedSamples() const { return int(view().Recorder.Samples.size()) + view().Recorder.sampleCount(); }
};

// The preview's first entry carries the same number as the first object of
// the scene; with no object at all, the number names nothing.
TEST_F(PreviewPickTest, ARightClickOnAnOpenDrawingOpensNoMenuAndTheViewGoesOn)
{
    for (const bool withObject : {false, true}) {
        SCOPED_TRACE(withObject ? "a cube away from the drawing" : "an empty scene");
        Tool* cube = nullptr;
        if (withObject)
            cube = test::addTo(root(), test::toolAt(test::centredCube(0.15), 0.3, 0.25));
        drawFreeCurves();
        const std::vector<QPoint> first = strokeAt(0.0);
        ASSERT_TRUE(hover(first.front()));
        ASSERT_TRUE(h->drag(first));
        ASSERT_NE(view().InAction, 0) << "the Free drawing stays open";
        ASSERT_TRUE(h->stepFrames(2));

        // Right on the drawn curve, where its preview was drawn.
        ASSERT_TRUE(h->click(first[2], Qt::RightButton));
        ASSERT_TRUE(h->stepFrames(2));
        EXPECT_FALSE(closeMenus()) << "no object's menu opens over the preview";
        EXPECT_FALSE(objectMenuOpen) << "the view still takes input";
        EXPECT_EQ(gSelectedObjectMenu, nullptr);

        // A new stroke and Esc still act.
        const std::vector<QPoint> second = strokeAt(-0.15);
        EXPECT_TRUE(hover(second.front()));
        EXPECT_TRUE(h->drag(second));
        EXPECT_GE(recordedSamples(), 3) << "the next stroke draws";
        EXPECT_TRUE(h->keyClick(Qt::Key_Escape));
        EXPECT_EQ(recordedSamples(), 0) << "Esc takes the stroke back";
        EXPECT_EQ(view().InAction, 0);
        ASSERT_TRUE(h->stepFrames(1));
        EXPECT_EQ(h->sceneTree(), withObject ? QStringList{"plain mesh"} : QStringList{});

        closeMenus();
        objectMenuOpen = false;
        view().resetDrawTool();
        History::instance().clear();
        mainSlot() = ToolSlotRecord();
        delete slotTool;
        slotTool = nullptr;
        if (cube) {
            Scene::instance().clear(false);
            Scene::instance().update(true);
        }
    }
}

} // namespace
