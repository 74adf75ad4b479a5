// The Auxiliary menu: the object context menus and the history panel.
#include "MainWindow/mainwindow.h"

#include "Interaction/HistoryGroup.h"
#include "OpenGL/GLAtom.h"
#include "Scene/Command.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/ElementConversions.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveCommands.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/MeshCommands.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Commands/ValueCommands.h"
#include "Scene/Communicate.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Scene/Voxel.h"
#include "Viewport/GLWidget.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/FileChooser.h"
#include "Widgets/LabelEdits.h"
#include "Widgets/MaterialBox.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "platform/MouseState.h"
#include "util/Assert.h"

#include <QApplication>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMenu>

#include <algorithm>

// --- the object menus ---

tam::Tool* gSelectedObjectMenu = nullptr;
// Object id under the cursor when the menu opened, or 0 when the sample had no instance;
// ChangeVoxelSizeObjects does nothing for 0. Like the tool pointer above it stays set after the
// menu closes, because the chosen action's slot may run after the menu has hidden.
int gSelectedObjectMenuId = 0;

namespace {

QString count(const char* label, std::size_t n)
{
    // The cast to qulonglong names one overload of QString::number, whatever integer type size_t
    // is on the platform.
    return QString::fromLatin1(label) + QString::number(qulonglong(n));
}

// Points and edges of a curve element; zero for any other element.
std::size_t curvePoints(const tam::Element* e)
{
    // A dynamic_cast of a null pointer gives null, so a tool without an element or a swept surface
    // without a curve counts as zero too.
    const auto* c = dynamic_cast<const tam::Curve*>(e);
    return c ? c->Points.size() : 0;
}

std::size_t curveEdges(const tam::Element* e)
{
    const auto* c = dynamic_cast<const tam::Curve*>(e);
    // Counts the Segments, not the Points, since the two can differ: an open chain of 5 points has
    // 4 segments.
    return c ? c->Segments.size() : 0;
}

const char* itemToolTitle(const tam::Tool& t)
{
    // Ender and snake are asked first and win over the array kinds. A tool that is no Array is
    // treated as Plain below and so ends up as "ARRAY".
    if (t.isEnder())
        return "ENDER";
    if (t.isSnake())
        return "SNAKE";
    const auto* array = dynamic_cast<const tam::Array*>(&t);
    switch (array ? array->ArrayType : tam::ArrayKind::Plain) {
    case tam::ArrayKind::Chain:
        return "CHAIN";
    case tam::ArrayKind::Zipper:
        return "ZIPPER";
    default:
        return "ARRAY";
    }
}

// The swept surface a tool shows; null for every other tool.
tam::AxisSection* sweptSurfaceOf(tam::Tool* t)
{
    if (!t || !t->ElementRef)
        return nullptr;
    const tam::ElementType type = t->ElementRef->type();
    // The range test relies on the order of the enum. A type inserted between these two would pass
    // it and be cast to AxisSection below, so it would have to be a swept surface as well.
    if (type < tam::ElementType::etREVOLUTON || type > tam::ElementType::etSOLIDTUBE)
        return nullptr;
    return static_cast<tam::AxisSection*>(t->ElementRef.get());
}

} // namespace

void MainWindow::clearSelectedObjectMenu()
{
    // Lowers the flag only. The remembered tool and id must survive, as the slots of the menu's
    // actions read them afterwards.
    tam::objectMenuOpen = false;
}

// Prepares and shows the context menu for a tool; null means that no menu is open. The order
// matters: the menu is first brought back to its full state, then describeObject hides and
// disables what the kind of object does not offer, and only then does it pop up.
void MainWindow::openMenu(tam::Tool* t)
{
    // The view takes no input while it believes a menu is open.
    if (!t) {
        tam::objectMenuOpen = false;
        return;
    }
    // Read now because the hover sample does not last once the menu holds the pointer.
    gSelectedObjectMenuId = view().PickedSample.Instance ? view().PickedSample.objectId() : 0;
    gSelectedObjectMenu = t;
    tam::objectMenuOpen = true;
    // The objects an earlier value edit gathered (a pop-up, another menu)
    // are not this menu's: its first voxel-size change gathers its own.
    tam::CommandChangeObjects::TARGETS.clear();
    // This runs at each opening, and UniqueConnection keeps repeated connects from stacking up
    // further calls of the same slot.
    for (QMenu* menu : {ui->menuObject, ui->menuObject_Axis_Section})
        connect(menu, &QMenu::aboutToHide, this, &MainWindow::clearSelectedObjectMenu, Qt::UniqueConnection);
    // The same menu serves many kinds. After a mesh had hidden Convert To Mesh, a clay opened next
    // would lack it without this reset. Explode is enabled again for the same reason.
    setActionsVisible(ui->menuObject, true);
    ui->actionExplode->setEnabled(true);
    const bool children = !t->Children.empty();
    // These three convert with children, so they are offered only when there are some.
    for (QAction* a : {ui->actionConvert_To_Mesh_3, ui->actionConvert_To_Clay_3, ui->actionConvert_To_Cloth_3})
        a->setEnabled(children);
    {
        // Filling in the object's present size is not an edit. With the widget's signals blocked,
        // opening the menu cannot start a voxel-size change.
        const QSignalBlocker blocker(VoxelSizeEdit);
        VoxelSizeEdit->setValue(t->VoxelSize);
    }
    // popup() returns at once, so the flag stays up until aboutToHide. When no menu is shown that
    // signal never comes, and the flag has to be lowered here.
    const QMenu* shown = describeObject(*t);
    if (shown)
        const_cast<QMenu*>(shown)->popup(QCursor::pos());
    else
        tam::objectMenuOpen = false;
}

