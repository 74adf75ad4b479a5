// Classification and sewing of the booleans: the inside/outside flood over
// each cut operand, the appending of the tool to the target and the sewing
// of the two along the curves.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"
#include "Scene/Elements/Mesh/MeshMerge.h"

#include <algorithm>
#include <deque>

namespace tam {

namespace {

// Face classes of the flood, one byte a face.
enum FaceClass : uint8_t { fcNone = 0, fcOutside = 1, fcInside = 2 };

// Faces that must share a class or hold opposite ones, joined in sets: each
// face knows its parent and whether its class differs from the parent's, so
// every face of a set has a fixed class relative to the set's root.
class ClassSets {
public:
    explicit ClassSets(std::size_t count) : parent_(count), odd_(count, 0)
    {
        for (std::size_t f = 0; f < count; ++f)
            parent_[f] = int(f);
    }

    // The root of f's set; parity tells whether f's class differs from it.
    int find(int f, uint8_t& parity)
    {
        int root = f;
        uint8_t total = 0;
        while (parent_[std::size_t(root)] != root) {
            total ^= odd_[std::size_t(root)];
            root = parent_[std::size_t(root)];
        }
        parity = total;
        // Every face on the way then hangs from the root directly.
        for (int x = f; x != root;) {
            const int up = parent_[std::size_t(x)];
            const uint8_t own = odd_[std::size_t(x)];
            parent_[std::size_t(x)] = root;
            odd_[std::size_t(x)] = total;
            total ^= own;
            x = up;
        }
        return root;
    }

    // f and g hold opposite classes when differ is set, the same otherwise.
    // False when their sets already say the contrary.
    bool join(int f, int g, uint8_t differ)
    {
        uint8_t pf, pg;
        const int rf = find(f, pf), rg = find(g, pg);
        if (rf == rg)
            return (pf ^ pg) == differ;
        const int low = std::min(rf, rg), high = std::max(rf, rg);
        parent_[std::size_t(high)] = low;
        odd_[std::size_t(high)] = pf ^ pg ^ differ;
        return true;
    }

private:
    std::vector<int> parent_;
    std::vector<uint8_t> odd_;
};

// The class changes across a cut half-edge and nowhere else: the faces on
// the two sides of every half-edge of every alive face are joined, in record
// order, which reads the lists front to back where a flood from one face
// would jump about them. False when two ways round give a face different
// classes, or a half-edge has no twin.
bool joinAcrossEdges(const Mesh& mesh, const std::vector<uint8_t>& cut, ClassSets& sets)
{
    const std::size_t faceCount = mesh.faces.size();
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (!mesh.faces[f].alive())
            continue;
        const int first = mesh.faces[f].edge;
        int g = first;
        do {
            const Mesh::Edge& ge = mesh.edges[g];
            const int t = ge.twin;
            const int tf = t >= 0 ? int(mesh.edges[t].face) : -1;
            if (tf < 0 || !sets.join(int(f), tf, cut[std::size_t(t)]))
                return false;
            g = ge.next;
        } while (g != first);
    }
    return true;
}

// Every alive face and half-edge takes the class its face has.
void writeClasses(Mesh& mesh, const std::vector<uint8_t>& cls)
{
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f)
            if (mesh.faces[f].alive())
                mesh.faces[f].setInside(cls[f] == fcInside);
    });
    forBlocks(mesh.edges.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t h = begin; h < end; ++h) {
            Mesh::Edge& e = mesh.edges[h];
            if (e.alive())
                e.setInside(cls[std::size_t(e.face)] == fcInside);
        }
    });
}

} // namespace

