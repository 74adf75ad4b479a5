// Files that become scene content and the routes by which a scene or a
// selection leaves the program.
#include "Scene/SceneImport.h"

#include "util/Log.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/Elements/Sprite.h"
#include "io/SafeSave.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/Tool.h"
#include "util/Text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>
#include <unordered_map>

namespace tam {

namespace {

// The literals are upper case, so e has to come from fileNameExtension, which upper-cases. The
// match is exact: ".JPEG" is not among them, so a file named that way is not imported as an image.
bool isImageExtension(const std::string& e)
{
    return e == ".JPG" || e == ".PNG" || e == ".GIF";
}

} // namespace

// A dot counts only after the last separator of either kind: "v1.2/scene" gives an empty string
// because its dot belongs to the folder, while "v1.2/scene.tar.obj" gives ".OBJ".
std::string fileNameExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return toUpper(path.substr(dot));
}

Tool* Scene::import(const std::string& path, bool* loaded)
{
    // importFile leaves its flag untouched on most failures, so ok must start as false. A null
    // return alone is no sign of failure: an object file that loaded also returns null.
    bool ok = false;
    Tool* object = importFile(path, ok);
    if (loaded)
        *loaded = ok;
    return object;
}

Tool* Scene::importFile(const std::string& path, bool& loaded)
{
    {
        // Only a test that the file can be read; the block closes it again before path is handed
        // to the loaders below.
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
    }
    const std::string extension = fileNameExtension(path);
    Element* element = nullptr;
    if (isImageExtension(extension)) {
        Sprite* sprite = new Sprite();
        sprite->load(path);
        element = sprite;
    } else if (extension == ".OBJ") {
        Mesh* mesh = new Mesh(AttributeLayout::None);
        std::string noFace;
        const bool read = importObj(*mesh, path, false, &noFace);
        // A file without a face would become an object of nothing, and
        // replace the scene it was opened into: it is refused, saying why.
        if (!mesh->Invalid && !noFace.empty()) {
            delete mesh;
            logLine(QStringLiteral("Cannot import '%1': %2.")
                        .arg(QString::fromStdString(path), QString::fromStdString(noFace)),
                    LogLevel::Error);
            return nullptr;
        }
        // A failed read is turned into an invalid mesh, so that the check shared by both kinds of
        // element deletes it.
        if (!read)
            mesh->Invalid = true;
        element = mesh;
    } else {
        // An object file adds to this scene and makes no object of its own:
        // only the load's result tells whether anything was added.
        if (extension == ".TMVO")
            loaded = load(path);
        return nullptr;
    }
    if (element->Invalid) {
        delete element;
        logLine(QStringLiteral("Cannot import non-manifold mesh."), LogLevel::Error);
        return nullptr;
    }
    tam::Material material;
    if (element->type() == ElementType::etSPRITE || element->type() == ElementType::etSPRITE3D)
        material.Flags = tam::Material::TwoSided;
    loaded = true;
    // The handle made here takes over the element. Until then nothing shares it, which is why the
    // failure paths above delete it by hand.
    return new Tool(Shared<Element>(element), mat34(), mat34(), material);
}

bool Scene::save(const std::string& path)
{
    const std::string extension = fileNameExtension(path);
    if (extension == ".TMV")
        return writeScene(path);
    // The root serves as the single top: its collectInstances lists its children's subtrees and
    // leaves the root itself out.
    if (extension == ".OBJ")
        return exportSceneObj(std::vector<Tool*>{RootTool}, path);
    return false;
}

bool saveSelection(const std::vector<Tool*>& selection, const std::string& path)
{
    const std::string extension = fileNameExtension(path);
    if (extension == ".TMVO")
        return writeObjectFile(selection, path);
    if (extension == ".OBJ")
        return exportSceneObj(selection, path);
    return false;
}

