/*
 * Holds the tool of one slot, shows it in a preview and turns mouse input into the camera whose
 * matrix becomes the slot's transform. A tool comes in through ReceiveSimpleTool and
 * ReceiveToolTransform as a history command; applyToMainTool and publishTransform then carry the
 * change into the slot records and the main tool built from them. Static registries tell which
 * view serves a kind and which one is current, so a click elsewhere finds its slot. An asset is
 * read on a worker thread, handed over by a queued call, and leaves a history group open until
 * finishAssetLoad closes it.
 */
#include "Widgets/Tools/ToolView.h"

#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"
#include "Scene/Elements/Mesh/MeshObj.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Widgets/Assets.h"
#include "Widgets/Tools/GLToolWidget.h"
#include "Widgets/Tools/ToolSlotCommands.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "Widgets/WheelZoom.h"
#include "platform/KeyboardState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tam {

// Null until a slot is made current and again once that view is destroyed, so test it before use.
ToolView* ToolView::Current = nullptr;
// Keyed by the integer value of the kind. The constructor enters no skCustom view, because many of
// those exist side by side.
std::unordered_map<int, ToolView*> ToolView::Slots;
std::unordered_set<ToolView*> ToolView::All;

namespace {

constexpr float QuarterTurn = 1.5707964f;

// A modifier counts as held if either the tracked keyboard state or the event reports it, so one
// source missing the key press does no harm.
bool held(int key, Qt::KeyboardModifiers modifiers, Qt::KeyboardModifier modifier)
{
    return keyboardState.isDown(key) || (modifiers & modifier);
}

// Item tools taken out of the main tool when the Item slot changes. Commands
// of earlier history entries may still name them in their ring records, so
// they stay alive until the slots are emptied for good.
std::vector<Tool*>& retiredItems()
{
    static std::vector<Tool*> items;
    return items;
}

// The Item slot's points, doubled in size, for the hull and solid templates.
void handItemPoints(Tool* mainTool)
{
    const Tool* item = itemSlot().SlotTool;
    // A group has no element and so no points to give.
    if (!item || !item->element())
        return;
    const mat34 m = rotateTransform(itemSlot().Transform, diagonalMatrix3(dvec3(2, 2, 2)));
    const std::deque<vec3> points = item->element()->positions(m);
    // An element that is not built from points fails the cast and is left alone. DrawTool is a
    // tool of its own, so it gets the same points separately or it would keep the old shape.
    if (auto* target = dynamic_cast<MeshFromPoints*>(mainTool->element()))
        target->setPoints(points);
    if (Tool::DrawTool)
        if (auto* drawn = dynamic_cast<MeshFromPoints*>(Tool::DrawTool->element()))
            drawn->setPoints(points);
}

// The cast is unchecked: call this only after isCurve() has been true for the tool's element, as
// the branches of applyToMainTool do.
Shared<Curve> curveOf(Tool* tool)
{
    return Shared<Curve>::staticCast(tool->ElementRef);
}

} // namespace

ToolView::ToolView(bool inToolBox, ToolSlotKind kind) : InToolBox(inToolBox), Kind(kind)
{
    Preview = new GLToolWidget(inToolBox, kind == ToolSlotKind::skAlpha);
    RemoveButton = new QToolButton;
    // There is one registry place and one record per kind, so custom entries stay out: each new
    // one would push out the last.
    if (kind != ToolSlotKind::skCustom) {
        forKind(kind) = this;
        registerToolSlot(kind, this);
    }
    All.insert(this);
    setStyleSheet(QStringLiteral("QWidget { border: none; }"));
    if (InToolBox)
        setFixedSize(128, 128);
    else
        setFixedSize(64, 65);
    RemoveButton->setIcon(QIcon(QStringLiteral(":/Icons/erase.png")));
    RemoveButton->setIconSize(QSize(17, 17));
    RemoveButton->setFixedSize(24, 24);
    RemoveButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    RemoveButton->setToolTip(QStringLiteral("Remove"));
    RemoveButton->setStyleSheet(QStringLiteral("QToolButton:hover { background-color: #800; }"));
    // StackAll shows both widgets at once and keeps the current one on top. The first widget added
    // becomes current, so the button has to go in before the preview or it would be covered.
    auto* layout = new QStackedLayout(this);
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(RemoveButton);
    layout->addWidget(Preview);
    RemoveButton->hide();
    connect(RemoveButton, &QToolButton::pressed, this, &ToolView::Delete);
}

