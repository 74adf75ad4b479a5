/*
 * Creates, copies, animates and draws the nodes of the object tree, and gives the root its own
 * versions of the tree walks. Copying marks a subtree as operands, makes the top copy, adds copies
 * of the marked children and clears the marks; the Copy pointers that connect these steps are
 * valid only in between. Drawing adjusts the render state by the material, then brackets the
 * element's render with renderBegin and renderEnd, using the time that animate stored beforehand.
 * Property setters change the tools that chosen returns.
 */
#include "Scene/Tool.h"

#include "util/Assert.h"
#include "input/InteractionTypes.h"
#include "OpenGL/ShaderManager.h"
#include "OpenGL/ViewTransforms.h"

namespace tam {

std::atomic<int> Tool::COUNT{0};
std::atomic<int> Tool::NextId{0};
double Tool::FrameTime = 0;
Tool* Tool::DrawTool = nullptr;

// A new tool is a link ring of one: Next points to itself. Ring walks end when they are back at
// their start, so Next must never be null.
Tool::Tool(const Shared<tam::Element>& element, const mat34& frame, const mat34& offset, const tam::Material& material)
    : Id(NextId++), ElementRef(element), Next(this), Frame(frame), Offset(offset), Material(material)
{
    ++COUNT;
}

Tool::~Tool()
{
    // The qualified calls spell out what happens in a destructor anyway: the derived part is
    // already gone, so Tool's own versions run, not overrides.
    Tool::deleteChildren();
    if (Parent) {
        Parent->removeChild(this);
        Parent = nullptr;
    }
    Tool::unlink();
    // The draw interaction's pointer would otherwise dangle when the tool being drawn is deleted.
    if (DrawTool == this)
        DrawTool = nullptr;
    --COUNT;
}

// --- copies ---

void Tool::copySettingsTo(bool inScene, Tool* target, bool link)
{
    // The mask is 0xC4; the target keeps its other bits, such as Shown and Highlighted. Source
    // flags 0x4D on a fresh target with 0x01 give 0x45: see-through and FacesCamera come over,
    // InScene does not.
    constexpr uint16_t copied = SeeThrough | OrientationBits;
    target->Flags = uint16_t((target->Flags & ~copied) | (Flags & copied));
    target->RotationConstraint = RotationConstraint;
    target->TranslationConstraint = TranslationConstraint;
    target->RotationMultiplicity = RotationMultiplicity;
    target->Speed = Speed;
    target->Delay = Delay;
    // The parameter link hides the method of that name, hence this->.
    if (link)
        this->link(target);
    // Lets copyOperandChildren find this copy instead of making a second one. It holds until
    // setOperand resets it.
    Copy = target;
    if (inScene)
        target->Flags |= InScene;
}

Tool* Tool::instantiate(bool inScene, const mat34& frame, const mat34& offset)
{
    Tool* t = new Tool(ElementRef, frame, offset, Material);
    copySettingsTo(inScene, t, true);
    return t;
}

namespace {

// Copies the operand children of source under copy; a child copied already
// (its Copy set) is taken as it is.
void copyOperandChildren(const Tool* source, Tool* copy)
{
    for (Tool* c : source->Children)
        if (c->isOperand())
            copy->addChild(c->Copy ? c->Copy : c->cloneTree());
}

} // namespace

// Recurses through copyOperandChildren, which calls cloneTree for each operand child that has no
// copy yet. Children without the operand mark are left out, so the marks must be set first.
Tool* Tool::cloneTree()
{
    Tool* copy = instantiate(true, Frame, Offset);
    copyOperandChildren(this, copy);
    return copy;
}

namespace {

// The body shared by clone and clonePlaced: the subtree is marked as
// operands, the top copy is made by makeTop, the operand children are copied
// under it and the marks are cleared again.
template <class MakeTop>
Tool* cloneBody(Tool* self, bool inSceneDuring, MakeTop makeTop)
{
    // Marking also resets Copy throughout the subtree. Without that, copies left from an earlier
    // operation would be taken for new ones. For the same reason makeTop runs after it, since
    // instantiate sets Copy.
    self->setOperandSubtree(true);
    // The source's own InScene flag is switched only while the copy is made, then put back as it
    // was.
    const bool wasInScene = (self->Flags & Tool::InScene) != 0;
    if (inSceneDuring)
        self->Flags |= Tool::InScene;
    else
        self->Flags &= uint16_t(~Tool::InScene);
    Tool* copy = makeTop();
    copyOperandChildren(self, copy);
    if (wasInScene)
        self->Flags |= Tool::InScene;
    else
        self->Flags &= uint16_t(~Tool::InScene);
    // Clears the operand marks and Copy pointers of the whole subtree, including marks a caller
    // had set before; a caller that still needs them must set them again.
    self->setOperandSubtree(false);
    return copy;
}

} // namespace

Tool* Tool::clone(bool keepOffset)
{
    return cloneBody(this, false, [&] { return instantiate(false, Frame, keepOffset ? Offset : mat34()); });
}

Tool* Tool::clonePlaced(const mat34& m, const mat34& offset)
{
    // With pure shifts along one axis, Frame 1, Offset 2 and m 3 give the copy a Frame of 6; an
    // offset of 10 then puts its origin at 16 in the parent.
    return cloneBody(this, true, [&] { return instantiate(true, composeTransforms(matrix(), m), offset); });
}

Tool* Tool::addInstance(Tool* parent, const mat34& m, const mat34& offset)
{
    Tool* copy = clonePlaced(m, offset);
    parent->addChild(copy);
    return copy;
}

Tool* Tool::addInstanceRecorded(Tool* parent, const mat34& m, const mat34& offset, std::vector<Tool*>& created,
                                std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    Tool* copy = clonePlaced(m, offset);
    // The copy was linked directly after this tool, so this tool is its ring predecessor. Both
    // lists grow together, which keeps the pairs at equal positions.
    previous.push_back(this);
    nodes.push_back(copy);
    created.push_back(copy);
    parent->addChild(copy);
    return copy;
}

std::deque<Tool*> Tool::explode()
{
    if (ElementRef)
        return {};
    // The list is copied but the pointers are the same: the group still owns these children, and
    // they stay attached to it.
    return Children;
}

Tool* recordClone(Tool* source, bool keepOffset, std::vector<Tool*>& nodes, std::vector<Tool*>& previous)
{
    Tool* copy = source->clone(keepOffset);
    previous.push_back(source);
    nodes.push_back(copy);
    return copy;
}

Tool* placeCopy(Tool* tool, Tool* parent, const mat34& base, const mat34& placement)
{
    // base is appended to the tool's whole transform to form the copy's Frame; placement becomes
    // its Offset.
    return tool->addInstance(parent, base, placement);
}

Tool* placeCopyRecorded(Tool* tool, Tool* parent, const mat34& base, const mat34& placement, std::vector<Tool*>& added,
                        std::vector<Tool*>& copies, std::vector<Tool*>& sources)
{
    return tool->addInstanceRecorded(parent, base, placement, added, copies, sources);
}

// --- operand marks ---

void Tool::setOperand(bool v)
{
    // Copy is reset when marking and when unmarking, so it never carries over from one operation
    // to the next.
    Operand = v ? 1 : 0;
    Copy = nullptr;
}

void Tool::setOperandSubtree(bool v)
{
    setOperand(v);
    for (Tool* c : Children)
        c->setOperandSubtree(v);
}

// --- element ---

bool Tool::endEdit()
{
    return ElementRef ? ElementRef->endEdit() : false;
}

void Tool::setElement(const Shared<tam::Element>& element)
{
    ElementRef = element;
}

Shared<tam::Element> Tool::curve()
{
    if (!ElementRef)
        return Shared<tam::Element>();
    if (ElementRef->isCurve())
        return ElementRef;
    return ElementRef->curve();
}

bool Tool::hasTriangles() const
{
    return ElementRef ? ElementRef->hasTriangles() : false;
}

bool Tool::isEditing() const
{
    return ElementRef ? ElementRef->isEditing() : false;
}

void Tool::stopEdit()
{
    if (ElementRef)
        ElementRef->endEdit();
}

bool Tool::isTransparent() const
{
    return (Flags & SeeThrough) != 0 || Material.Color.w < 0xFF00;
}

// --- drawing ---

mat34 Tool::matrix() const
{
    return composeTransforms(Frame, Offset);
}

mat34 Tool::renderMatrix(const mat34& base, const Matrix3<double>& camera, const Matrix3<double>& view) const
{
    const mat34 t = composeTransforms(matrix(), base);
    const int mode = Flags & OrientationBits;
    if (mode == 0)
        return t;
    // FacesCamera alone selects the camera; FacesView, or both bits together, selects the view.
    const Matrix3<double>& turn = mode == FacesCamera ? camera : view;
    const mat34 r(multiply3x3(t.linear(), turn));
    // The turn is applied before t, about the element's origin, so the origin stays where t puts
    // it and only the orientation changes.
    return composeTransforms(r, t);
}

mat34 Tool::renderMatrix(const mat34& base) const
{
    return renderMatrix(base, CameraTransform.linear(), WorldToView.linear());
}

TRenderState Tool::adjustedState(const TRenderState& s) const
{
    TRenderState a = s;
    a.twoSided = s.twoSided || (Material.Flags & tam::Material::TwoSided) != 0;
    // Flipped toggles rather than sets: on an already mirrored state the two reversals cancel. The
    // function must therefore be applied just once to a state.
    if (Material.Flags & tam::Material::Flipped)
        a.mirrored = !s.mirrored;
    return a;
}

tam::Shader* Tool::renderShader(tam::Element* e, const TRenderState& s)
{
    if (Shader)
        return Shader.get();
    return e ? e->renderShader(adjustedState(s)) : nullptr;
}

bool Tool::renderBegin(tam::Element* e, const TRenderState& s)
{
    // s is passed on as it is: render has already adjusted it, and adjusting again would undo a
    // flip.
    return e->renderBegin(s);
}

void Tool::render(tam::Element* e, const TRenderState& s, const mat34& local, const mat34& world, int id,
                  int drawNumber, int item, int elementId)
{
    if (isGroup() || !e)
        return;
    const TRenderState state = adjustedState(s);
    // When renderBegin refuses, renderEnd is not called either; the two calls stay paired.
    if (!renderBegin(e, state))
        return;
    const mat34 m = composeTransforms(local, world);
    // Delay is added before scaling, so it is scaled as well: Delay 0.5, Time 2 and Speed 3 give
    // 7.5. The sum is formed in double and narrowed last.
    const float time = float((double(Delay) + Time) * double(Speed));
    e->render(state, m, id, drawNumber, item, elementId, &Material, time);
    e->renderEnd(state);
}

bool Tool::prepare(tam::Element* e)
{
    if (isGroup())
        return true;
    return e ? e->prepare() : true;
}

void Tool::drawEditCurve(const mat34& base, const uint8_t rgba[4])
{
    if (isKind6() || !ElementRef || !ElementRef->isEditing())
        return;
    TAM_ASSERT(ShaderManager::instance().ShaderCurveColor->enable());
    ElementRef->drawEditCurve(renderMatrix(base), rgba);
}

bool Tool::animate()
{
    // The raw frame time is stored; Delay and Speed come in only when render computes its time.
    Time = FrameTime;
    bool moves = ElementRef && ElementRef->animate(Time);
    for (Tool* c : Children)
        moves |= c->animate();
    return moves;
}

void Tool::sculpt(const StrokeList& strokes, SculptMode mode, const StampImage* stamp)
{
    if (isKind6() || !ElementRef || strokes.empty())
        return;
    // mode serves only for this test and is not handed on to the element.
    if (isStampMode(mode) && !stamp)
        return;
    ElementRef->sculpt(strokes, ElementRef, stamp);
}

// --- properties ---

void Tool::setMaterial(const tam::Material& m, int mask, bool linked, bool sameParent)
{
    for (Tool* t : chosen(linked, sameParent))
        t->Material.assign(m, mask);
}

void Tool::setSpeed(float v, bool linked, bool sameParent)
{
    for (Tool* t : chosen(linked, sameParent))
        t->Speed = v;
}

void Tool::setDelay(float v, bool linked, bool sameParent)
{
    for (Tool* t : chosen(linked, sameParent))
        t->Delay = v;
}

void Tool::setOrientation(uint8_t bits, bool linked, bool sameParent)
{
    // Both mode bits are cleared before the new ones go in, and stray bits are masked off: flags
    // 0x85 with bits 0x41 become 0x45.
    for (Tool* t : chosen(linked, sameParent))
        t->Flags = uint16_t((t->Flags & ~OrientationBits) | (bits & OrientationBits));
}

// --- Root ---

namespace {

tam::Material rootMaterial()
{
    return tam::Material();
}

} // namespace

Root::Root() : Tool(Shared<tam::Element>(), mat34(), mat34(), rootMaterial()) { }

Root::~Root() = default;

// The scope arguments are ignored: the root answers with itself alone.
void Root::collectLinked(std::vector<Tool*>& out, bool, bool)
{
    out.push_back(this);
}

void Root::registerIds(std::unordered_map<int, Tool*>& byId)
{
    // The root's own id is not entered, so a lookup in byId does not find the root through this
    // walk.
    for (Tool* c : Children)
        c->registerIds(byId);
}

// The parent argument is ignored. tools.size() is the position the child is about to take: in an
// empty list the first child gets parent 0, and if its subtree fills three entries, the next child
// gets 3. m goes on unchanged, without the root's transforms.
void Root::collectInstances(std::vector<Tool*>& tools, std::vector<mat34>& matrices, std::vector<int>& parents,
                            std::vector<int>& tags, bool recurse, mat34 m, int, int tag)
{
    // A top-level entry is its own parent: the tree walks of the instance
    // list stop at an entry that names itself.
    for (Tool* c : Children)
        c->collectInstances(tools, matrices, parents, tags, recurse, m, int(tools.size()), tag);
}

void Root::collectTools(std::vector<Tool*>& list)
{
    for (Tool* c : Children)
        c->collectTools(list);
}

} // namespace tam
