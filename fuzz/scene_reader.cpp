// The scene and object file reader on arbitrary bytes: every input must end
// in a loaded scene or a clean refusal, with every object and element read
// deleted again (or handed out as a slot object and deleted here).
#include "io/FilePaths.h"
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "io/FileStream.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/Tool.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tam::exactinit();
    // Sprite records name pictures relative to the scene folder: an empty
    // folder of its own keeps the inputs from loading files of the machine.
    static QTemporaryDir folder;
    sceneFolder = folder.path().toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int tools = tam::Tool::COUNT;
    const int elements = tam::Element::COUNT;
    {
        // The first byte picks how a file without version record is read,
        // as the open road's first and second attempt do.
        tam::Scene::VersionlessAsCurrent = size > 0 && (data[0] & 1);
        tam::Scene::ForeignElement = false;
        tam::Scene scene;
        scene.clear(false);
        tam::IFile in(data, size);
        tam::loadScene(scene, in, "fuzz");
        for (const tam::SlotObject& s : tam::Tool::SlotObjects)
            delete s.Object;
        tam::Tool::SlotObjects.clear();
    }
    if (tam::Tool::COUNT != tools || tam::Element::COUNT != elements)
        std::abort();
    return 0;
}