bool floodBooleanClasses(BooleanSide& m, const BooleanSide& other)
{
    Mesh& mesh = *m.mesh;
    std::vector<uint8_t> cut(mesh.edges.size(), 0);
    for (int h : m.cutEdges)
        cut[std::size_t(h)] = 1;
    const std::size_t faceCount = mesh.faces.size();
    ClassSets sets(faceCount);
    if (!joinAcrossEdges(mesh, cut, sets))
        return false;
    // Each alive face names its set's root, the set's lowest face, as its
    // component. cls holds each face's parity to its root (bit 0), marks
    // the roots (bit 1) and gives a root its class (bits 2 and 3) until the
    // last pass.
    std::vector<uint8_t> cls(faceCount, 0);
    int components = 0;
    for (std::size_t f = 0; f < faceCount; ++f) {
        if (!mesh.faces[f].alive())
            continue;
        uint8_t parity;
        const int root = sets.find(int(f), parity);
        mesh.faces[f].component = root;
        cls[f] = uint8_t(cls[f] | parity);
        if (!(cls[std::size_t(root)] & 2)) {
            cls[std::size_t(root)] = uint8_t(cls[std::size_t(root)] | 2);
            ++components;
        }
    }
    mesh.ComponentCount = components;
    if (!classifyComponents(m, components, other))
        return false;
    // The representatives give their sets' roots a class.
    for (const auto& entry : m.inside) {
        const int start = mesh.verts[entry.first].e;
        if (start < 0)
            return false;
        const std::size_t face = std::size_t(mesh.edges[start].face);
        const uint8_t c = entry.second ? fcInside : fcOutside;
        uint8_t& root = cls[std::size_t(mesh.faces[face].component)];
        root = uint8_t((root & 3) | (((cls[face] & 1) ? 3 - c : c) << 2));
    }
    // Every face is reached from its component's representative. Downwards,
    // so that a root, its set's lowest face, is written after the faces
    // that read its class.
    for (std::size_t f = faceCount; f-- > 0;) {
        if (!mesh.faces[f].alive())
            continue;
        const uint8_t rootClass = uint8_t(cls[std::size_t(mesh.faces[f].component)] >> 2);
        if (rootClass == fcNone)
            return false;
        cls[f] = (cls[f] & 1) ? uint8_t(3 - rootClass) : rootClass;
    }
    writeClasses(mesh, cls);
    return true;
}