// Fills in the menu texts and returns the menu that suits the object, or null when its kind has
// none. Item tools and groups are settled before the element is looked at; the rest are told apart
// by element type. Entries hidden here come back with openMenu's reset.
QMenu* MainWindow::describeObject(const tam::Tool& t)
{
    QString title = QStringLiteral(" ");
    const QString links = count(" Links: ", std::size_t(t.linkCount()));
    const QString children = count(" Children: ", t.Children.size());
    if (t.isItemTool()) {
        // The element may be null here: the two counting helpers then give 0.
        const tam::Element* axis = t.ElementRef.get();
        ui->menuTYPE->setTitle(title + QLatin1String(itemToolTitle(t)));
        ui->actionObject_Verts->setText(count(" Verts: ", curvePoints(axis)));
        ui->actionObject_Faces->setText(count(" Edges: ", curveEdges(axis)));
        ui->actionObject_Links->setText(links);
        ui->actionObject_Children->setText(children);
        ui->menuRetopologize->menuAction()->setVisible(false);
        return ui->menuObject;
    }
    if (t.isGroup()) {
        ui->menuTYPE->setTitle(title + QStringLiteral("GROUP"));
        return ui->menuObject;
    }
    tam::Element* e = t.ElementRef.get();
    // Neither an item tool nor a group, and nothing to describe: openMenu takes the null as no
    // menu.
    if (!e)
        return nullptr;
    // Past this point the tool holds a single element, so Explode, which openMenu had enabled, is
    // left to item tools and groups.
    ui->actionExplode->setEnabled(false);
    ui->actionObject_Links->setText(links);
    ui->actionObject_Children->setText(children);
    // The static_cast makes no check of its own, so this may be called only for mesh, clay and
    // cloth elements, as the cases below do.
    const auto asMeshCounts = [this](const tam::Element* element) {
        const auto* m = static_cast<const tam::Mesh*>(element);
        ui->actionObject_Verts->setText(count(" Verts: ", m->verts.size()));
        ui->actionObject_Faces->setText(count(" Faces: ", m->faces.size()));
    };
    // Mesh, clay and cloth each hide the conversion to their own kind, which would change nothing.
    // Cases that break share the title line below; swept surfaces return early because they use
    // another menu with its own title.
    switch (e->type()) {
    case tam::ElementType::etMESH:
        asMeshCounts(e);
        ui->actionConvert_To_Mesh->setVisible(false);
        title += QStringLiteral("MESH");
        break;
    case tam::ElementType::etCLAY:
        asMeshCounts(e);
        ui->actionConvert_To_Clay->setVisible(false);
        title += QStringLiteral("CLAY");
        break;
    case tam::ElementType::etCLOTH:
        asMeshCounts(e);
        ui->actionConvert_To_Cloth->setVisible(false);
        title += QStringLiteral("CLOTH");
        break;
    case tam::ElementType::etCURVE:
        ui->actionObject_Verts->setText(count(" Verts: ", curvePoints(e)));
        ui->actionObject_Faces->setText(count(" Edges: ", curveEdges(e)));
        ui->actionConvert_To_Mesh->setVisible(false);
        title += QStringLiteral("CURVE");
        break;
    case tam::ElementType::etSPRITE:
    case tam::ElementType::etSPRITE3D:
        // A sprite shows no counts and offers no picking, conversion or retopology, so whole
        // submenus go through their menuAction().
        for (QAction* a :
             {ui->actionObject_Verts, ui->actionObject_Faces, ui->actionQuick_Save, ui->actionUnique,
              ui->menuPick->menuAction(), ui->menuConvert->menuAction(), ui->menuRetopologize->menuAction()})
            a->setVisible(false);
        title += QStringLiteral(" SPRITE");
        break;
    case tam::ElementType::etREVOLUTON:
    case tam::ElementType::etTUBE:
    case tam::ElementType::etSOLIDTUBE:
        describeSweptSurface(t);
        return ui->menuObject_Axis_Section;
    default:
        return nullptr;
    }
    ui->menuTYPE->setTitle(title);
    return ui->menuObject;
}