bool exportSceneObj(const std::vector<Tool*>& tops, const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    // Only the last extension is replaced: "out/part.v2.OBJ" becomes "out/part.v2.obj".
    const std::string target =
        (info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".obj")).toStdString();

    // Every place at which an object is drawn, with its parent chain.
    std::vector<Tool*> tools;
    // Runs parallel to tools: chains[i] belongs to tools[i], so neither list may be filtered or
    // sorted alone.
    std::vector<mat34> chains;
    std::vector<int> parents, items;
    for (Tool* top : tops)
        if (top)
            top->collectInstances(tools, chains, parents, items, true, mat34(), -1, -1);

    // Each element is converted once however often it is shown; the
    // conversions made here are deleted at the end.
    std::unordered_map<Element*, Mesh*> meshOf;
    std::vector<std::unique_ptr<Mesh>> made;
    // The totals are 64-bit so that a sum beyond INT_MAX can be detected below instead of
    // wrapping.
    int64_t objects = 0, vertices = 0, faces = 0, corners = 0;
    std::vector<Element*> parts;
    for (Tool* t : tools) {
        if (t->isGroup())
            continue;
        parts.clear();
        t->ElementRef->collectElements(parts);
        for (Element* e : parts) {
            auto it = meshOf.find(e);
            if (it == meshOf.end()) {
                Mesh* m = e->toMesh();
                // toMesh may hand back the element itself, which its tools still hold; only a
                // newly made mesh goes into made. A null result is kept in the map too, so the
                // conversion is not tried again.
                if (m && m != e)
                    made.emplace_back(m);
                it = meshOf.emplace(e, m).first;
            }
            if (const Mesh* m = it->second) {
                // Counted per showing, not per element: a mesh of 8 vertices shown three times
                // adds 3 objects and 24 vertices.
                ++objects;
                vertices += int64_t(m->verts.size());
                // The faces the file will hold, as each object's own line counts them.
                faces += int64_t(
                    std::count_if(m->faces.begin(), m->faces.end(), [](const Mesh::Face& f) { return f.alive(); }));
                corners += int64_t(m->edges.size());
            }
        }
    }
    // The writer numbers vertices and normals in int.
    if (vertices > INT_MAX || corners > INT_MAX) {
        logSaveFailure(target, QStringLiteral("the scene is too large for an OBJ file."));
        return false;
    }

    // Opened only after the size check, so a scene that is too large never touches the folder.
    // Each return before commit leaves the previous file in place.
    SafeSave save(target);
    if (save.temporaryPath().empty()) {
        logSaveFailure(target, QStringLiteral("the folder cannot be written."));
        return false;
    }
    std::ofstream out(save.temporaryPath(), std::ios::out | std::ios::trunc);
    out << "# Tamvoral OBJ export\n";
    out << "\n# Global: " << objects << " objects, " << vertices << " vertices, " << faces << " faces\n";
    // OBJ indices count through the whole file, so these start once, before the loop, and are
    // handed to every call.
    int objectCount = 0, vertexOffset = 0, normalOffset = 0;
    for (std::size_t i = 0; i < tools.size() && out; ++i) {
        Tool* t = tools[i];
        if (t->isGroup())
            continue;
        const auto it = meshOf.find(t->ElementRef.get());
        if (it == meshOf.end() || !it->second)
            continue;
        // composeTransforms applies its first argument first, so the parent chain of this one
        // showing comes last.
        const mat34 m = composeTransforms(t->elementWorldTransform(), chains[i]);
        const bool flipped = (t->Material.Flags & tam::Material::Flipped) != 0;
        writeObjObject(*it->second, out, objectCount, vertexOffset, normalOffset, m, flipped);
    }
    // From here the pointers in meshOf to converted meshes dangle; the map must not be read any
    // more.
    made.clear();
    // Closing flushes what is still buffered, so a full disk may show only now. The test therefore
    // follows close, and commit follows the test.
    out.close();
    if (out.fail()) {
        logSaveFailure(target, QStringLiteral("writing the file failed."));
        return false;
    }
    if (!save.commit()) {
        logSaveFailure(target, QStringLiteral("the file cannot be replaced."));
        return false;
    }
    return true;
}

} // namespace tam
