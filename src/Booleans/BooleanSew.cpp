// Classification and sewing of the booleans: the inside/outside flood over
// each cut operand, the appending of the tool to the target and the sewing
// of the two along the curves.
#include "Booleans/BooleanParallel.h"
#include "Booleans/BooleanStages.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "util/LowestRootSets.h"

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

// The faces on the two sides of a half-edge whose class changes.
using FacePairs = std::vector<std::pair<int, int>>;

// Whether the link from f across half-edge g (its twin t, on face tf) is
// made again from tf's side: then the lower face of the two makes it.
bool linkedBack(const Mesh& mesh, const std::vector<uint8_t>& cut, int f, int g, int t, int tf)
{
    return tf > f && mesh.faces[std::size_t(tf)].alive() && mesh.edges[std::size_t(t)].twin == g &&
           !cut[std::size_t(g)];
}

// Step 1: the class changes across a cut half-edge and nowhere else, so
// faces that meet across any other half-edge share a region, and a region
// one class. The links across cut half-edges are gathered in record order
// for step 3. False when a half-edge has no twin.
bool joinRegions(const Mesh& mesh, const std::vector<uint8_t>& cut, int* parent, FacePairs& cutLinks)
{
    const std::size_t faceCount = mesh.faces.size();
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f)
            parent[f] = int(f);
    });
    const bool shared = threadCount() > 1;
    std::vector<FacePairs> blockLinks((faceCount + kBooleanBlock - 1) / kBooleanBlock);
    std::atomic<bool> twinned{true};
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        FacePairs& links = blockLinks[begin / kBooleanBlock];
        for (std::size_t f = begin; f < end; ++f) {
            if (!mesh.faces[f].alive())
                continue;
            const int first = mesh.faces[f].edge;
            int g = first;
            do {
                const Mesh::Edge& ge = mesh.edges[std::size_t(g)];
                const int t = ge.twin;
                const int tf = t >= 0 ? int(mesh.edges[std::size_t(t)].face) : -1;
                if (tf < 0) {
                    twinned.store(false, std::memory_order_relaxed);
                    return;
                }
                if (cut[std::size_t(t)])
                    links.emplace_back(int(f), tf);
                else if (!linkedBack(mesh, cut, int(f), g, t, tf))
                    shared ? uniteLowest<true>(parent, int(f), tf) : uniteLowest<false>(parent, int(f), tf);
                g = ge.next;
            } while (g != first);
        }
    });
    if (!twinned.load())
        return false;
    for (const FacePairs& links : blockLinks)
        cutLinks.insert(cutLinks.end(), links.begin(), links.end());
    return true;
}

// Step 2: every face names its region's root; the roots of the alive
// faces' regions and of the faces a cut link reaches, in order.
std::vector<int> regionRoots(const Mesh& mesh, int* parent, const FacePairs& cutLinks)
{
    const std::size_t faceCount = mesh.faces.size();
    std::vector<std::vector<int>> blockRoots((faceCount + kBooleanBlock - 1) / kBooleanBlock);
    forBlocks(faceCount, [&](std::size_t begin, std::size_t end) {
        std::vector<int>& roots = blockRoots[begin / kBooleanBlock];
        for (std::size_t f = begin; f < end; ++f) {
            const int root = findLowestRoot(parent, int(f));
            __atomic_store_n(&parent[f], root, __ATOMIC_RELAXED);
            if (mesh.faces[f].alive() && (root == int(f) || !mesh.faces[std::size_t(root)].alive()))
                roots.push_back(root);
        }
    });
    std::vector<int> roots;
    for (const std::vector<int>& own : blockRoots)
        roots.insert(roots.end(), own.begin(), own.end());
    for (const auto& link : cutLinks)
        roots.push_back(parent[link.second]);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

int indexOf(const std::vector<int>& sorted, int value)
{
    return int(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

// Every alive face names its component by the component's lowest face: the
// roots' faces first, then the others from their regions' roots. A region
// whose root is dead is looked up.
void nameComponents(Mesh& mesh, const int* parent, const std::vector<int>& roots, ClassSets& sets)
{
    std::vector<int> lowest(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
        uint8_t parity;
        lowest[i] = roots[std::size_t(sets.find(int(i), parity))];
        if (mesh.faces[std::size_t(roots[i])].alive())
            mesh.faces[std::size_t(roots[i])].component = lowest[i];
    }
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            Mesh::Face& face = mesh.faces[f];
            const int root = parent[f];
            if (!face.alive() || root == int(f))
                continue;
            const Mesh::Face& rootFace = mesh.faces[std::size_t(root)];
            face.component = rootFace.alive() ? int(rootFace.component) : lowest[std::size_t(indexOf(roots, root))];
        }
    });
}

// The components: the regions joined across the cut links. Every region
// listed holds an alive face or is linked to one across a cut.
int countComponents(std::size_t regions, ClassSets& sets)
{
    int components = 0;
    for (std::size_t i = 0; i < regions; ++i) {
        uint8_t parity;
        components += sets.find(int(i), parity) == int(i) ? 1 : 0;
    }
    return components;
}