void MainWindow::describeSweptSurface(const tam::Tool& t)
{
    // The cast is sound because describeObject calls this for the three swept types only.
    const auto* swept = static_cast<const tam::AxisSection*>(t.ElementRef.get());
    const tam::ElementType type = swept->type();
    // The surface is a grid of axis by section, so its numbers are products. An axis of 10 points
    // and 9 edges with a section of 4 points and 4 edges gives 40 vertices and 36 faces.
    const std::size_t ap = curvePoints(swept->Axis.get()), ae = curveEdges(swept->Axis.get());
    const std::size_t sp = curvePoints(swept->Section.get()), se = curveEdges(swept->Section.get());
    const char* name = type == tam::ElementType::etREVOLUTON ? "REVOLUTON"
                       : type == tam::ElementType::etTUBE    ? "TUBE"
                                                             : "SOLID TUBE";
    ui->menuTYPE_2->setIcon((type == tam::ElementType::etREVOLUTON ? ui->actionRevoluton : ui->actionTube)->icon());
    ui->menuTYPE_2->setTitle(QStringLiteral(" ") + QLatin1String(name));
    ui->actionAxisSection_Verts->setText(count(" Verts: ", ap * sp));
    ui->actionAxisSection_Faces->setText(count(" Faces: ", ae * se));
    ui->actionAxisSection_Links->setText(count(" Links: ", std::size_t(t.linkCount())));
    ui->actionAxisSection_Children->setText(count(" Children: ", t.Children.size()));
    ui->actionAxis_Verts->setText(count(" Verts: ", ap));
    ui->actionAxis_Edges->setText(count(" Edges: ", ae));
    ui->actionSection_Verts->setText(count(" Verts: ", sp));
    ui->actionSection_Edges->setText(count(" Edges: ", se));
}

// --- object operations: all act on the object of the last object menu ---

void MainWindow::convertSelected(ObjectConversion to, bool withChildren)
{
    // Works on the object remembered by openMenu and not on what is under the pointer now. Before
    // any menu has opened the pointer is null and nothing happens.
    tam::Tool* t = gSelectedObjectMenu;
    if (!t)
        return;
    // The result decides whether the context is released afterwards. When it is false, the closing
    // call is skipped and the context is left as it is.
    const bool current = makeMainContextCurrent();
    switch (to) {
    case ObjectConversion::Mesh:
        view().convertToMesh(t, withChildren);
        break;
    case ObjectConversion::Clay:
        view().convertToClay(t, withChildren);
        break;
    case ObjectConversion::Cloth:
        view().convertToCloth(t, withChildren);
        break;
    }
    if (current)
        doneContextCurrent();
}

void MainWindow::deleteSelectedObject(tam::DeleteLevel level)
{
    view().deleteSelected(gSelectedObjectMenu, level);
}

void MainWindow::makeSelectedUnique()
{
    // Uses the same pairing of context calls as convertSelected.
    const bool current = makeMainContextCurrent();
    view().makeUnique(gSelectedObjectMenu);
    if (current)
        doneContextCurrent();
}

void MainWindow::on_actionConvert_To_Mesh_triggered()
{
    // The plain and the _2 actions convert the object alone; the _3 actions pass true and take its
    // children along.
    convertSelected(ObjectConversion::Mesh, false);
}
void MainWindow::on_actionConvert_To_Mesh_2_triggered()
{
    convertSelected(ObjectConversion::Mesh, false);
}
void MainWindow::on_actionConvert_To_Mesh_3_triggered()
{
    convertSelected(ObjectConversion::Mesh, true);
}
void MainWindow::on_actionConvert_To_Clay_triggered()
{
    convertSelected(ObjectConversion::Clay, false);
}
void MainWindow::on_actionConvert_To_Clay_2_triggered()
{
    convertSelected(ObjectConversion::Clay, false);
}
void MainWindow::on_actionConvert_To_Clay_3_triggered()
{
    convertSelected(ObjectConversion::Clay, true);
}
void MainWindow::on_actionConvert_To_Cloth_triggered()
{
    convertSelected(ObjectConversion::Cloth, false);
}
void MainWindow::on_actionConvert_To_Cloth_2_triggered()
{
    convertSelected(ObjectConversion::Cloth, false);
}
void MainWindow::on_actionConvert_To_Cloth_3_triggered()
{
    convertSelected(ObjectConversion::Cloth, true);
}
void MainWindow::on_actionUnique_triggered()
{
    makeSelectedUnique();
}
void MainWindow::on_actionSculpt_Unique_triggered()
{
    makeSelectedUnique();
}
// Every pick level puts the whole object into the slot.
void MainWindow::on_actionPick_Object_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Object_2_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Element_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Element_2_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Component_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Patch_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}
void MainWindow::on_actionPick_Feature_triggered()
{
    view().pickObject(gSelectedObjectMenu);
}

