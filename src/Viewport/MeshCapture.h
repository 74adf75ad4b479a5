#pragma once
// "Capture Mesh": the job that turns a rectangle of view depth into a mesh on
// a worker thread, and the inbox through which the mesh reaches the view on
// the GUI thread. No GL here: the job builds processor data only.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tam {

class Mesh;

// What the job receives when it starts, by value.
struct MeshCaptureJob {
    // Depth-buffer values of the rectangle (0 near .. 1 far, 1 where nothing
    // was drawn), Width x Height, rows from the bottom, each left to right.
    std::vector<float> Samples;
    int Width = 0;
    int Height = 0;
    // farPlaneZ - nearPlaneZ of the view when the capture started.
    float DepthRange = 0.0f;

    // The relief mesh of the samples (owned by the caller); null when the
    // record holds too few samples for its size or a size below 1. The
    // generator may edit Samples in place: a job is meant to run once.
    Mesh* run();
};

// The receiving end of capture jobs: finished meshes are queued to the GUI
// thread and handed to the handler there. A job that finishes after its
// receiver is gone, or whose mesh is still queued when the receiver goes,
// has its mesh deleted: nobody else holds it.
class MeshCaptureInbox : public std::enable_shared_from_this<MeshCaptureInbox> {
public:
    using Handler = std::function<void(Mesh*)>;

    // Called by a job on its thread; takes ownership of mesh (null is
    // ignored).
    void deliver(Mesh* mesh);

private:
    friend class MeshCaptureReceiver;
    void receive(std::unique_ptr<Mesh> mesh);

    // Guards target and handler against a receiver that goes away while a
    // job delivers.
    std::mutex Lock;
    QPointer<QObject> Target;
    Handler Receive;
};

// Owned by the view: opens an inbox on the GUI thread and closes it when it
// is destroyed.
class MeshCaptureReceiver {
public:
    explicit MeshCaptureReceiver(MeshCaptureInbox::Handler handler);
    ~MeshCaptureReceiver();
    MeshCaptureReceiver(const MeshCaptureReceiver&) = delete;
    MeshCaptureReceiver& operator=(const MeshCaptureReceiver&) = delete;

    const std::shared_ptr<MeshCaptureInbox>& inbox() const { return Inbox; }

private:
    std::shared_ptr<MeshCaptureInbox> Inbox;
    // The GUI-thread object the deliveries are queued to; destroying it
    // drops (and so deletes) whatever is still queued.
    std::unique_ptr<QObject> Context;
};

} // namespace tam
