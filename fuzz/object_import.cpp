// The import of an object file (".tmvo") into a scene that holds an object
// already: every input ends in objects added under the root or a refusal
// that leaves the scene as it was, and every object and element read is
// deleted again with the scene.
#include "io/FilePaths.h"
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tam::exactinit();
    // Sprite records name pictures relative to the scene folder: an empty
    // folder of its own keeps the inputs from loading files of the machine.
    static QTemporaryDir dir;
    folder = &dir;
    sceneFolder = dir.path().toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = folder->filePath(QStringLiteral("input.tmvo")).toStdString();
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const int tools = tam::Tool::COUNT;
    const int elements = tam::Element::COUNT;
    {
        tam::Scene::VersionlessAsCurrent = true;
        tam::Scene::ForeignElement = false;
        tam::Scene scene;
        scene.clear(false);
        tam::Tool* existing = scene.RootTool->addChild(
            new tam::Tool(tam::Shared<tam::Element>(), tam::mat34(), tam::mat34(), tam::Material()));
        const size_t before = scene.RootTool->Children.size();
        if (scene.import(path) != nullptr)
            std::abort(); // object files join the scene themselves
        if (scene.RootTool->Children.size() < before || scene.RootTool->Children.front() != existing)
            std::abort();
        for (const tam::SlotObject& s : tam::Tool::SlotObjects)
            delete s.Object;
        tam::Tool::SlotObjects.clear();
    }
    if (tam::Tool::COUNT != tools || tam::Element::COUNT != elements)
        std::abort();
    return 0;
}
