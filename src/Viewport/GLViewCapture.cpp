// "Capture Mesh": the view's depth over a dragged rectangle becomes a new
// mesh object in the "Tool" slot. The mesh is built on a worker thread; the
// tool, the history and the slot are touched on the GUI thread only.
#include "Scene/Communicate.h"
#include "util/Log.h"
#include "OpenGL/GLAtom.h"
#include "Viewport/GLView.h"
#include "Viewport/MeshCapture.h"
#include "Viewport/ToolSlot.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Command.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace tam {

void GLView::startMeshCapture(std::vector<float> samples, int width, int height)
{
    if (!CaptureReceiver)
        CaptureReceiver.reset(new MeshCaptureReceiver([this](Mesh* mesh) { finishMeshCapture(mesh); }));
    MeshCaptureJob job;
    job.Samples = std::move(samples);
    job.Width = width;
    job.Height = height;
    job.DepthRange = farPlaneZ() - nearPlaneZ();
    // The job holds the inbox, not the view: the view may be gone when the
    // mesh is ready.
    std::shared_ptr<MeshCaptureInbox> inbox = CaptureReceiver->inbox();
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [job = std::move(job), inbox]() mutable { inbox->deliver(job.run()); });
}

void GLView::finishMeshCapture(Mesh* mesh)
{
    Communicate& hub = Communicate::instance();
    ToolSlot* slot = toolSlot(ToolSlotKind::skTool);
    if (!mesh || !slot) {
        // Nobody takes the mesh: it goes, and the application is usable again.
        // (It was built on the processor only: no GPU object to release.)
        delete mesh;
        if (!slot)
            logLine("Capture Mesh: there is no Tool slot to take the mesh.", LogLevel::Warning);
        emit hub.BlockAllActions(false, std::string());
        return;
    }
    History& history = History::instance();
    history.beginGroup(ctCaptureMesh, "Capture Mesh", false);
    CaptureGroup = history.Enabled ? innermostOpenGroupAtEnd(history.Commands) : nullptr;
    CaptureWaiting = true;
    Tool* tool = new Tool(Shared<Element>(mesh), mat34(), mat34(), Material());
    slot->receiveSimpleTool(false, tool, mat34());
    slot->setCurrent();
    // The main window registers the slot's tool, closes the group and
    // unblocks the actions, as at the end of every job that fills a slot.
    emit hub.DoneThread(slot, 1);
}

bool GLView::endMeshCapture()
{
    if (!CaptureWaiting)
        return false;
    CaptureWaiting = false;
    History& history = History::instance();
    if (CaptureGroup && history.last() == CaptureGroup)
        history.endGroup();
    CaptureGroup = nullptr;
    return true;
}

} // namespace tam