namespace {

// The four entries of the sewing maps, filled for every curve vertex first.
struct SewingMaps {
    std::vector<std::pair<int, int>> twins;
    std::vector<std::pair<uint64_t, int>> relabels; // (start low, stop high) -> vertex
    std::map<int, int> flips;                       // component -> first face
    std::set<int> crossed;                          // B components a curve passes
};

bool inside(const Mesh& mesh, int h)
{
    return mesh.edges[h].has(Mesh::efInside);
}

// The two curve half-edges at a curve vertex agree, and their twins hold the
// other class.
bool classesAgree(const Mesh& mesh, int in, int out)
{
    const bool c = inside(mesh, in);
    return inside(mesh, out) == c && inside(mesh, mesh.edges[in].twin) != c && inside(mesh, mesh.edges[out].twin) != c;
}

// Step 1: the curve neighbours of v; exactly one curve passes through it.
bool curveNeighbours(const Mesh& mesh, const BooleanSide& a, int v, int& prev, int& in, int& next, int& out)
{
    prev = next = in = out = -1;
    int curveNeighbours = 0;
    for (int n : mesh.vertexNeighboursOf(v)) {
        const auto incoming = a.cutMap.find(pairKey(n, v));
        const auto outgoing = a.cutMap.find(pairKey(v, n));
        curveNeighbours += incoming != a.cutMap.end() ? 1 : 0;
        if (in < 0 && incoming != a.cutMap.end()) {
            prev = n;
            in = incoming->second;
        } else if (in >= 0 && out < 0 && outgoing != a.cutMap.end()) {
            next = n;
            out = outgoing->second;
        }
    }
    return curveNeighbours == 2 && in >= 0 && out >= 0;
}

bool sewVertex(const Mesh& mesh, const BooleanSide& a, int v, int nA, BooleanOp op, SewingMaps& maps)
{
    int prev, in, next, out;
    if (!curveNeighbours(mesh, a, v, prev, in, next, out) || !classesAgree(mesh, in, out))
        return false;
    const auto copyOf = [&](int u) {
        const auto found = a.twinVertex.find(u);
        return found == a.twinVertex.end() ? -1 : found->second + nA;
    };
    const int pB = copyOf(prev), vB = copyOf(v), nB = copyOf(next);
    if (pB < 0 || vB < 0 || nB < 0)
        return false;
    const int hj = mesh.findEdge(pB, vB), hl = mesh.findEdge(vB, nB);
    if (hj < 0 || hl < 0 || !classesAgree(mesh, hj, hl))
        return false;
    const auto twin = [&](int h) { return int(mesh.edges[h].twin); };
    maps.crossed.insert(int(mesh.faces[mesh.edges[hj].face].component));
    const bool differ = inside(mesh, in) != inside(mesh, hj);
    const bool notSub = op != BooleanOp::Subtraction;
    maps.relabels.emplace_back(pairKey(twin(out), twin(in)), vB);
    if (differ == notSub) {
        maps.twins.insert(maps.twins.end(), {{in, twin(hj)}, {hj, twin(in)}, {out, twin(hl)}, {hl, twin(out)}});
        maps.relabels.emplace_back(pairKey(twin(hl), twin(hj)), v);
    } else {
        const int face = mesh.edges[hj].face;
        maps.flips.emplace(int(mesh.faces[face].component), face);
        maps.twins.insert(maps.twins.end(), {{in, hj}, {twin(hj), twin(in)}, {out, hl}, {twin(hl), twin(out)}});
        maps.relabels.emplace_back(pairKey(hl, hj), v);
    }
    return true;
}

void flipComponent(Mesh& mesh, int start, std::vector<uint8_t>& marked)
{
    std::deque<int> queue{start};
    marked[std::size_t(start)] = 1;
    while (!queue.empty()) {
        const int f = queue.front();
        queue.pop_front();
        for (int g : mesh.faceNeighboursOf(f))
            if (!marked[std::size_t(g)]) {
                marked[std::size_t(g)] = 1;
                queue.push_back(g);
            }
        mesh.reverseFace(f);
    }
}

// Renames the fan of half-edges around a curve vertex, from e0 on to stop,
// to u. False when the fan does not lead to stop.
bool relabelFan(Mesh& mesh, int e0, int stop, int u)
{
    mesh.edges[e0].v1 = u;
    int s = mesh.edges[e0].next;
    mesh.edges[s].v0 = u;
    for (std::size_t step = 0; s != stop; ++step) {
        const int e = mesh.edges[s].twin;
        if (e < 0 || step > mesh.edges.size())
            return false;
        mesh.edges[e].v1 = u;
        s = mesh.edges[e].next;
        mesh.edges[s].v0 = u;
    }
    return true;
}

// A component of B that no curve crosses and that subtraction keeps lies
// inside A: turned round, it bounds a cavity instead of adding a solid.
void reverseUncrossed(Mesh& mesh, int firstB, const SewingMaps& maps)
{
    const int faceCount = int(mesh.faces.size());
    for (int f = firstB; f < faceCount; ++f)
        if (mesh.faces[f].alive() && !maps.crossed.count(int(mesh.faces[f].component)))
            mesh.reverseFace(f);
}

bool applySewing(Mesh& mesh, const SewingMaps& maps)
{
    std::vector<uint8_t> marked(mesh.faces.size(), 0);
    for (const auto& flip : maps.flips)
        if (!marked[std::size_t(flip.second)])
            flipComponent(mesh, flip.second, marked);
    for (const auto& relabel : maps.relabels)
        if (!relabelFan(mesh, pairLow(relabel.first), pairHigh(relabel.first), relabel.second))
            return false;
    for (const auto& pair : maps.twins) {
        mesh.edges[pair.first].twin = pair.second;
        mesh.edges[pair.second].twin = pair.first;
    }
    return true;
}

} // namespace

namespace {

// Corner data of the appended half-edges, as the merging of meshes gives
// it: the tool's own where the kinds agree, new corners otherwise.
} // namespace

bool sewBooleanOperands(BooleanSide& a, BooleanSide& b, const mat34& ma, BooleanOp op)
{
    Mesh& mesh = *a.mesh;
    const mat34 ia = inverseTransform(ma);
    forBlocks(std::size_t(b.oldVertices), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            b.mesh->verts[i].position = vec3(ia.transformPoint(b.unmove.transformPoint(b.positions[i])));
    });
    const int nA = int(mesh.verts.size()), firstB = int(mesh.faces.size());
    if (!appendMesh(mesh, *b.mesh, mat34::identity()))
        return false;
    // B's cut faces died too.
    mesh.NeedsCompaction = mesh.NeedsCompaction || b.mesh->NeedsCompaction;

    for (const auto& entry : a.settled) {
        const vec3 place(entry.second);
        mesh.verts[std::size_t(entry.first)].position = place;
        mesh.verts[std::size_t(a.twinVertex.at(entry.first) + nA)].position = place;
    }

    SewingMaps maps;
    for (int v = a.oldVertices; v < nA; ++v)
        if (!sewVertex(mesh, a, v, nA, op, maps))
            return false;
    if (op == BooleanOp::Subtraction)
        reverseUncrossed(mesh, firstB, maps);
    return applySewing(mesh, maps);
}

} // namespace tam