// Undoes what the constructor and setCurrent registered, so that no static pointer outlives the
// view.
ToolView::~ToolView()
{
    releaseHeldTool();
    All.erase(this);
    if (Current == this)
        Current = nullptr;
    if (currentToolSlot() == this)
        noteCurrentToolSlot(nullptr);
    // A view that goes must not be reached through the registry any more.
    if (Kind != ToolSlotKind::skCustom) {
        // The entry is cleared only if it still names this view. If a second view of the same kind
        // was built before this one goes, the newer registration must survive.
        auto it = Slots.find(int(Kind));
        if (it != Slots.end() && it->second == this)
            it->second = nullptr;
        if (toolSlot(Kind) == this)
            registerToolSlot(Kind, nullptr);
    }
}

void ToolView::releaseHeldTool()
{
    // The record holds the same raw pointer as the view, so it is emptied before the tool is
    // released. A record that already names another tool is left as it is.
    if (ToolSlotRecord* record = slotRecord(Kind);
        record && Kind != ToolSlotKind::skCustom && record->SlotTool == SlotTool)
        *record = ToolSlotRecord();
    releaseTool(SlotTool);
    if (Kind == ToolSlotKind::skTool) {
        std::vector<Tool*>& items = retiredItems();
        for (Tool*& item : items)
            releaseTool(item);
        items.clear();
    }
}

// Hands out a reference into the map, so the constructor can assign through it. Entries added
// later do not invalidate it, but its value may be null.
ToolView*& ToolView::forKind(ToolSlotKind kind)
{
    return Slots[int(kind)];
}

void ToolView::setCurrent(ToolView* view)
{
    Current = view;
    // The viewport's picks go to the slot made current last.
    noteCurrentToolSlot(view);
}

// True only for the main slot while it holds a tool of a drawn kind. The camera handlers, the
// picks and registerTool all stop on it.
bool ToolView::isDrawTemplate() const
{
    return Kind == ToolSlotKind::skTool && SlotTool && isDrawnKind(creationKind);
}

// Pan is kept in pixels, so dividing by the widget's size makes the result independent of it. In a
// slot of 128 by 128, a pan of 32 right and 64 up gives the origin (0.25, 0.5); the z part is
// passed on undivided.
mat34 ToolView::slotTransform() const
{
    mat34 t = View.transform();
    t.setOrigin(dvec3(View.Pan.x / float(width()), View.Pan.y / float(height()), View.Pan.z));
    return t;
}

// Sets two flags with separate readers: paintEvent clears NeedsRender, registerTool clears
// Changed. A disabled view asks for no repaint but keeps the flag, so its next paint still
// renders.
void ToolView::markChanged()
{
    NeedsRender = true;
    Changed = true;
    if (isEnabled())
        update();
}

QString ToolView::thumbnailPath(const QString& asset)
{
    const QFileInfo info(asset);
    // baseName() ends at the first dot: "rock.obj" and "rock.v2.obj" both give "rock_thumb.jpg".
    return info.absolutePath() + QStringLiteral("/") + info.baseName() + QStringLiteral("_thumb.jpg");
}

// --- receiving tools ---