using DL = tam::DeleteLevel;
// The section variants act as the plain ones do; the component, patch and
// feature levels are refused by the view (their menus are gone).
void MainWindow::on_actionDelete_Object_triggered()
{
    deleteSelectedObject(DL::dlObject);
}
void MainWindow::on_actionDelete_Object_Axis_Section_triggered()
{
    deleteSelectedObject(DL::dlObject);
}
void MainWindow::on_actionSimple_Delete_triggered()
{
    deleteSelectedObject(DL::dlObject);
}
void MainWindow::on_actionSimple_Delete_2_triggered()
{
    deleteSelectedObject(DL::dlObject);
}
void MainWindow::on_actionDelete_Element_triggered()
{
    deleteSelectedObject(DL::dlElement);
}
void MainWindow::on_actionDelete_Element_Axis_Section_triggered()
{
    deleteSelectedObject(DL::dlElement);
}
void MainWindow::on_actionDelete_Component_triggered()
{
    deleteSelectedObject(DL::dlComponent);
}
void MainWindow::on_actionDelete_Axis_Component_triggered()
{
    deleteSelectedObject(DL::dlComponent);
}
void MainWindow::on_actionDelete_Section_Component_triggered()
{
    deleteSelectedObject(DL::dlComponent);
}
void MainWindow::on_actionDelete_Patch_triggered()
{
    deleteSelectedObject(DL::dlPatch);
}
void MainWindow::on_actionDelete_Axis_Patch_triggered()
{
    deleteSelectedObject(DL::dlPatch);
}
void MainWindow::on_actionDelete_Section_Patch_triggered()
{
    deleteSelectedObject(DL::dlPatch);
}
void MainWindow::on_actionDelete_Feature_triggered()
{
    deleteSelectedObject(DL::dlFeature);
}
void MainWindow::on_actionDelete_Axis_Feature_triggered()
{
    deleteSelectedObject(DL::dlFeature);
}
void MainWindow::on_actionDelete_Section_Feature_triggered()
{
    deleteSelectedObject(DL::dlFeature);
}
void MainWindow::on_actionExplode_triggered()
{
    on_Explode(gSelectedObjectMenu);
}
void MainWindow::on_actionSubdivide_triggered()
{
    on_Subdivide(gSelectedObjectMenu);
}

void MainWindow::on_actionAxisSectionSubdivide_triggered()
{
    // Null for a tool that is no swept surface, or when no menu has opened yet; the slot then
    // leaves the history untouched.
    tam::AxisSection* swept = sweptSurfaceOf(gSelectedObjectMenu);
    if (!swept)
        return;
    tam::History& history = tam::History::instance();
    // Axis and section are two commands, grouped so that one undo takes both back. beginGroup and
    // endGroup must stay paired, with no return between them.
    history.beginGroup(tam::ctSubdivideAxisSection, "Subdivide Axis-Section", false);
    history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Axis)));
    history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Section)));
    history.endGroup();
    view().Dirty = true;
}

void MainWindow::on_actionAxis_Subdivide_triggered()
{
    // One curve means one command, so no group is needed here or in the section slot.
    if (tam::AxisSection* swept = sweptSurfaceOf(gSelectedObjectMenu))
        tam::History::instance().push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Axis)));
}

void MainWindow::on_actionSection_Subdivide_triggered()
{
    if (tam::AxisSection* swept = sweptSurfaceOf(gSelectedObjectMenu))
        tam::History::instance().push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Section)));
}

void MainWindow::on_actionAuto_Instant_Meshes_triggered()
{
    // The automatic and the manual action run the same function on the same object and differ in
    // this flag.
    InstantMeshes(gSelectedObjectMenu, true);
}
void MainWindow::on_actionManual_Instant_Meshes_triggered()
{
    InstantMeshes(gSelectedObjectMenu, false);
}
void MainWindow::on_actionQuick_Save_triggered()
{
    // The menu's object: the view's hover sample is gone once the menu took
    // the pointer.
    view().quickSaveObject(gSelectedObjectMenu, [this] {
        // The dialog is handed over as a callable, which leaves the moment of asking to
        // quickSaveObject. The window active at that time becomes the parent, or the main window
        // when there is none.
        tam::FileRequest request;
        request.kind = tam::FileDialogKind::Save;
        request.parent = QApplication::activeWindow() ? QApplication::activeWindow() : this;
        request.caption = QStringLiteral("Save Object");
        request.filter = QStringLiteral("All (*.tmvo *.obj);;Object (*.tmvo);;Meshes (*.obj)");
        return tam::chooseFile(request);
    });
}

