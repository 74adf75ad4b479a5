// "Capture Mesh": a rectangle of depth becomes a mesh on a worker thread and
// reaches the "Tool" slot as one history entry; a view that goes away while
// the job runs leaves nothing behind.
#include "GLTestContext.h"
#include "Scene/Communicate.h"
#include "LogCapture.h"
#include "Viewport/GLView.h"
#include "Viewport/MeshCapture.h"
#include "OpenGL/ShaderManager.h"
#include "Viewport/ToolSlot.h"
#include "Scene/Command.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "TestApp.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace tam::test {
namespace {

// The least a "Tool" slot does: it holds the tool through an undoable command.
struct TestSlot : ToolSlot {
    Tool* held = nullptr;
    std::vector<Tool*> received;
    int made = 0;

    struct SetTool : Command {
        SetTool(TestSlot* s, Tool* t) : slot(s), tool(t), previous(s->held) { slot->held = tool; }
        bool undo() override
        {
            slot->held = previous;
            return Command::undo();
        }
        bool redo() override
        {
            slot->held = tool;
            return Command::redo();
        }
        std::string name() const override { return "Set Tool"; }
        TestSlot* slot;
        Tool* tool;
        Tool* previous;
    };

    void receiveSimpleTool(bool clone, Tool* t, const mat34&) override
    {
        EXPECT_FALSE(clone);
        received.push_back(t);
        History::instance().push(new SetTool(this, t));
    }
    void setCurrent() override { ++made; }
};

class MeshCaptureTest : public GLTest, protected LogCapture {
protected:
    TestSlot slot;
    std::vector<std::pair<void*, int>> done;
    std::vector<bool> unblocked;
    std::vector<QMetaObject::Connection> connections;
    int elements = 0;

    void SetUp() override
    {
        GLTest::SetUp();
        // The program table's start-up messages (files of later features) are
        // not this test's.
        ShaderManager::instance();
        logs.clear();
        elements = Element::COUNT;
        History::instance().clear();
        History::instance().Enabled = true;
        registerToolSlot(ToolSlotKind::skTool, &slot);
        Communicate& hub = Communicate::instance();
        // What the main window does at the end of a job that fills a slot.
        connections.push_back(QObject::connect(&hub, &Communicate::DoneThread, [this](void* data, int command) {
            done.emplace_back(data, command);
            History& h = History::instance();
            if (h.Enabled && h.last()) {
                h.last()->close();
                h.mergeLast();
            }
        }));
        connections.push_back(QObject::connect(&hub, qOverload<bool, std::string>(&Communicate::BlockAllActions),
                                               [this](bool v, const std::string&) { unblocked.push_back(!v); }));
    }

    void TearDown() override
    {
        for (auto& c : connections)
            QObject::disconnect(c);
        registerToolSlot(ToolSlotKind::skTool, nullptr);
        History::instance().clear();
        for (Tool* t : slot.received)
            delete t;
        EXPECT_EQ(Element::COUNT, elements);
    }

    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // A 12 x 8 relief: a ridge in front of a plane, nothing uncovered.
    static std::vector<float> relief()
    {
        std::vector<float> s;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                s.push_back(x >= 4 && x < 8 ? 0.4f : 0.6f);
        return s;
    }