void ToolView::ReceiveToolTransform(bool Clone, Tool* t, mat34 m)
{
    if (!slotRecord(Kind) || Kind == ToolSlotKind::skCustom) {
        // Only the Tool, Item, Axis and Section slots hold tools.
        logLine(QStringLiteral("This slot takes no tool."), LogLevel::Warning);
        return;
    }
    // Both values are read before the push, since the command replaces the tool. Comparing
    // afterwards shows what has to be passed on to the main tool and the record.
    const Tool* before = SlotTool;
    const mat34 transformBefore = slotTransform();
    History::instance().push(new CommandSetActiveTool(Clone, this, t, m));
    if (SlotTool != before)
        applyToMainTool();
    // publishTransform emits hasChanged(1) itself, so a new tool with a new transform sends 1 and
    // then 0.
    if (m != transformBefore)
        publishTransform();
    Q_EMIT hasChanged(0);
}

void ToolView::ReceiveSimpleTool(bool Clone, Tool* t, mat34 m)
{
    // Tested before anything reaches the history, so a refused tool leaves no undo step. A null
    // tool passes, because null is how a slot is emptied.
    if ((Kind == ToolSlotKind::skAxis || Kind == ToolSlotKind::skSection) && t && !t->isSimpleCurve()) {
        Communicate::instance().logUnlessMuted(QStringLiteral("Only simple curves allowed!"), 2);
        return;
    }
    if (Kind != ToolSlotKind::skTool) {
        ReceiveToolTransform(Clone, t, m);
        return;
    }
    History& history = History::instance();
    // The main slot has a creation kind besides its tool. Both go into one group so that a single
    // undo restores the pair; a null tool goes with tcNone.
    history.beginGroup(ctSetTool, "Set Tool", false);
    history.push(new CommandSetToolCreation(t ? CreationKind::tcSimple : CreationKind::tcNone));
    ReceiveToolTransform(Clone, t, m);
    history.endGroup();
}

// Rebuilds the part of the main tool that comes from this slot, in place. An Item slot gives
// points or a repeated item, an Axis slot the path, a Section slot the profile. The Tool slot
// returns at once, being the target itself.
void ToolView::applyToMainTool()
{
    Tool* mainTool = mainSlot().SlotTool;
    const ToolSlotRecord* own = slotRecord(Kind);
    if (!mainTool || Kind == ToolSlotKind::skTool || !own || !own->SlotTool)
        return;
    Tool* slotTool = own->SlotTool;
    const CreationKind kind = creationKind;
    if (Kind == ToolSlotKind::skItem) {
        if (buildsFromPoints(kind)) {
            handItemPoints(mainTool);
        } else if (repeatsItem(kind)) {
            if (auto* items = dynamic_cast<ToolItem*>(mainTool)) {
                // The main tool gets a copy, because the slot's matrix is written into its Offset
                // and the slot's own tool must not change with it.
                Tool* copy = slotTool->clone(false);
                copy->Offset = itemSlotMatrix();
                // Read before setItem replaces it. The hold taken on the old item is the one that
                // releaseHeldTool gives back when it empties the retired list.
                Tool* old = items->Item;
                items->setItem(copy);
                if (old) {
                    holdTool(old);
                    retiredItems().push_back(old);
                }
            }
        }
    } else if (Kind == ToolSlotKind::skAxis && slotTool->ElementRef && slotTool->ElementRef->isCurve()) {
        Element* mainElement = mainTool->ElementRef.get();
        // A kind that uses both axis and section is a sweep: its element stays and only the axis
        // is exchanged. Offset and Scale belong to the element that carries the curve, so they are
        // copied beside it.
        if (isAxisKind(kind) && isSectionKind(kind)) {
            if (auto* swept = dynamic_cast<AxisSection*>(mainElement)) {
                swept->setAxis(curveOf(slotTool));
                swept->Offset = slotTool->ElementRef->Offset;
                swept->Scale = slotTool->ElementRef->Scale;
            }
        } else if (isAxisKind(kind) && repeatsItem(kind)) {
            // For a repeated item the curve is the path itself. The present element decides the
            // form: a plain curve is replaced by the slot's element, which is then shared, while
            // an etUCURVE needs a new UCurve wrapped around the slot's curve.
            if (mainElement && mainElement->type() == ElementType::etCURVE)
                mainTool->setElement(slotTool->ElementRef);
            else if (mainElement && mainElement->type() == ElementType::etUCURVE)
                mainTool->setElement(Shared<Element>(new UCurve(curveOf(slotTool), 0.0f)));
        }
    } else if (Kind == ToolSlotKind::skSection && isSectionKind(creationKind) && slotTool->ElementRef &&
               slotTool->ElementRef->isCurve()) {
        if (auto* swept = dynamic_cast<AxisSection*>(mainTool->ElementRef.get()))
            swept->setSection(curveOf(slotTool));
    }
    if (ToolView* main = forKind(ToolSlotKind::skTool))
        main->markChanged();
}