// The name lacks the on_ prefix, so Qt's connection by name does not find this slot; it depends on
// an explicit connect.
void MainWindow::actionVoxelize_triggered()
{
    tam::Tool* t = gSelectedObjectMenu;
    if (!t || !t->ElementRef)
        return;
    {
        // A voxelization that gave nothing leaves no empty entry behind.
        tam::HistoryGroup group(tam::ctVoxelize, "Voxelize");
        const bool current = makeMainContextCurrent();
        // Stays usable until the replace command is pushed, because the tool still holds the
        // element up to then.
        tam::Element* element = t->ElementRef.get();
        // The new mesh comes back as a raw pointer that this block must dispose of: it either goes
        // into a Shared below or is deleted once a clay or cloth has been built from it. Null
        // means that there was no result, and nothing is pushed.
        if (tam::Mesh* v = tam::voxelizeMesh(*element, t->VoxelSize)) {
            tam::Element* result = v;
            // A clay or a cloth stays one: it is rebuilt from the voxelized mesh.
            if (element->type() == tam::ElementType::etCLAY) {
                // The clay is built from the mesh first and the mesh deleted after; the other way
                // round the constructor would read freed memory.
                result = new tam::Clay(*v);
                delete v;
            } else if (element->type() == tam::ElementType::etCLOTH) {
                result = new tam::Cloth(*v);
                delete v;
            }
            // From here the Shared owns the result, so it must not be deleted by hand.
            tam::History::instance().push(new tam::CommandReplaceElement(t, tam::Shared<tam::Element>(result)));
        }
        // The context is released only after the voxelizing and the rebuilding, which both ran
        // while it was current.
        if (current)
            doneContextCurrent();
    }
    view().Dirty = true;
}

// Takes a compound tool apart into separate objects: explode() supplies the parts, each is added
// under the parent of the exploded tool, and the tool itself is erased last. The history group
// makes this a single undo step.
void MainWindow::on_Explode(tam::Tool* t)
{
    if (!t)
        return;
    // Declared outside the block because it is read again once the group has closed.
    std::deque<tam::Tool*> parts;
    {
        // Nothing came apart: the group leaves no empty entry behind.
        tam::HistoryGroup group(tam::ctExplodeObject, "Explode Object");
        tam::History& history = tam::History::instance();
        parts = t->explode();
        for (tam::Tool* part : parts) {
            // The copy hangs where the part was seen: the part's transform,
            // then the exploded tool's Frame and Offset.
            history.push(new tam::CommandAddObjectsOnParent(t->Parent, part, t->Frame, {t->Offset}));
            // A group's parts are its own children: erasing the group takes
            // them out of the scene and their rings, and deletes them with
            // it. An erase command of their own would delete them a second
            // time.
            if (part->Parent != t)
                history.push(new tam::CommandEraseTools({part}, false));
        }
        // Comes after the loop because the loop still reads the Parent, Frame and Offset of the
        // tool. With no parts the tool stays in the scene.
        if (!parts.empty())
            history.push(new tam::CommandEraseObjects(t));
    }
    // Nothing changed, so the scene update and the redraw are left out.
    if (parts.empty())
        return;
    tam::Scene::instance().update(true);
    view().Dirty = true;
}

// --- value pop-ups ---
// The view pushed the command that keeps the old values (and gathered the
// objects) before asking: each change is written into every gathered object
// at once, and one undo takes the whole editing back.

namespace {

// The value command the view pushed just before it asked, as the newest
// entry; null when the history took none (switched off).
template <class C>
tam::Command* pushedByTheView()
{
    // With the history off, the view's command was not recorded, so last() is not consulted and
    // the pop-up has no entry to take back.
    tam::History& history = tam::History::instance();
    return history.Enabled ? dynamic_cast<C*>(history.last()) : nullptr;
}

} // namespace

void MainWindow::openMaterialDialog(tam::Material m)
{
    Communicate& hub = Communicate::instance();
    // Null for receiver and slot is Qt's wildcard and drops all receivers of sendMaterial. Whoever
    // was listening before, such as an earlier target, no longer gets this editor's values; the
    // next line makes this window the receiver.
    disconnect(&hub, &Communicate::sendMaterial, nullptr, nullptr);
    connect(&hub, &Communicate::sendMaterial, this, &MainWindow::ChangeMaterialObjects);
    ValueChanged = false;
    // Taken before the editor opens, while the view's command is still the newest entry.
    PopupCommand = pushedByTheView<tam::CommandMaterialObjects>();
    // Has to come before the two connects, because they attach to currentPopup.
    showPopupWidget(new tam::MaterialBox(m, 0xFFFF, false), viewport->mapToGlobal(QPoint(0, 0)), true);
    // Closing the editor ends the Material interaction and, when nothing was
    // edited, takes the view's entry back.
    connect(currentPopup, &QMenu::aboutToHide, this, &MainWindow::resetAction);
    // Qt calls slots in the order of connection, so resetAction has run before doubleFinished
    // compares the newest history entry with PopupCommand.
    connect(currentPopup, &QMenu::aboutToHide, this, &MainWindow::doubleFinished);
}

void MainWindow::ChangeMaterialObjects(tam::Material m, int mask)
{
    // No command is pushed per change. The old values are already in the view's entry, so a long
    // drag through many colours remains one undo step.
    for (tam::Tool* t : tam::CommandChangeObjects::TARGETS)
        t->Material.assign(m, mask);
    // Marks the editing as real, so that doubleFinished keeps the entry.
    ValueChanged = true;
    view().Dirty = true;
}

