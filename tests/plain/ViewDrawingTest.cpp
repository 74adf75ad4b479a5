// The view rebuilds its draw tool from the recorded strokes: the path lands
// in the draw tool element's coordinates, the tool takes the path's frame,
// and messages stay muted while the person draws.
#include "LogCapture.h"
#include "SceneTestSupport.h"

#include "MainWindow/BrushDefaults.h"
#include "OpenGL/ViewTransforms.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "input/BrushProperties.h"
#include "input/CreationKind.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tam;
using namespace tam::test;

class ViewDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BrushTable.clear();
        installBrushDefaults();
        view = std::make_unique<GLView>(64, 48);
        view->SmoothDraw = false;
        curve = new Curve();
        Tool::DrawTool = newTool(Shared<Element>(curve));
        creationKind = CreationKind::tcCurve;
        Communicate::instance().MuteNextLog = false;
    }

    void TearDown() override
    {
        view.reset(); // clears the scene and with it the draw tool
        creationKind = CreationKind::tcNone;
        GLView::StrokeProfile = StrokeProfileKind::spUniform;
        Communicate::instance().MuteNextLog = false;
        resetViewTransforms();
    }

    static PickSample sampleAt(float x, float y, float z)
    {
        PickSample s;
        s.Position = vec3(x, y, z);
        s.PixelVector = vec3(0.01f, 0, 0);
        s.Radius = 100;
        return s;
    }

    std::unique_ptr<GLView> view;
    Curve* curve = nullptr;
};

TEST_F(ViewDrawingTest, AStrokeBecomesTheCurveInTheElementsCoordinates)
{
    // The element sits at Offset (1, 0, 0) with Scale 2 in the draw tool; the
    // drawing lies at (0, 0, 5) in the world.
    curve->Offset = vec3(1, 0, 0);
    curve->Scale = 2;
    view->DrawTransform = mat34::translation(dvec3(0, 0, 5));
    view->Recorder.addStroke(sampleAt(0, 0, 5));
    view->Recorder.addSample(sampleAt(1, 0, 5), false);
    view->Recorder.addSample(sampleAt(1, 1, 5), false);
    view->Dirty = false;

    view->updateToolDrawing(false);
    ASSERT_EQ(curve->Points.size(), 3u);
    // World -> drawing (minus (0, 0, 5)) -> element (times 2, plus (1, 0, 0)).
    EXPECT_EQ(curve->Points[0].Position, vec3(1, 0, 0));
    EXPECT_EQ(curve->Points[1].Position, vec3(3, 0, 0));
    EXPECT_EQ(curve->Points[2].Position, vec3(3, 2, 0));
    EXPECT_EQ(view->StrokePath.size(), 3u);
    EXPECT_EQ(view->DrawFrame, mat34());
    EXPECT_EQ(Tool::DrawTool->Frame, view->DrawFrame);
    EXPECT_TRUE(view->Dirty);
    EXPECT_TRUE(Communicate::instance().MuteNextLog) << "three samples: messages wait for the end";

    view->updateToolDrawing(true);
    EXPECT_FALSE(Communicate::instance().MuteNextLog);
}

TEST_F(ViewDrawingTest, AxisPointsGiveTheDrawToolTheirFrame)
{
    creationKind = CreationKind::tcCurve;
    view->Recorder.addSample(sampleAt(2, 0, 0), true);
    view->Recorder.addSample(sampleAt(2, 3, 0), true);
    view->Recorder.addStroke(sampleAt(3, 0, 0));
    view->Recorder.addSample(sampleAt(3, 1, 0), false);
    view->updateToolDrawing(false);
    EXPECT_EQ(view->DrawFrame.origin(), dvec3(2, 0, 0));
    EXPECT_EQ(view->DrawFrame.zAxis(), dvec3(0, 1, 0));
    EXPECT_EQ(Tool::DrawTool->Frame, view->DrawFrame);
    ASSERT_EQ(curve->Points.size(), 2u);
    // Placed by the axis frame, the points are where they were drawn.
    EXPECT_EQ(vec3(view->DrawFrame.transformPoint(dvec3(curve->Points[1].Position))), vec3(3, 1, 0));
}

TEST_F(ViewDrawingTest, NothingRecordedOrNoDrawToolChangesNothing)
{
    view->StrokePath = {vec3(1, 2, 3)};
    view->updateToolDrawing(false);
    EXPECT_EQ(view->StrokePath.size(), 1u) << "no strokes and no axis points: nothing happens";
    EXPECT_TRUE(curve->Points.empty());

    // One point under a fading profile makes a path of one point.
    GLView::StrokeProfile = StrokeProfileKind::spFadeInOut;
    view->Recorder.addStroke(sampleAt(0, 0, 0));
    view->updateToolDrawing(false);
    ASSERT_EQ(view->StrokePath.size(), 1u);
    EXPECT_TRUE(isFinite(view->StrokePath[0]));
}

// A drawn curve that cannot be placed for good says so when it is.
class FaultyCurve : public Curve {
public:
    void rebuild(BoundsMode boundsMode) override
    {
        Curve::rebuild(boundsMode);
        if (boundsMode == BoundsMode::BoxCentre)
            logLine(QStringLiteral("The curve cannot be built."), LogLevel::Warning);
    }
};

// The final rebuild of a drawing of more than two samples says what is wrong,
// once, though the rebuilds before it were muted.
TEST_F(ViewDrawingTest, TheFinalRebuildSaysWhatIsWrong)
{
    Tool::DrawTool->setElement(Shared<Element>(new FaultyCurve));
    view->Recorder.addStroke(sampleAt(0, 0, 0));
    view->Recorder.addSample(sampleAt(1, 0, 0), false);
    view->Recorder.addSample(sampleAt(1, 1, 0), false);
    LogCapture log;
    view->updateToolDrawing(false);
    ASSERT_TRUE(log.logs.isEmpty()) << log.logs.join(", ").toStdString();
    view->updateToolDrawing(true);
    EXPECT_EQ(log.logs, QStringList{QStringLiteral("The curve cannot be built.")});
    EXPECT_FALSE(Communicate::instance().MuteNextLog);
}

} // namespace
