/*
 * Samples the solids of meshes on a lattice of voxels and rebuilds meshes from the samples, to
 * remesh one object or combine two. An element's mesh is drawn layer by layer along each axis, and
 * the depths read back collect as crossings in three column records. These records, merged first
 * when there are two operands, go through Marching Cubes, and the resulting mesh replaces the
 * tool's element through the undo history. Both operands must be peeled in the same space at the
 * same voxel size, or their columns would not match.
 */
#include "Scene/Voxel.h"

#include "util/Log.h"
#include "OpenGL/FBO.h"
#include "OpenGL/Shader.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/Element.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/PositionFetch.h"
#include "Voxel/MarchingCubes.h"

#include <QOpenGLFunctions_3_3_Core>

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace tam {

namespace {

// The largest read-back of one axis image, in pixels (a float each).
constexpr double kMaxImagePixels = double(1 << 26);

// The window of one peeling. lo and hi count whole cells, so a border lies at lo * s in space; n =
// hi - lo is both the cell count and the image size in pixels, one pixel per column.
struct VoxelGrid {
    double s = 0;
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
    int n[3] = {0, 0, 0};
};

bool boundingBox(const Mesh& mesh, const mat34& model, double min[3], double max[3])
{
    // The limits start inverted, so that the first vertex replaces both. The caller has already
    // turned away meshes without vertices.
    for (int k = 0; k < 3; ++k) {
        min[k] = 3.4028234663852886e38;
        max[k] = -3.4028234663852886e38;
    }
    for (const Mesh::Vertex& v : mesh.verts) {
        const dvec3 p = model.transformPoint(dvec3(v.position));
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], p[k]);
            max[k] = std::max(max[k], p[k]);
        }
    }
    // One sum tests all six limits: an infinite one makes it infinite, and two of opposite sign
    // make it NaN, which is not finite either.
    return std::isfinite(min[0] + min[1] + min[2] + max[0] + max[1] + max[2]);
}

// The lattice window around the box, two cells of margin below and three
// above; false when it leaves the packable cell range, a texture or the
// read-back memory.
bool planGrid(const double min[3], const double max[3], double s, VoxelGrid& grid)
{
    GLint maxTexture = 0;
    GLint maxViewport[2] = {0, 0};
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl->glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const double limit = std::min(maxTexture, std::min(maxViewport[0], maxViewport[1]));
    grid.s = s;
    double size[3];
    for (int k = 0; k < 3; ++k) {
        // With s = 1, a box from 0.3 to 4.7 gives lo = 0 - 2 = -2 and hi = 4 + 3 = 7, so 9 cells.
        const double lo = std::floor(min[k] / s) - 2;
        const double hi = std::floor(max[k] / s) + 3;
        // Marching Cubes looks one cell past the crossings on either side.
        if (!(lo - 2 >= -CellLimit && hi + 2 <= CellLimit - 1))
            return false;
        size[k] = hi - lo;
        if (size[k] > limit)
            return false;
        grid.lo[k] = float(lo);
        grid.hi[k] = float(hi);
        grid.n[k] = int(size[k]);
    }
    // The pairs (0, 1), (1, 2) and (2, 0) are the three axis images; 8192 x 8192 pixels, 256 MiB
    // of floats, just pass.
    for (int i = 0; i < 3; ++i) {
        if (size[i] * size[(i + 1) % 3] > kMaxImagePixels)
            return false;
    }
    return true;
}

// The mesh mapped by model onto the grid's box as [-1, 1] on every axis, then
// world axis i, i + 1, i + 2 sent to image x, image y and depth; as the
// column-major 4x4 the shader takes.
std::array<float, 16> peelMatrix(const mat34& model, const VoxelGrid& grid, int i)
{
    mat34 box;
    dvec3 origin;
    for (int j = 0; j < 3; ++j) {
        const float loS = grid.lo[j] * float(grid.s);
        const float hiS = grid.hi[j] * float(grid.s);
        // For cells -2 to 7 and s = 1 the centre is 2.5 and the scale 2 / 9, so -2 lands on -4.5 *
        // 2 / 9 = -1 and 7 on 1.
        const double centre = (double(loS) + double(hiS)) / 2;
        const double scale = 2.0 / ((double(grid.hi[j]) - double(grid.lo[j])) * grid.s);
        // For i = 1, world y goes to image x (0), z to image y (1) and x to depth (2). peelAxis
        // picks w, h and d in the same order, and the two must stay in step.
        const int to = (j - i + 3) % 3;
        dvec3 axis;
        axis[to] = scale;
        box.setAxis(j, axis);
        origin[to] = -centre * scale;
    }
    box.setOrigin(origin);
    const mat34 m = composeTransforms(model, box);
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            out[size_t(4 * c + r)] = float(m[3 * c + r]);
    out[15] = 1.0f;
    return out;
}