void MainWindow::openRotationMultiplicityDialog(double multiplicity)
{
    // The editor's value slot is connected here by member pointer, since it is known in advance.
    // openDoubleDialog does the same job for a slot passed in as text.
    PopupCommand = pushedByTheView<tam::CommandRotationMultiplicityObjects>();
    auto* editor = new LabelEditF(QStringLiteral("Constrained Rotation Multiplicity"), multiplicity, 0.00001, 100000);
    connect(editor->spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &MainWindow::ChangeRotationMultiplicityObjects);
    showValuePopup(editor);
}

// General number pop-up: the caller names the slot that receives the value as a string. The slot
// needs a signature that fits valueChanged(double), or the connection fails and nothing is shown.
void MainWindow::openDoubleDialog(const QString& text, const char* slot_triggered, double value, double minimum,
                                  double maximum)
{
    auto* editor = new LabelEditF(text, value, minimum, maximum);
    // Qt's string form of a slot starts with its kind code; a bare
    // signature is taken as a slot.
    QByteArray slot(slot_triggered ? slot_triggered : "");
    // "ChangeVoxelSizeObjects(double)" becomes "1ChangeVoxelSizeObjects(double)", while text made
    // with the SLOT macro already begins with 1 and passes unchanged. The test for an empty string
    // comes first because front() needs at least one character.
    if (!slot.isEmpty() && !(slot.front() >= '0' && slot.front() <= '2'))
        slot.prepend('1');
    // An empty name ends the test before connect is tried. The editor has not yet been given to a
    // pop-up at this point, so it must be deleted here.
    if (slot.isEmpty() || !connect(editor->spinBox, SIGNAL(valueChanged(double)), this, slot.constData())) {
        // An editor that changes nothing is not shown.
        delete editor;
        return;
    }
    // Which value is being edited is not known here, so the entry is looked up by the general
    // class CommandChangeObjects.
    PopupCommand = pushedByTheView<tam::CommandChangeObjects>();
    showValuePopup(editor);
}

void MainWindow::openDoubleDialog(const QString& text, const char* slot_triggered, double value, double minimum)
{
    openDoubleDialog(text, slot_triggered, value, minimum, 100000);
}

// Supplies the default limits. The lower one, 0.00001, keeps zero and negative values out; the
// overload above leaves it to the caller and fixes just the upper limit.
void MainWindow::openDoubleDialog(const QString& text, const char* slot_triggered, double value)
{
    openDoubleDialog(text, slot_triggered, value, 0.00001, 100000);
}

// Shared end of the number pop-ups. The caller sets PopupCommand and connects its own value slot
// beforehand. The editor already holds its starting value when doubleChanged is connected, so that
// value does not count as an edit.
void MainWindow::showValuePopup(LabelEditF* editor)
{
    ValueChanged = false;
    connect(editor->spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &MainWindow::doubleChanged);
    // The pop-up opens at the pointer, unlike the material editor, which opens at the viewport's
    // corner. The position is in widget coordinates and has to be mapped to the screen.
    const QPoint at = viewport->pointerInWidget();
    showPopupWidget(editor, viewport->mapToGlobal(at), true);
    // showPopupWidget must have run by now, as currentPopup is what gets connected.
    connect(currentPopup, &QMenu::aboutToHide, this, &MainWindow::doubleFinished);
}

void MainWindow::ChangeRotationMultiplicityObjects(double multiplicity)
{
    // The spin box works in double and the tool stores a float, so the value is narrowed here.
    for (tam::Tool* t : tam::CommandChangeObjects::TARGETS)
        t->RotationMultiplicity = float(multiplicity);
}

void MainWindow::doubleChanged(double)
{
    // Notes that an edit took place and ignores the value. Going from 2 to 3 and back to 2 still
    // counts, and the entry stays in the history.
    ValueChanged = true;
}

void MainWindow::doubleFinished()
{
    // Closed unchanged: the command the view pushed before asking changed
    // nothing and goes again; any other newest entry is not the pop-up's.
    tam::History& history = tam::History::instance();
    // All three conditions are needed: nothing edited, an entry known, and that entry still the
    // newest. If another command came after it, popLast() would remove the wrong one.
    if (!ValueChanged && PopupCommand && history.last() == PopupCommand)
        history.popLast();
    // Resetting both leaves no trace for the next pop-up; a second call would find PopupCommand
    // null and remove nothing.
    ValueChanged = false;
    PopupCommand = nullptr;
    // The editing is over: the gathered objects may go with the next step.
    tam::CommandChangeObjects::TARGETS.clear();
}

void MainWindow::ChangeVoxelSizeObjects(double value)
{
    // Without an object under the cursor when the menu opened there is
    // nothing to change.
    if (gSelectedObjectMenuId <= 0)
        return;
    // openMenu emptied the list, so the first change pushes the command that gathers the objects,
    // linked ones according to the view's mode. Later changes find the list filled and write
    // values only: going 0.1, 0.2, 0.3 in one menu makes one history entry.
    if (tam::CommandChangeObjects::TARGETS.empty())
        tam::History::instance().push(
            new tam::CommandVoxelSizeObjects(gSelectedObjectMenuId, view().isLinkedMode(), false));
    for (tam::Tool* t : tam::CommandChangeObjects::TARGETS)
        t->VoxelSize = value;
}