// Writes the camera's transform into the slot's record and, for Item and Section, on into the
// existing main tool. It pushes no command, so callers record the old state first.
void ToolView::publishTransform()
{
    const mat34 T = slotTransform();
    ToolView* main = forKind(ToolSlotKind::skTool);
    Tool* mainTool = mainSlot().SlotTool;
    switch (Kind) {
    case ToolSlotKind::skTool:
        mainSlot().Transform = T;
        break;
    case ToolSlotKind::skItem:
        // The record is written first, because handItemPoints reads the transform from it.
        itemSlot().Transform = T;
        if (mainTool) {
            // A repeated item only needs a new Offset. Hull and solid templates hold points that
            // were already transformed, so those have to be computed and handed over again.
            if (mainTool->isItemTool() && mainTool->itemOf()) {
                mainTool->itemOf()->Offset = itemSlotMatrix();
                if (main)
                    main->markChanged();
            } else if ((creationKind == CreationKind::tcHull || creationKind == CreationKind::tcSolidDraw) &&
                       itemSlot().SlotTool) {
                handItemPoints(mainTool);
            }
        }
        break;
    case ToolSlotKind::skSection:
        // The section's record combines the tool's own matrix with the camera's transform. With no
        // tool in the slot it keeps its former value.
        if (sectionSlot().SlotTool)
            sectionSlot().Transform = composeTransforms(sectionSlot().SlotTool->matrix(), T);
        if (isSectionKind(creationKind) && mainTool) {
            if (auto* swept = dynamic_cast<AxisSection*>(mainTool->ElementRef.get())) {
                // The matrix is assigned straight to a field, so the element has to be told
                // separately that its buffers are out of date.
                swept->SectionMatrix = sectionSlot().Transform;
                swept->setBuffersDirty(true);
                swept->touch();
            }
        }
        if (main)
            main->markChanged();
        break;
    case ToolSlotKind::skAxis:
        axisSlot().Transform = T;
        break;
    default:
        break;
    }
    // The number tells listeners what changed: 0 the tool, 1 the transform, 2 the material.
    Q_EMIT hasChanged(1);
}

// --- the camera ---

void ToolView::resetTransform()
{
    if (!SlotTool || isDrawTemplate())
        return;
    // Pushed before the camera is touched, so the command can still take the old view for undo.
    // rotateBy and wheelEvent keep the same order.
    History::instance().push(new CommandSetActiveToolTransform(this, true));
    View.reset(true, true);
    if (keyboardState.isDown(KeyboardState::Control) || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
        // With Control held, the pan cancels the tool's own origin. An origin x of 0.25 in a slot
        // 128 wide gives a pan of -32, which slotTransform turns back into -0.25.
        const dvec3 o = SlotTool->Frame.origin();
        const float w = float(width());
        View.Pan = vec3(float(-o.x) * w, float(-o.y) * w, float(-o.z) * w);
    }
    publishTransform();
    markChanged();
}

void ToolView::rotateBy(const Matrix3<double>& m)
{
    if (!SlotTool || isDrawTemplate())
        return;
    History::instance().push(new CommandSetActiveToolTransform(this, false));
    multiply3x3InPlace(View.Rotation, m);
    publishTransform();
    markChanged();
}