// Steps 4 and 5: the representatives give their components' roots a class,
// and every region takes its class from its component's root, into cls at
// the region's root. False when a component has no representative.
bool classRegions(const BooleanSide& m, const int* parent, const std::vector<int>& roots, ClassSets& sets,
                  std::vector<uint8_t>& cls)
{
    const Mesh& mesh = *m.mesh;
    std::vector<uint8_t> rootClass(roots.size(), fcNone);
    for (const auto& entry : m.inside) {
        const int start = mesh.verts[entry.first].e;
        if (start < 0)
            return false;
        const int face = mesh.edges[start].face;
        uint8_t parity;
        const int top = sets.find(indexOf(roots, parent[face]), parity);
        const uint8_t c = entry.second ? fcInside : fcOutside;
        rootClass[std::size_t(top)] = parity ? uint8_t(3 - c) : c;
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
        uint8_t parity;
        const uint8_t c = rootClass[std::size_t(sets.find(int(i), parity))];
        if (c == fcNone)
            return false;
        cls[std::size_t(roots[i])] = parity ? uint8_t(3 - c) : c;
    }
    return true;
}

// Every alive face takes the class its region has (cls at the region's
// root); its half-edges read it there.
void writeClasses(Mesh& mesh, const std::vector<uint8_t>& cls, const int* parent)
{
    forBlocks(mesh.faces.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f)
            if (mesh.faces[f].alive())
                mesh.faces[f].setInside(cls[std::size_t(parent[f])] == fcInside);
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
    std::vector<int> parent(faceCount);
    FacePairs cutLinks;
    if (!joinRegions(mesh, cut, parent.data(), cutLinks))
        return false;
    const std::vector<int> roots = regionRoots(mesh, parent.data(), cutLinks);
    // Step 3: the regions joined across the cut links, each knowing whether
    // its class differs from its component's root region. A component's
    // root is its lowest face: the roots are in order.
    ClassSets sets(roots.size());
    for (const auto& link : cutLinks)
        if (!sets.join(indexOf(roots, parent[std::size_t(link.first)]),
                       indexOf(roots, parent[std::size_t(link.second)]), 1))
            return false;
    nameComponents(mesh, parent.data(), roots, sets);
    const int components = countComponents(roots.size(), sets);
    mesh.ComponentCount = components;
    if (!classifyComponents(m, components, other))
        return false;
    std::vector<uint8_t> cls(faceCount, fcNone);
    if (!classRegions(m, parent.data(), roots, sets, cls))
        return false;
    writeClasses(mesh, cls, parent.data());
    m.regions = std::move(parent);
    m.regionRoots = roots;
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

// After the flood, which marks the faces alone, an alive half-edge has its
// face's class (the outside one when that face is dead); a dead one keeps
// the marks it has.
bool inside(const Mesh& mesh, int h)
{
    const Mesh::Edge& e = mesh.edges[std::size_t(h)];
    if (!e.alive())
        return e.has(Mesh::efInside);
    const Mesh::Face& f = mesh.faces[std::size_t(e.face)];
    return f.alive() && f.has(Mesh::ffInside);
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

// The new twin pairs, for the numbering of the result's components. Only
// pairs of cut half-edges were made again, so every other pair the flood's
// regions were joined across stands; when one is not cut the seams do not
// hold and the numbering takes the full pass.
void recordSeams(BooleanSide& a, const BooleanSide& b, int firstEdgeB, const SewingMaps& maps)
{
    const auto isCut = [&](int h) {
        return h < firstEdgeB ? a.cutEdges.count(h) != 0 : b.cutEdges.count(h - firstEdgeB) != 0;
    };
    a.seams.clear();
    a.seamsHold = false;
    for (const auto& pair : maps.twins) {
        if (!isCut(pair.first) || !isCut(pair.second))
            return;
        a.seams.push_back(pair);
    }
    a.seamsHold = true;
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
    const int nA = int(mesh.verts.size()), firstB = int(mesh.faces.size()), firstEdgeB = int(mesh.edges.size());
    if (!appendMesh(mesh, *b.mesh, mat34::identity()))
        return false;
    // B's cut faces died too.
    mesh.NeedsCompaction = mesh.NeedsCompaction || b.mesh->NeedsCompaction;

    for (const auto& entry : a.settled) {
        const vec3 place(entry.second);
        mesh.verts[std::size_t(entry.first)].position = place;
        mesh.verts[std::size_t(a.twinVertex.at(entry.first)) + std::size_t(nA)].position = place;
    }

    SewingMaps maps;
    for (int v = a.oldVertices; v < nA; ++v)
        if (!sewVertex(mesh, a, v, nA, op, maps))
            return false;
    if (op == BooleanOp::Subtraction)
        reverseUncrossed(mesh, firstB, maps);
    if (!applySewing(mesh, maps))
        return false;
    recordSeams(a, b, firstEdgeB, maps);
    return true;
}

} // namespace tam
