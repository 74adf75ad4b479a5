// Writes the seed corpus of the scene-reader fuzz harness: small scene and
// object files from the writers, covering groups, slot objects, links,
// shared elements and every element record the reader builds.
//
//   tool_make_scene_corpus fuzz/corpus/scene_reader
#include "io/FilePaths.h"
#include "OpenGL/Texture.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Predicates.h"
#include "Scene/Elements/Sprite.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/Tool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>
#include <string>

using namespace tam;

namespace {

Mesh* triangle(int kind)
{
    Mesh* m = new Mesh(tam::AttributeLayout(kind));
    m->addVertex(vec3(0, 0, 0));
    m->addVertex(vec3(1, 0, 0));
    m->addVertex(vec3(0, 1, 0));
    m->addFace({0, 1, 2});
    m->rebuild(BoundsMode::Centroid);
    return m;
}

Mesh* quad()
{
    Mesh* m = new Mesh(tam::AttributeLayout::None);
    for (int i = 0; i < 4; ++i)
        m->addVertex(vec3(float(i & 1), float(i >> 1), 0));
    m->addFace({0, 1, 3, 2}, {true, false, true, false});
    m->rebuild(BoundsMode::Centroid);
    return m;
}

Tool* tool(Element* e, Tool* parent)
{
    Tool* t = new Tool(Shared<Element>(e), mat34(), mat34::translation(dvec3(1, 2, 3)), Material());
    if (parent)
        parent->addChild(t);
    return t;
}

// A file of the oldest kind, which no writer makes any more: no version
// record, sizes without headers, one 175-byte tool record with 16-float
// transforms and byte colours.
bool writeVersionless(const std::string& path)
{
    std::vector<uint8_t> tool(175, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(tool.data(), identity, 64);
    std::memcpy(tool.data() + 64, identity, 64);
    std::memset(tool.data() + 154, 0xFF, 4); // colour bytes
    tool[162] = 0x09;                        // shown, in the scene
    const int32_t none = -1;
    std::memcpy(tool.data() + 167, &none, 4); // link
    std::memcpy(tool.data() + 171, &none, 4); // element
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t header[4] = {0xABCDEF01u, 8 + 175, 0xABCDEF02u, 175};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(tool.data()), std::streamsize(tool.size()));
    const uint32_t table[2] = {0xEEEEEEEEu, 0};
    out.write(reinterpret_cast<const char*>(table), sizeof table);
    return bool(out);
}

// Arrays, enders and snakes along a drawn stroke and its resampled view
// (the snake's item resampled as well), with surfaces on resampled curves:
// the elements whose parts must be ready before them.
bool writeItems(const std::string& path)
{
    Scene items;
    items.clear(false);
    const Shared<Curve> stroke(
        new Curve({vec3(0, 0, 0), vec3(1, 0.5f, 0), vec3(2, 0, 1), vec3(3, 0, 0)}, false, BoundsMode::Centroid));
    const Shared<Curve> resampled(new UCurve(stroke, 0.4f));
    auto* array = new Array(Shared<Element>(resampled), tool(triangle(0), nullptr), mat34(), ArrayKind::Chain, nullptr,
                            mat34(), mat34(), Material());
    items.RootTool->addChild(array);
    tool(quad(), array);
    tool(nullptr, array);
    tool(triangle(2), array);
    items.RootTool->addChild(
        new Ender(Shared<Element>(resampled), tool(quad(), nullptr), mat34(), mat34(), mat34(), Material()));
    const Shared<Curve> link(new Curve({vec3(0, 0, -0.5f), vec3(0, 0, 0.5f)}, false, BoundsMode::BoxOnly));
    items.RootTool->addChild(new Snake(Shared<Element>(stroke), tool(new UCurve(link, 0.25f), nullptr), mat34(),
                                       ArrayKind::Zipper, 1, nullptr, mat34(), mat34(), Material()));
    tool(new Tube(resampled, Shared<Curve>(createPolygonCurve(6, false)), mat34()), items.RootTool);
    const Shared<Curve> circle(createPolygonCurve(9, false));
    tool(new SolidTube(Shared<Curve>(new Curve({vec3(0, 0, 0), vec3(0, 0, 2)}, false, BoundsMode::BoxOnly)),
                       Shared<Curve>(new UCurve(circle, 0.5f)), mat34(), Shared<Mesh>()),
         items.RootTool);
    return items.writeScene(path);
}

bool write(bool ok, const std::string& path)
{
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    exactinit();
    const std::string folder = argv[1];
    sceneFolder = folder;
    bool ok = true;

    Scene empty;
    empty.clear(false);
    ok = write(empty.writeScene(folder + "/empty.tmv"), folder + "/empty.tmv") && ok;

    // Nested and linked objects sharing a mesh, with clay and cloth.
    Scene scene;
    scene.clear(false);
    Mesh* shared = triangle(0);
    Tool* a = tool(shared, scene.RootTool);
    Tool* b = scene.RootTool->addChild(new Tool(a->ElementRef, mat34(), mat34(), Material()));
    a->link(b);
    tool(triangle(1), a);
    const std::unique_ptr<Mesh> clayShape(quad()), clothShape(triangle(2));
    tool(new Clay(*clayShape), a)->Flags |= Tool::SeeThrough;
    tool(new Cloth(*clothShape), b);
    tool(nullptr, b);
    ok = write(scene.writeScene(folder + "/meshes.tmv"), folder + "/meshes.tmv") && ok;
    ok = write(writeObjectFile({b}, folder + "/selection.tmvo"), folder + "/selection.tmvo") && ok;

    // Slot objects and a sprite (its picture need not exist).
    Scene slots;
    slots.clear(false);
    Sprite* sprite = new Sprite();
    sprite->Image = Shared<Texture>(new Texture2D(folder + "/pic.png", true, 0x2901, 0x2601));
    tool(sprite, slots.RootTool);
    Tool* slot = tool(quad(), nullptr);
    slot->Flags &= uint16_t(~Tool::InScene);
    Tool::SlotObjects = {SlotObject{mat34::translation(dvec3(0, 0, 5)), 0x10000001, slot}};
    ok = write(slots.writeScene(folder + "/slots.tmv"), folder + "/slots.tmv") && ok;
    Tool::SlotObjects.clear();
    delete slot;
    ok = write(writeVersionless(folder + "/versionless.tmv"), folder + "/versionless.tmv") && ok;
    ok = write(writeItems(folder + "/items.tmv"), folder + "/items.tmv") && ok;
    return ok ? 0 : 1;
}