// Plays two parts: an entry outside a tool box gives its tool to the current slot and closes the
// pop-up, while a tool box slot starts a drag or answers a pick.
void ToolView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!isEnabled())
        return;
    Communicate& hub = Communicate::instance();
    const bool picking = GLView::Interaction == InteractionType::itPick;
    if (!SlotTool || isDrawTemplate()) {
        // A click on a slot with nothing to give still sends unpick, so that the pick does not
        // stay pending.
        if (picking)
            Q_EMIT hub.unpick();
        return;
    }
    if (!InToolBox) {
        if (Current)
            Current->ReceiveSimpleTool(true, SlotTool, View.transform());
        Q_EMIT hub.signalClosePopup();
        return;
    }
    // The first move event measures its distance from here; without it the preview would jump.
    LastMouse = event->pos();
    if (picking) {
        pickInto();
        Q_EMIT hub.unpick();
    }
}

// Needs a non-null SlotTool, which mousePressEvent has checked. The curve test of
// ReceiveSimpleTool is repeated here so that a refused pick opens no history group.
void ToolView::pickInto()
{
    if (!Current)
        return;
    const bool curveSlot = Current->Kind == ToolSlotKind::skAxis || Current->Kind == ToolSlotKind::skSection;
    if (curveSlot && !SlotTool->isSimpleCurve()) {
        Communicate::instance().logUnlessMuted(QStringLiteral("Only simple curves allowed!"), 2);
        return;
    }
    History& history = History::instance();
    history.beginGroup(ctPickObject, "Pick Object", false);
    Current->ReceiveSimpleTool(true, SlotTool, View.transform());
    history.endGroup();
}

void ToolView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    RemoveButton->show();
    if (!InToolBox || !SlotTool || isDrawTemplate() || event->buttons() == Qt::NoButton)
        return;
    // One drag makes one undo step: the first move records the old transform and the release
    // clears the flag. A click without movement records nothing.
    if (GLView::Interaction != InteractionType::itPick && !DragRecorded) {
        DragRecorded = true;
        History::instance().push(new CommandSetActiveToolTransform(this, false));
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    float dx = float(event->pos().x() - LastMouse.x());
    float dy = float(event->pos().y() - LastMouse.y());
    if (held(KeyboardState::Shift, mods, Qt::ShiftModifier)) {
        dx /= 10.0f;
        dy /= 10.0f;
    }
    bool keepLast = false;
    if (event->buttons() & Qt::LeftButton) {
        // A hundred pixels turn the view by one radian; with Shift held it takes a thousand.
        float a = dy / 100.0f, b = dx / 100.0f;
        if (held(KeyboardState::Control, mods, Qt::ControlModifier)) {
            // Control turns in quarter steps. Below 50 pixels on both axes nothing turns and
            // LastMouse stays put, so the distance adds up over several events. At dx = 60 and dy
            // = 20 the horizontal axis wins: b is a quarter turn and a is 0.
            if (std::abs(dx) < 50 && std::abs(dy) < 50) {
                keepLast = true;
                a = b = 0;
            } else if (std::abs(dx) > std::abs(dy)) {
                a = 0;
                b = QuarterTurn;
            } else {
                a = QuarterTurn;
                b = 0;
            }
        }
        if (!keepLast) {
            if (held(KeyboardState::Alt, mods, Qt::AltModifier))
                View.rotate(0, 0, b);
            else
                View.rotate(a, b, 0);
        }
    } else if (event->buttons() & Qt::RightButton) {
        View.Pan.x += dx;
        // Screen y grows downwards and the pan's y upwards, hence the minus.
        View.Pan.y -= dy;
    }
    if (!keepLast)
        LastMouse = event->pos();
    publishTransform();
    markChanged();
}

void ToolView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (InToolBox && SlotTool && !isDrawTemplate())
        DragRecorded = false;
}