// Peels the surface layers of one axis into its record.
void peelAxis(VoxelColumns& record, Mesh& mesh, const mat34& model, const VoxelGrid& grid, int i)
{
    const int w = grid.n[i];
    const int h = grid.n[(i + 1) % 3];
    const int d = grid.n[(i + 2) % 3];
    record.transform = columnTransform(i, grid.s);
    const auto matrix = peelMatrix(model, grid, i);
    // Goes to the program that renderDepthLayers enabled, which must still be current here.
    Shader::setUniformMatrix4fv("ProjectionModelViewMatrix", 1, false, matrix.data());

    FBO fbo(DepthStencil::dsDepth, w, h);
    // The two layers take turns: each pass samples the previous one while drawing into the other,
    // since sampling the texture being drawn into is undefined in GL.
    Texture2D* layers[2] = {fbo.addColorTexture(GL_R32F, GL_RED, GL_FLOAT, GL_NEAREST),
                            fbo.addColorTexture(GL_R32F, GL_RED, GL_FLOAT, GL_NEAREST)};
    TAM_ASSERT(fbo.enableDraw());
    gl->glViewport(0, 0, w, h);
    const GLenum both[2] = {GLenum(layers[0]->attachment), GLenum(layers[1]->attachment)};
    gl->glDrawBuffers(2, both);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    std::vector<float> pixels(size_t(w) * size_t(h));
    int current = 0;
    for (bool found = true; found;) {
        Texture2D* target = layers[current];
        Texture2D* previous = layers[1 - current];
        gl->glDrawBuffer(GLenum(target->attachment));
        // A pixel that no surface reaches keeps 1, which is not below zero and so gives no
        // crossing further down.
        gl->glClearColor(1, 1, 1, 1);
        gl->glClearDepth(1.0);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        {
            GLAtomGroup m;
            m.add(previous);
            TAM_ASSERT(m.enable());
            Shader::setUniform1i("iDepth", previous->enableUnit());
            gl->glDrawArrays(GL_TRIANGLES, 0, mesh.DrawCount);
        }
        TAM_ASSERT(fbo.enableRead());
        gl->glReadBuffer(GLenum(target->attachment));
        gl->glReadPixels(0, 0, w, h, GL_RED, GL_FLOAT, pixels.data());
        found = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const float v = pixels[size_t(y) * size_t(w) + size_t(x)];
                if (!(v < 0.0f))
                    continue;
                found = true;
                // Turns the negative value into cells along the depth axis: with lo = -2, d = 8
                // and v = -0.25, t is -2 + 2 = 0, stored half a cell lower as -0.5.
                const float t = grid.lo[(i + 2) % 3] - float(d) * v;
                // Adding lo makes the key count from the lattice's origin instead of the window's
                // corner, so columns of two objects with different windows still meet.
                const uint64_t key = columnKey(int(grid.lo[i]) + x, int(grid.lo[(i + 1) % 3]) + y);
                record.columns[key].push_back(float(double(t) - 0.5));
            }
        }
        // The layer just drawn is what the next pass samples. The loop ends after a pass without
        // crossings, so there is one more draw than there are layers.
        current = 1 - current;
    }
    gl->glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

void warn(const QString& text)
{
    logLine(text, LogLevel::Warning);
}

} // namespace

PeelResult renderDepthLayers(VoxelColumns& axis0, VoxelColumns& axis1, VoxelColumns& axis2, Element& element,
                             const mat34& model, double voxelSize)
{
    Mesh* mesh = element.toMesh();
    // toMesh may return the element itself, which must survive; a separate mesh is deleted on
    // every return below.
    std::unique_ptr<Mesh> temporary(mesh != &element ? mesh : nullptr);
    // Loose vertices draw nothing: the mesh's compile, and so its draw,
    // wants faces.
    if (!mesh || mesh->verts.size() < 3 || mesh->edges.empty() || mesh->faces.empty())
        return PeelResult::NoGeometry;
    if (!(voxelSize > 0) || !std::isfinite(voxelSize))
        return PeelResult::Refused;
    double min[3];
    double max[3];
    VoxelGrid grid;
    if (!boundingBox(*mesh, model, min, max) || !planGrid(min, max, voxelSize, grid))
        return PeelResult::Refused;

    // The depth test keeps the nearest surface each pass lets through. Culling is off because a
    // column needs the faces where it leaves the solid as well as those where it enters.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_STENCIL_TEST);
    const TRenderState state(rtDEPTH);
    TAM_ASSERT(mesh->renderShader(state)->enable());
    TAM_ASSERT(mesh->renderBegin(state));
    VoxelColumns* records[3] = {&axis0, &axis1, &axis2};
    {
        // A sculpted mesh may draw its positions from the records.
        const FetchScope fetch(mesh->Fetch.get());
        for (int i = 0; i < 3; ++i)
            peelAxis(*records[i], *mesh, model, grid, i);
    }
    FBO::bindDefault(FboBind::Draw);
    mesh->renderEnd(state);
    Shader::unbind();
    return PeelResult::Peeled;
}

