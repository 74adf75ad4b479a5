#include "Viewport/MeshCapture.h"

#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"

#include <QMetaObject>

namespace tam {

Mesh* MeshCaptureJob::run()
{
    if (Width < 1 || Height < 1 || Samples.size() < std::size_t(Width) * std::size_t(Height))
        return nullptr;
    return createHeightfieldMesh(Samples.data(), Width, Height, DepthRange, false);
}

void MeshCaptureInbox::deliver(Mesh* mesh)
{
    std::unique_ptr<Mesh> owned(mesh);
    if (!owned)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    if (!Target)
        return; // the receiver is gone: the mesh goes with this scope
    auto held = std::make_shared<std::unique_ptr<Mesh>>(std::move(owned));
    auto self = shared_from_this();
    QMetaObject::invokeMethod(
        Target.data(), [self, held]() { self->receive(std::move(*held)); }, Qt::QueuedConnection);
}

void MeshCaptureInbox::receive(std::unique_ptr<Mesh> mesh)
{
    // GUI thread: the receiver closes the inbox on this thread too, so the
    // handler cannot go away while it runs.
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(Lock);
        handler = Receive;
    }
    if (handler)
        handler(mesh.release());
}

MeshCaptureReceiver::MeshCaptureReceiver(MeshCaptureInbox::Handler handler)
    : Inbox(std::make_shared<MeshCaptureInbox>()), Context(new QObject)
{
    Inbox->Target = Context.get();
    Inbox->Receive = std::move(handler);
}

MeshCaptureReceiver::~MeshCaptureReceiver()
{
    {
        std::lock_guard<std::mutex> guard(Inbox->Lock);
        Inbox->Target = nullptr;
        Inbox->Receive = nullptr;
    }
    // Deliveries still queued are dropped with the context, and their
    // meshes deleted.
    Context.reset();
}

} // namespace tam