void ToolView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!InToolBox || !SlotTool || isDrawTemplate())
        return;
    History::instance().push(new CommandSetActiveToolTransform(this, true));
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (held(KeyboardState::Control, mods, Qt::ControlModifier)) {
        View.reset(true, true);
    } else {
        const float f =
            wheelZoomFactor(float(event->angleDelta().y()), held(KeyboardState::Shift, mods, Qt::ShiftModifier));
        // The pan grows by the same factor as the zoom, so the tool keeps its relative place: at f
        // = 1.5 a pan of 20 pixels becomes 30.
        View.Zoom = std::max(View.Zoom * f, Camera::MinZoom);
        View.Pan *= f;
    }
    publishTransform();
    markChanged();
}

void ToolView::enterEvent(QEvent*)
{
    RemoveButton->show();
}

void ToolView::leaveEvent(QEvent*)
{
    RemoveButton->hide();
}

void ToolView::paintEvent(QPaintEvent*)
{
    // Without a GL context the flag stays set, so a later paint does the work. The preview is a
    // child widget; this only hands it what to show.
    if (!NeedsRender || !gl)
        return;
    if (Kind == ToolSlotKind::skAlpha)
        Preview->setTexture(Rendering::instance().Alpha.get(), View);
    else
        Preview->setTool(SlotTool, View, isDrawTemplate());
    NeedsRender = false;
}

// --- removing, registering, materials ---

void ToolView::Delete()
{
    if (SlotTool && InToolBox) {
        // Worked out before the main tool goes, because emptying the main slot pushes tcNone as
        // the creation kind and the answer would change.
        const bool dependent = (Kind == ToolSlotKind::skItem && isItemKind(creationKind)) ||
                               (Kind == ToolSlotKind::skAxis && isAxisKind(creationKind)) ||
                               (Kind == ToolSlotKind::skSection && isSectionKind(creationKind));
        History& history = History::instance();
        if (dependent) {
            history.beginGroup(ctSetTool, "Set Tool", false);
            // A main tool built from this slot cannot stay without it, so both go in one undo
            // step. The nested call stops there, since the Tool slot itself is never dependent.
            if (ToolView* main = forKind(ToolSlotKind::skTool))
                main->Delete();
        }
        ReceiveSimpleTool(false, nullptr, mat34());
        if (dependent)
            history.endGroup();
        Q_EMIT hasChanged(0);
    } else if (SlotTool) {
        History::instance().push(new CommandEraseUITool(this));
        Q_EMIT hasChanged(0);
    } else if (Kind == ToolSlotKind::skAlpha) {
        // The image may be the last share of its texture, deleted in the
        // view's context: another one may be current between frames.
        const MainContextScope context;
        Rendering::instance().Alpha = Shared<Texture>();
        markChanged();
    }
}

void ToolView::registerTool(bool Force)
{
    if ((!Force && !Changed) || !SlotTool || isDrawTemplate())
        return;
    // Cleared so that a second unforced call without a change in between saves no duplicate.
    Changed = false;
    // The other slots alter the element of a built main tool in place, so the saved tool needs an
    // element of its own.
    const bool ownElement = Kind == ToolSlotKind::skTool && creationKind != CreationKind::tcSimple;
    ToolsPanel::instance()->registerToolTransform(true, SlotTool, View.transform(), ownElement);
}

void ToolView::receiveMaterial(Material mat, int mask)
{
    if (!SlotTool)
        return;
    SlotTool->Material.assign(mat, mask);
    ToolView* main = forKind(ToolSlotKind::skTool);
    // The main tool's item is a clone of this slot's tool, so a new material does not reach it
    // unless copied.
    if (Kind == ToolSlotKind::skItem && main && main->SlotTool && main->SlotTool->itemOf()) {
        main->SlotTool->itemOf()->Material = SlotTool->Material;
        main->markChanged();
    }
    markChanged();
    Q_EMIT hasChanged(2);
}

// --- assets ---