void MainWindow::ChangeBrushMaterial(tam::Material m, int)
{
    // The brush applies colour, light and the two values; the mask it
    // applies them through is set on its own.
    tam::BrushMaterialValues& brush = tam::GLView::BrushMaterial;
    brush.Color = m.Color;
    brush.Light = m.Light;
    brush.ValueA = m.Rough;
    brush.ValueB = m.Metal;
}

void MainWindow::ChangeBrushMaterialMask(int mask)
{
    // Set apart from the values, because ChangeBrushMaterial ignores the mask it is given.
    tam::GLView::BrushMaterialMask = mask;
}

// Chooses the subdivision by element type and records it in the history. Meshes and curves take
// one step; clay and cloth go through a plain mesh; swept surfaces subdivide one or both of their
// curves.
void MainWindow::on_Subdivide(tam::Tool* t)
{
    if (!t || !t->ElementRef)
        return;
    tam::History& history = tam::History::instance();
    tam::Element* element = t->ElementRef.get();
    switch (element->type()) {
    case tam::ElementType::etMESH:
        tam::pushSubdivideMesh(t->ElementRef);
        break;
    case tam::ElementType::etCLAY:
    case tam::ElementType::etCLOTH: {
        const bool cloth = element->type() == tam::ElementType::etCLOTH;
        // Two replacements follow, first by the subdivided mesh and then by the clay or cloth made
        // from it. The group makes them one undo step, and its end lies outside the null test so
        // that it closes when asMesh gives nothing.
        history.beginGroup(cloth ? tam::ctSubdivideCloth : tam::ctSubdivideClay,
                           cloth ? "Subdivide Cloth" : "Subdivide Clay", false);
        const bool current = makeMainContextCurrent();
        tam::Mesh* mesh = tam::asMesh(element);
        if (mesh) {
            // Takes over the raw mesh at once and keeps it alive to the end of the block, where
            // the remade element is still built from it.
            const tam::Shared<tam::Element> polygons(mesh);
            mesh->subdivide(true);
            // Pushed before the second replacement, so that undoing in reverse order goes from the
            // new clay or cloth to the polygons and then to the original element.
            history.push(new tam::CommandReplaceElement(t, polygons));
            tam::Shared<tam::Element> remade(cloth ? static_cast<tam::Element*>(new tam::Cloth(*mesh))
                                                   : static_cast<tam::Element*>(new tam::Clay(*mesh)));
            history.push(new tam::CommandReplaceElement(t, remade));
        }
        if (current)
            doneContextCurrent();
        history.endGroup();
        break;
    }
    case tam::ElementType::etCURVE:
    case tam::ElementType::etUCURVE:
        history.push(new tam::CommandSubdivideCurve(t->ElementRef));
        break;
    case tam::ElementType::etREVOLUTON:
    case tam::ElementType::etTUBE:
    case tam::ElementType::etSOLIDTUBE: {
        auto* swept = static_cast<tam::AxisSection*>(element);
        // In Sculpt mode only the curve being edited is subdivided, the section if EditSection is
        // set and otherwise the axis. In other modes both are, as a single undo step.
        if (tam::GLView::ModeChosen == tam::ViewMode::vmSculpt) {
            history.push(new tam::CommandSubdivideCurve(swept->EditSection ? tam::Shared<tam::Element>(swept->Section)
                                                                           : tam::Shared<tam::Element>(swept->Axis)));
        } else {
            history.beginGroup(tam::ctSubdivideAxisSection, "Subdivide Axis-Section", false);
            history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Axis)));
            history.push(new tam::CommandSubdivideCurve(tam::Shared<tam::Element>(swept->Section)));
            history.endGroup();
        }
        break;
    }
    default:
        // Sprites and other kinds have no subdivision.
        break;
    }
    view().Dirty = true;
}

// --- the history panel ---

namespace {

// One place for the look of a line: check mark and light grey for an applied command, no mark and
// darker grey for an undone one. historyState reads the check mark back, so it carries state and
// is not decoration.
void showApplied(QListWidgetItem* item, bool applied)
{
    item->setCheckState(applied ? Qt::Checked : Qt::Unchecked);
    item->setForeground(QColor(applied ? 0xCCCCCC : 0x888888));
}

} // namespace

// Appends a line for the newest command. The rows of the list stand for positions in the history,
// which historyState relies on, so commands and lines must be added and removed together.
void MainWindow::historyUpdate()
{
    const tam::Command* last = tam::History::instance().last();
    // Passing the list as parent appends the item and gives the list ownership of it. Without a
    // newest command the line has no text.
    auto* item = new QListWidgetItem(last ? QString::fromStdString(last->name()) : QString(), ui->historyList);
    // Lines are clicked, never ticked by hand: the check mark shows the state.
    item->setFlags(Qt::ItemIsEnabled);
    showApplied(item, true);
    ui->historyList->setCurrentItem(item);
}