    static float depthExtent(const Mesh& m)
    {
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (const Mesh::Vertex& v : m.verts) {
            lo = std::min(lo, v.position.z);
            hi = std::max(hi, v.position.z);
        }
        return hi - lo;
    }
};

TEST_F(MeshCaptureTest, ADepthRectangleBecomesOneHistoryEntryInTheToolSlot)
{
    auto view = std::make_unique<GLView>(64, 64);
    std::vector<float> samples = relief();
    view->startMeshCapture(samples, 12, 8);
    samples.clear(); // the job has its own copy
    // The mesh is handed over on the GUI thread only: nothing arrives before
    // the event loop runs.
    EXPECT_EQ(slot.held, nullptr);
    ASSERT_TRUE(waitFor([&] { return !done.empty(); }, 10000));

    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].first, static_cast<void*>(&slot));
    EXPECT_EQ(done[0].second, 1);
    EXPECT_EQ(slot.made, 1) << "the slot became the current one";
    ASSERT_NE(slot.held, nullptr);
    Tool* tool = slot.held;
    ASSERT_NE(tool->element(), nullptr);
    ASSERT_TRUE(tool->element()->isMesh());
    const Mesh& mesh = *static_cast<Mesh*>(tool->element());
    EXPECT_FALSE(mesh.faces.empty());
    EXPECT_EQ(tool->Frame, mat34());
    EXPECT_EQ(tool->Offset, mat34());
    EXPECT_EQ(tool->Material, Material()); // white, no light, flags 0x740
    EXPECT_EQ(tool->Material.Flags, 0x740);

    // One closed entry named "Capture Mesh" holding the slot's command.
    History& h = History::instance();
    ASSERT_EQ(h.count(), 1);
    Command* entry = h.last();
    EXPECT_EQ(entry->name(), "Capture Mesh");
    EXPECT_EQ(entry->Type, 57);
    EXPECT_TRUE(entry->isGroup());
    EXPECT_TRUE(entry->isClosed());
    h.undo();
    EXPECT_EQ(slot.held, nullptr);
    h.redo();
    EXPECT_EQ(slot.held, tool);

    // The relief is deeper in the orthographic projection (twice Far) than
    // in the perspective one (Far - Near).
    const float orthographic = depthExtent(mesh);
    view->Projection = ProjectionKind::pkPerspective;
    view->startMeshCapture(relief(), 12, 8);
    ASSERT_TRUE(waitFor([&] { return done.size() == 2; }, 10000));
    const float perspective = depthExtent(*static_cast<Mesh*>(slot.held->element()));
    EXPECT_NEAR(orthographic / perspective, 20000.0f / 9990.0f, 1e-3f);
    EXPECT_EQ(h.count(), 2);
}

TEST_F(MeshCaptureTest, WithoutHistoryTheSlotStillGetsTheMesh)
{
    History::instance().Enabled = false;
    auto view = std::make_unique<GLView>(64, 64);
    view->startMeshCapture(relief(), 12, 8);
    ASSERT_TRUE(waitFor([&] { return !done.empty(); }, 10000));
    EXPECT_NE(slot.held, nullptr);
    EXPECT_EQ(History::instance().count(), 0);
    History::instance().Enabled = true;
}

TEST_F(MeshCaptureTest, AMeshNobodyTakesIsDeleted)
{
    // The view goes while the job runs, or after the job has queued its mesh.
    {
        auto view = std::make_unique<GLView>(64, 64);
        view->startMeshCapture(relief(), 12, 8);
        view.reset();
        settle();
    }
    {
        auto view = std::make_unique<GLView>(64, 64);
        view->startMeshCapture(relief(), 12, 8);
        QThreadPool::globalInstance()->waitForDone(); // the mesh is queued now
        view.reset();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(slot.held, nullptr);
    EXPECT_EQ(Element::COUNT, elements);

    // No "Tool" slot: the mesh goes, the user is told and the actions unblocked.
    registerToolSlot(ToolSlotKind::skTool, nullptr);
    auto view = std::make_unique<GLView>(64, 64);
    view->startMeshCapture(relief(), 12, 8);
    ASSERT_TRUE(waitFor([&] { return !unblocked.empty(); }, 10000));
    EXPECT_TRUE(unblocked.back());
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(logs.size(), 1);
    EXPECT_EQ(History::instance().count(), 0);
    EXPECT_EQ(Element::COUNT, elements);
}

TEST_F(MeshCaptureTest, TheJobBuildsNothingFromTooFewSamples)
{
    MeshCaptureJob job;
    job.Samples = {0.5f, 0.5f, 0.5f};
    job.Width = 2;
    job.Height = 2;
    job.DepthRange = -20000.0f;
    EXPECT_EQ(job.run(), nullptr);
    job.Width = 0;
    EXPECT_EQ(job.run(), nullptr);
    job.Width = 3;
    job.Height = 1;
    std::unique_ptr<Mesh> m(job.run());
    EXPECT_NE(m, nullptr);
}

} // namespace
} // namespace tam::test