void ToolView::LoadAsset(const std::string& file)
{
    Q_EMIT Communicate::instance().BlockAllActions(true, std::string("Loading"));
    QPointer<ToolView> self(this);
    // The worker half. The path is captured by value, because the caller's reference may be gone
    // before the job runs. Failure lifts the block here; success announces the end through
    // DoneThread instead.
    QtConcurrent::run([self, file] {
        auto* mesh = new Mesh(AttributeLayout::None);
        Communicate& hub = Communicate::instance();
        std::string noFace;
        if (!importObj(*mesh, file, false, &noFace) || mesh->Invalid || mesh->isEmpty()) {
            // Nothing reaches the slot: no empty tool, no thumbnail. A file
            // without a face it can build counts as unreadable too.
            delete mesh;
            QString text = QStringLiteral("Cannot load asset ") + QString::fromStdString(file);
            if (!noFace.empty())
                text += QStringLiteral(": ") + QString::fromStdString(noFace) + QLatin1Char('.');
            hub.logUnlessMuted(text, 2);
            Q_EMIT hub.BlockAllActions(false, std::string());
            return;
        }
        auto* tool = new Tool(Shared<Element>(mesh), mat34(), mat34(), Material());
        // The slot is looked up by name at run time, so renaming it or changing its argument types
        // compiles but breaks the hand-over. The tool travels as void*, a type Qt's meta system
        // knows.
        QMetaObject::invokeMethod(self.data(), "takeLoadedAsset", Qt::QueuedConnection, Q_ARG(void*, tool),
                                  Q_ARG(QString, QString::fromStdString(file)));
        // The cast selects the ToolSlot base, whose address can differ from the view's, so a
        // receiver has to read the pointer as a ToolSlot.
        Q_EMIT hub.DoneThread(static_cast<ToolSlot*>(self.data()), 1);
    });
}

void ToolView::takeLoadedAsset(void* loaded, const QString& file)
{
    auto* tool = static_cast<Tool*>(loaded);
    // Connected before the tool arrives so that its first drawing is not missed. UniqueConnection
    // keeps a second load from saving twice.
    connect(Preview, &GLToolWidget::finished_draw, this, &ToolView::SaveThumb, Qt::UniqueConnection);
    History& history = History::instance();
    history.beginGroup(ctSetTool, "Set Tool", false);
    ReceiveSimpleTool(false, tool, mat34());
    // Clone is false, so an accepted tool is this very pointer. Any other outcome must also close
    // the group and drop the thumbnail connection.
    if (SlotTool != tool) {
        // Refused (a mesh for a curve slot): nothing of it stays.
        holdTool(tool);
        releaseTool(tool);
        history.endGroup();
        disconnect(Preview, &GLToolWidget::finished_draw, this, &ToolView::SaveThumb);
        return;
    }
    AssetPending = true;
    AssetPath = file.toStdString();
}

void ToolView::finishAssetLoad()
{
    // A refused asset closed its group already and left the flag down; closing again here would
    // end a group that is not this load's.
    if (!AssetPending)
        return;
    AssetPending = false;
    registerTool(true);
    History::instance().endGroup();
}

void ToolView::SaveThumb()
{
    // Works once per load: later drawings of the preview must not write the picture again.
    disconnect(Preview, &GLToolWidget::finished_draw, this, &ToolView::SaveThumb);
    const QString asset = QString::fromStdString(AssetPath);
    AssetPath.clear();
    if (asset.isEmpty())
        return;
    const QFileInfo info(asset);
    const QFileInfo thumb(thumbnailPath(asset));
    // A thumbnail at least as new as its asset is kept; an asset edited since gets a new one.
    if (thumb.exists() && thumb.lastModified() >= info.lastModified())
        return;
    const QImage image = Preview->grabFramebuffer().scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.save(thumb.filePath(), "JPG", 90))
        return;
    // The browser shows the new picture at once.
    AssetManager::instance().reloadThumbnail(info);
    // existing() is used so that saving a picture does not build a palette that was not open yet.
    if (ToolsPanel* panel = ToolsPanel::existing())
        panel->Browser->update();
}

} // namespace tam