namespace {

// Geometry and placement of a result; null when nothing is left.
Mesh* finishResult(VoxelColumns (&records)[3], const char* what)
{
    Mesh* out = nullptr;
    marchingCubesFromLayers(records[0], records[1], records[2], out);
    if (out->faces.empty()) {
        delete out;
        warn(QString("%1 left nothing: the object is unchanged. ").arg(what));
        return nullptr;
    }
    // The peeling already applied the element's placement to the vertices, so a further offset or
    // scale would move them twice.
    out->Offset = vec3(0, 0, 0);
    out->Scale = 1.0f;
    return out;
}

// Records on the lattice of the voxel size, so that an operand without
// geometry still places the other's crossings.
void prepareRecords(VoxelColumns (&records)[3], double voxelSize)
{
    for (int axis = 0; axis < 3; ++axis) {
        records[axis].axis = int8_t(axis);
        records[axis].transform = columnTransform(axis, voxelSize);
    }
}

void warnRefused(const char* what, double voxelSize)
{
    warn(QString("%1 refused: the voxel size %2 does not fit the object. ").arg(what).arg(voxelSize));
}

} // namespace

Mesh* voxelizeMesh(Element& element, double voxelSize)
{
    VoxelColumns records[3];
    prepareRecords(records, voxelSize);
    const mat34 model = element.fromElementMatrix(1.0f);
    const PeelResult peeled = renderDepthLayers(records[0], records[1], records[2], element, model, voxelSize);
    // NoGeometry is let through: the records stay empty and finishResult logs that nothing was
    // left.
    if (peeled == PeelResult::Refused) {
        warnRefused("Voxelize", voxelSize);
        return nullptr;
    }
    return finishResult(records, "Voxelize");
}

Mesh* voxelBoolean(Element& a, Element& b, const mat34& ma, const mat34& mb, double voxelSize, VoxelOperation kind)
{
    // Checked before any drawing, because b is placed through the inverse of ma. The negated
    // comparison rejects NaN along with zero.
    const double det = determinant3x3(ma);
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
        warn("Voxel boolean refused: the object's placement cannot be inverted. ");
        return nullptr;
    }
    VoxelColumns la[3];
    VoxelColumns lb[3];
    prepareRecords(la, voxelSize);
    prepareRecords(lb, voxelSize);
    if (renderDepthLayers(la[0], la[1], la[2], a, a.fromElementMatrix(1.0f), voxelSize) == PeelResult::Refused) {
        warnRefused("Voxel boolean", voxelSize);
        return nullptr;
    }
    // Applied left to right: b's element to its model space, on to the world by mb, then back into
    // a's model space. If ma moves by 10 along x and mb by 12, b lands 2 along x from a. The voxel
    // size therefore counts in a's units: 0.1 under an ma that scales by 2 is 0.2 in the world.
    const mat34 modelB = composeTransforms(composeTransforms(b.fromElementMatrix(1.0f), mb), inverseTransform(ma));
    if (renderDepthLayers(lb[0], lb[1], lb[2], b, modelB, voxelSize) == PeelResult::Refused) {
        warnRefused("Voxel boolean", voxelSize);
        return nullptr;
    }
    // The result is taken from la, so the order of the operands matters for a subtraction. An
    // operand without geometry takes part with empty records.
    for (int axis = 0; axis < 3; ++axis)
        combineColumns(la[axis], lb[axis], kind);
    return finishResult(la, "Voxel boolean");
}

bool applyVoxelBoolean(Tool& target, Tool& other, const mat34& targetPlacement, const mat34& otherPlacement,
                       VoxelOperation kind)
{
    Element* a = target.element();
    Element* b = other.element();
    if (!a || !b)
        return false;
    Mesh* result = voxelBoolean(*a, *b, targetPlacement, otherPlacement, target.VoxelSize, kind);
    if (!result)
        return false;
    History::instance().push(new CommandReplaceElement(&target, Shared<Element>(result)));
    return true;
}

bool applyVoxelize(Tool& tool)
{
    Element* element = tool.element();
    if (!element)
        return false;
    Mesh* result = voxelizeMesh(*element, tool.VoxelSize);
    if (!result)
        return false;
    History& history = History::instance();
    // The group is opened only once there is a result, so a refusal leaves no empty group in the
    // history.
    history.beginGroup(ctGeneral, "Voxelize", false);
    history.push(new CommandReplaceElement(&tool, Shared<Element>(result)));
    history.endGroup();
    return true;
}

} // namespace tam
