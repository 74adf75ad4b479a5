#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tam {

// --- ring primitives ---

Tool* Tool::previousLink() const
{
    const Tool* p = this;
    while (p->Next != this)
        p = p->Next;
    return const_cast<Tool*>(p);
}

bool Tool::isLinkedWith(const Tool* t) const
{
    const Tool* p = this;
    do {
        if (p == t)
            return true;
        p = p->Next;
    } while (p != this);
    return false;
}

void Tool::link(Tool* other)
{
    if (!other || isLinkedWith(other))
        return;
    std::swap(Next, other->Next);
}

Tool* Tool::unlink()
{
    Tool* p = previousLink();
    p->Next = Next;
    Next = this;
    return p;
}

int Tool::linkCount() const
{
    int n = 1;
    for (const Tool* p = Next; p != this; p = p->Next)
        ++n;
    return n;
}

void exchangeLinks(Tool* a, Tool* b)
{
    std::swap(a->Next, b->Next);
}

void undoLinkPairs(const std::vector<Tool*>& nodes, const std::vector<Tool*>& previous)
{
    for (std::size_t k = nodes.size(); k-- > 0;)
        exchangeLinks(previous[k], nodes[k]);
}

void redoLinkPairs(const std::vector<Tool*>& nodes, const std::vector<Tool*>& previous)
{
    for (std::size_t k = 0; k < nodes.size(); ++k)
        exchangeLinks(previous[k], nodes[k]);
}

// --- ring changes over a subtree ---

void Tool::unlinkOperandsRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    if (isOperand()) {
        previous.push_back(unlink());
        nodes.push_back(this);
    }
    for (Tool* c : Children)
        c->unlinkOperandsRecorded(nodes, previous);
}

void Tool::unlinkOperands()
{
    if (isOperand())
        unlink();
    for (Tool* c : Children)
        c->unlinkOperands();
}

void Tool::unlinkSubtreeRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    setOperandSubtree(true);
    unlinkOperandsRecorded(nodes, previous);
    setOperandSubtree(false);
}

void Tool::unlinkSubtree()
{
    setOperandSubtree(true);
    unlinkOperands();
    setOperandSubtree(false);
}

void Tool::unlinkEachRecorded(std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    previous.push_back(unlink());
    nodes.push_back(this);
    for (Tool* c : Children)
        c->unlinkEachRecorded(nodes, previous);
}

void Tool::recordLinks(std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    previous.push_back(previousLink());
    nodes.push_back(this);
    for (Tool* c : Children)
        c->recordLinks(nodes, previous);
}

// --- resolution after loading ---

namespace {

// Older files stored revolved surfaces about another axis: the frame is
// preceded by a quarter turn about X, and the children get the inverse turn
// so that they keep their place.
void convertLegacyRevolution(Tool* t)
{
    const Matrix3<double> turn(dvec3(1, 0, 0), dvec3(0, 0, -1), dvec3(0, 1, 0));
    const Matrix3<double> back(dvec3(1, 0, 0), dvec3(0, 0, 1), dvec3(0, -1, 0));
    t->Frame = composeTransforms(mat34(turn), t->Frame);
    for (Tool* c : t->Children)
        c->Offset = composeTransforms(c->Offset, mat34(back));
}

constexpr int kLegacyRevolutionVersion = 20161026;

} // namespace

bool Tool::resolveLinks(const std::vector<Tool*>& tools, const std::vector<Shared<tam::Element>>& elements)
{
    bool sound = true;
    const auto inList = [&](int i) { return i >= 0 && std::size_t(i) < tools.size(); };

    // Children. Positions of records that were not loaded hold no tool and
    // are dropped. A position outside the list, or a reference that would
    // make this tool its own child or give a tool a second parent, only comes
    // from a damaged file.
    for (int index : ChildIndices) {
        if (!inList(index)) {
            sound = false;
            continue;
        }
        Tool* child = tools[std::size_t(index)];
        if (!child)
            continue;
        if (child == this || child->Parent) {
            sound = false;
            continue;
        }
        Children.push_back(child);
        child->Parent = this;
    }
    ChildIndices.clear();

    // Ring: each saved tool stored its next saved ring member, so setting
    // every Next rebuilds the rings.
    if (LinkIndex >= 0) {
        if (std::size_t(LinkIndex) < tools.size() && tools[std::size_t(LinkIndex)])
            Next = tools[std::size_t(LinkIndex)];
        else
            sound = false;
    }
    LinkIndex = -1;

    // Element.
    ElementRef = Shared<tam::Element>();
    if (ElementIndex >= 0 && std::size_t(ElementIndex) < elements.size())
        ElementRef = elements[std::size_t(ElementIndex)];
    ElementIndex = -1;
    if (ElementRef) {
        if (Scene::FileVersion <= kLegacyRevolutionVersion && ElementRef->type() == ElementType::etREVOLUTON)
            convertLegacyRevolution(this);
        ElementRef->resolveLinks(elements);
    }
    return sound;
}

namespace {

// Every Next must point into the list and every tool must be the Next of
// exactly one tool: then the rings are disjoint cycles.
bool ringsConsistent(const std::vector<Tool*>& tools)
{
    std::unordered_map<const Tool*, int> hits;
    hits.reserve(tools.size());
    for (const Tool* t : tools)
        if (t)
            hits.emplace(t, 0);
    for (const Tool* t : tools) {
        if (!t)
            continue;
        const auto it = hits.find(t->Next);
        if (it == hits.end() || ++it->second > 1)
            return false;
    }
    return true;
}

// No tool may be its own ancestor. Each chain is walked only up to a tool
// whose ancestry is already known to end, so a long chain costs its length
// once rather than once per member.
bool treeAcyclic(const std::vector<Tool*>& tools)
{
    const std::size_t limit = tools.size();
    std::unordered_set<const Tool*> rooted;
    rooted.reserve(tools.size());
    std::vector<const Tool*> path;
    for (const Tool* t : tools) {
        path.clear();
        for (const Tool* p = t; p && !rooted.count(p); p = p->Parent) {
            path.push_back(p);
            if (path.size() > limit + 1)
                return false;
        }
        rooted.insert(path.begin(), path.end());
    }
    return true;
}

} // namespace

bool resolveLoadedTools(const std::vector<Tool*>& tools, const std::vector<Shared<Element>>& elements)
{
    bool sound = true;
    for (Tool* t : tools)
        if (t && !t->resolveLinks(tools, elements))
            sound = false;
    if (sound && ringsConsistent(tools) && treeAcyclic(tools))
        return true;
    // Undo the connections without walking them: the rings and the tree may
    // be cyclic.
    for (Tool* t : tools) {
        if (!t)
            continue;
        t->Children.clear();
        t->releaseItem();
        t->Parent = nullptr;
        t->Next = t;
    }
    return false;
}

} // namespace tam