// Folds the lines of a finished group into one: with 5 lines and steps = 2, the last two go and
// one named after the newest command comes, leaving 4.
void MainWindow::historyGroup(int steps)
{
    // The minimum keeps takeItem inside the list when it holds fewer lines than steps. takeItem
    // hands the item to the caller, hence the delete.
    for (int i = std::min(steps, ui->historyList->count()); i > 0; --i)
        delete ui->historyList->takeItem(ui->historyList->count() - 1);
    historyUpdate();
}

void MainWindow::historyPop()
{
    const int index = ui->historyList->count() - 1;
    // A pop must match a line that was added before; an empty list means that history and panel
    // have drifted apart.
    TAM_ASSERT(index >= 0);
    delete ui->historyList->takeItem(index);
    // Selects the new last line. After the only line was removed there is none to select.
    if (index >= 1)
        ui->historyList->setCurrentRow(index - 1);
}

void MainWindow::historyPopFront()
{
    QListWidget* h = ui->historyList;
    TAM_ASSERT(h->count() > 0);
    // Removes the oldest line, which moves each remaining row down by one, so this must go with
    // the removal of the oldest command or the rows no longer fit.
    delete h->takeItem(0);
}

void MainWindow::historyCheckState(QListWidgetItem* item)
{
    // Changing a check mark makes the list emit itemChanged; blocking keeps these changes from
    // being reported as new ones.
    const QSignalBlocker blocker(ui->historyList);
    // The applied line at the cursor is undone by its click, an undone line
    // is redone up to and including it; older applied lines stay applied.
    if (ui->historyList->row(item) >= tam::History::instance().Current)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // With Current at 4, a click on row 4 unticks it and undoes that one command; a click on
    // undone row 6 ticks it and redoes 5 and 6; a click on row 2 leaves it ticked and undoes back
    // to 2.
    historyState(item);
}

// Brings the history to the state shown by one line: ticked means applied up to and including it,
// unticked means applied up to the line before.
void MainWindow::historyState(QListWidgetItem* item)
{
    const QSignalBlocker blocker(ui->historyList);
    int applied = ui->historyList->row(item);
    if (item->checkState() != Qt::Checked)
        --applied;
    ui->historyList->setCurrentItem(item);
    // Repaints the whole list, since a jump can change the state of many lines at once.
    for (int i = 0; i < ui->historyList->count(); ++i)
        showApplied(ui->historyList->item(i), i <= applied);

    tam::History& history = tam::History::instance();
    // Keeps the target between -1, nothing applied, and the last command. Unticking row 0 gives -1
    // and undoes everything. An item that is not in the list has row -1, which can lead to -2 and
    // is raised to -1.
    const int target = applied >= -1 ? std::min(history.count() - 1, applied) : -1;
    // Enabled is tested at each turn, so nothing moves while the history is off. The loops rely on
    // redo() and undo() moving Current, which ends them at the target.
    while (history.Enabled && history.Current < target)
        history.redo();
    while (history.Enabled && history.Current > target)
        history.undo();
}

bool MainWindow::confirmClearHistory()
{
    tam::QuestionPrompt prompt;
    prompt.parent = this;
    prompt.title = QStringLiteral("Tamvoral");
    prompt.text = QStringLiteral("Clear History?");
    // Anything but a plain Yes, closing the box included, counts as a refusal.
    return tam::askQuestion(prompt) == QMessageBox::Yes;
}

void MainWindow::on_actionClear_History_triggered()
{
    tam::History& history = tam::History::instance();
    // The question comes last, so the user is not asked when the history is off or already empty.
    if (history.Enabled && !history.Commands.empty() && confirmClearHistory())
        history.clear();
}

void MainWindow::on_actionEnable_History_triggered()
{
    tam::History& history = tam::History::instance();
    // During an interaction the switch does nothing: the click has already
    // toggled the check mark, which goes back to the history's state.
    if (viewport && viewport->View && !viewIdle()) {
        // setChecked() does not emit triggered(), so putting the mark back does not call this slot
        // again.
        ui->actionEnable_History->setChecked(history.Enabled);
        return;
    }
    bool on = ui->actionEnable_History->isChecked();
    // Switching off discards the entries, so it is confirmed first when there are any. A refusal
    // turns the request back into on, and the lines at the end restore the check mark.
    if (!on && !history.Commands.empty() && !confirmClearHistory())
        on = true;
    if (on) {
        history.Enabled = true;
    } else if (history.Enabled) {
        // Cleared while still enabled, and before later edits go unrecorded: older commands undone
        // across such edits would meet a scene they were not made for.
        history.clear();
        history.Enabled = false;
    }
    ui->actionEnable_History->setChecked(on);
    ui->actionEnable_History->setText(on ? QStringLiteral("History ON") : QStringLiteral("History OFF"));
}
