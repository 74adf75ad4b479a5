// The Brush menu and the brush tab: brush values, sculpt and assembly
// symmetry, Draw snapping, projection and frame modes, draw style and
// stroke profile.
#include "MainWindow/mainwindow.h"

#include "Scene/Communicate.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/ActionButtons.h"
#include "Widgets/Collapsible.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/FlowLayouts.h"
#include "Widgets/LabelEdits.h"
#include "Widgets/MaterialBox.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/SmallWidgets.h"
#include "MainWindow/SlotHoldings.h"
#include "Scene/SceneHistory.h"
#include "Widgets/Tools/GLToolWidget.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolSlotCommands.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "Widgets/Tools/ToolView.h"
#include "input/BrushProperties.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Made without a parent, so the section belongs to nobody until a builder adds it to the page's
// layout. Each builder fills the section's content first and adds the finished section last.
CollapsibleWidget* section(const QString& title)
{
    return new CollapsibleWidget(title, nullptr, false);
}

// Sets a field from the brush without calling the brush back.
void showValue(DoubleEdit* field, double value)
{
    // The blocker lasts until the function returns, so valueChanged stays silent during setValue.
    // Otherwise a value just read from the brush would go straight back to it through
    // view().setBrushSize and its siblings.
    const QSignalBlocker blocker(field);
    field->setValue(value);
}

// This form also passes on the default kept in the brush record. The default has to be refreshed
// along with the value, because one field serves whichever brush is current and each record
// carries its own.
void showValue(DoubleEdit* field, double value, double rightClickValue)
{
    const QSignalBlocker blocker(field);
    field->setValue(value);
    field->setDefault(rightClickValue);
}

} // namespace

// --- the brush tab ---

void MainWindow::buildBrushPanel()
{
    // The page goes into the area before the builders run, and they then add to the page's own
    // layout. Their call order is the order from top to bottom: tool boxes, Brush, Symmetry, Snap.
    // The width is fixed at 202 because the area does not resize the page.
    auto* page = new ScrollWidget(false);
    page->setFixedWidth(202);
    auto* area = new QScrollArea;
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    // The page takes its own height whenever it paints; an area that also
    // fitted it to itself would undo that at once, and the two would repaint
    // the whole window without end.
    area->setWidgetResizable(false);
    ui->verticalLayout_3->addWidget(area);
    buildToolBoxes(page);
    buildBrushSection(page);
    buildSymmetrySection(page);
    buildSnapSection(page);
}

void MainWindow::buildToolBoxes(QWidget* page)
{
    using Kind = tam::ToolSlotKind;
    // The order matters beyond looks: the first entry becomes ToolBoxes.front(), which is
    // highlighted below and which expandToolBox() opens. A box placed before Tool would take over
    // both roles.
    const std::pair<Kind, const char*> boxes[] = {{Kind::skTool, "Tool"},
                                                  {Kind::skItem, "Item"},
                                                  {Kind::skAxis, "Axis"},
                                                  {Kind::skSection, "Section"},
                                                  {Kind::skAlpha, "Alpha"}};
    for (const auto& [kind, title] : boxes) {
        auto* box = new ToolBox(kind, QString::fromLatin1(title));
        box->button->setChecked(false);
        // The cast is unchecked, so the page must already carry a VFlowLayout when any of the
        // builders runs. Adding the box also gives it a parent; ToolBoxes keeps plain pointers for
        // later access.
        static_cast<VFlowLayout*>(page->layout())->addWidget(box);
        ToolBoxes.push_back(box);
    }
    ToolBoxes.front()->setHighlighted(true);
    // A change of the Tool slot reaches the window through this signal. ViewHoldings::clear()
    // emits it too, so emptying the slots also runs updateActiveTool.
    connect(tam::ToolView::forKind(Kind::skTool), &tam::ToolView::hasChanged, this, &MainWindow::updateActiveTool);
    installToolHoldings();
}

namespace {

using tam::ToolSlotKind;
using tam::ToolView;

// held() and take() both walk this list, and a slot's kind travels between them as a plain int in
// SlotObject::Kind. A kind left out, as skAlpha is, is not gathered from its slot, and a group
// arriving with such a kind lands in the palette.
constexpr ToolSlotKind kSlotOrder[4] = {ToolSlotKind::skTool, ToolSlotKind::skItem, ToolSlotKind::skAxis,
                                        ToolSlotKind::skSection};

// The file roads reach the slot views and the palette's custom entries
// through this.
class ViewHoldings : public tam::SlotHoldings {
public:
    std::vector<tam::SlotObject> held() const override
    {
        // The occupied slots come first in kSlotOrder, then the palette entries in panel order,
        // all of these marked SlotKindCustom. Empty slots and entries are left out, so two filled
        // slots and three filled entries give five objects. No hold is taken here: the pointers
        // are good as long as the views keep their tools.
        std::vector<tam::SlotObject> out;
        for (ToolSlotKind kind : kSlotOrder)
            if (ToolView* view = ToolView::forKind(kind); view && view->SlotTool)
                out.push_back(tam::SlotObject{view->View.transform(), int(kind), view->SlotTool});
        for (ToolView* entry : entries())
            if (entry->SlotTool)
                out.push_back(tam::SlotObject{entry->View.transform(), tam::SlotKindCustom, entry->SlotTool});
        return out;
    }

    void receive(const tam::SlotObject& group, bool append) override
    {
        if (!group.Object)
            return;
        // Taking over a loaded file's groups is part of the load, not a step
        // of its own.
        tam::History& history = tam::History::instance();
        // The previous state is saved and put back rather than simply set to true, so a caller
        // that had already switched recording off finds it still off afterwards.
        const bool recording = history.Enabled;
        history.Enabled = false;
        take(group, append);
        history.Enabled = recording;
    }

    // Places one group, either in the slot whose kind matches or, when none of the four does, as a
    // new palette entry. receive() has already ruled out a null Object and paused the history, so
    // this should be reached through it.
    void take(const tam::SlotObject& group, bool append)
    {
        tam::ToolsPanel* panel = tam::ToolsPanel::instance();
        ToolView* view = nullptr;
        for (ToolSlotKind kind : kSlotOrder)
            if (int(kind) == group.Kind)
                view = ToolView::forKind(kind);
        if (!view) {
            panel->registerToolTransform(false, group.Object, group.Transform, false);
            return;
        }
        // When appending, the tool now in the slot is moved to the palette before the new one
        // replaces it. With tool A in the Item slot and B arriving, A becomes a palette entry and
        // B takes the slot. This has to come before ReceiveSimpleTool, while SlotTool and its
        // transform are still A's. Without append the old tool gets no palette entry.
        if (append && view->SlotTool)
            panel->registerToolTransform(false, view->SlotTool, view->View.transform(), false);
        view->ReceiveSimpleTool(false, group.Object, group.Transform);
        if (view->SlotTool != group.Object) {
            // Refused by the slot (a curve slot takes simple curves only).
            tam::Tool* refused = group.Object;
            // Nobody took the refused tool, so a hold is taken and dropped at once. The pair lets
            // the ordinary release path dispose of a tool that has no other holder, while one held
            // elsewhere keeps its remaining holds.
            tam::holdTool(refused);
            tam::releaseTool(refused);
        }
    }

    void clear(bool) override
    {
        if (tam::ToolsPanel* panel = tam::ToolsPanel::existing()) {
            // The entries give up their tools while they are still in the panel, since entries()
            // finds them by walking it. Once the loop below has removed the widgets, this list
            // could no longer be built.
            for (ToolView* entry : entries())
                entry->releaseHeldTool();
            // Removing index 0 until the count reaches zero avoids skipping: after each removal
            // the next widget moves down to index 0, where a rising index would pass over it.
            while (panel->Tools->count() > 0)
                panel->Tools->removeAt(0);
        }
        // Custom views were dealt with above through the panel. An Alpha view loses just its
        // preview, while the other slots are emptied completely and announce it.
        for (ToolView* view : ToolView::All) {
            if (view->Kind == ToolSlotKind::skCustom)
                continue;
            // The preview drops its tool before releaseHeldTool() runs, so it is not left showing
            // a tool whose last hold may be gone. Its current view is passed back in unchanged.
            view->Preview->setTool(nullptr, view->Preview->View, false);
            if (view->Kind == ToolSlotKind::skAlpha)
                continue;
            // Emptying the Tool slot also sets the creation kind to tcNone, through a history
            // command. Unlike receive(), this function does not pause the history itself.
            if (view->Kind == ToolSlotKind::skTool)
                tam::History::instance().push(new tam::CommandSetToolCreation(tam::CreationKind::tcNone));
            view->releaseHeldTool();
            // The view is reset and marked before hasChanged goes out, so listeners such as
            // updateActiveTool find the slot already empty and in its start position.
            view->View.reset(true, true);
            view->markChanged();
            Q_EMIT view->hasChanged(0);
        }
    }

private:
    // Collects the palette's views afresh on each call, so the result is a snapshot that later
    // removals do not alter. Without a panel the list is empty, and widgets that are not a
    // ToolView are passed over by the qobject_cast.
    static std::vector<ToolView*> entries()
    {
        std::vector<ToolView*> out;
        if (tam::ToolsPanel* panel = tam::ToolsPanel::existing())
            for (int i = 0; i < panel->Tools->count(); ++i)
                if (auto* entry = qobject_cast<ToolView*>(panel->Tools->widgetAt(i)))
                    out.push_back(entry);
        return out;
    }
};

// One object with static lifetime serves the whole program. It has no data of its own and reads
// the views on demand, so the registered pointer does not depend on a window being alive.
ViewHoldings viewHoldings;

} // namespace

void MainWindow::installToolHoldings()
{
    tam::setSlotHoldings(&viewHoldings);
}

void MainWindow::uninstallToolHoldings()
{
    // Clears the registration just when it is still this one. If another holder has been installed
    // meanwhile, it stays in place.
    if (&tam::slotHoldings() == &viewHoldings)
        tam::setSlotHoldings(nullptr);
}

void MainWindow::expandToolBox()
{
    // buildToolBoxes() leaves all boxes unchecked, so this is what opens the first one, Tool.
    // Called before the panel is built, it does nothing.
    if (!ToolBoxes.empty())
        ToolBoxes.front()->button->setChecked(true);
}

void MainWindow::buildBrushSection(QWidget* page)
{
    CollapsibleWidget* brush = section(QStringLiteral("Brush"));
    auto* form = new QFormLayout(brush->content);
    form->setSpacing(0);
    form->setContentsMargins(9, 3, 9, 9);
    const tam::BrushProperties& record = tam::currentBrush();

    SizeEdit = new DoubleEdit(double(tam::GLView::BrushRadius), 1.0, 2000.0, 0.1);
    form->addRow(QStringLiteral("Size"), SizeEdit);
    // The two factors are reciprocal, so one step up and one step down cancel out: 100 becomes 110
    // and then 100 again, apart from rounding and limits. The actions address the view and not the
    // field, which follows through UpdateUIBrushSize.
    connect(ui->actionSize, &QAction::triggered, this, [this] { view().scaleBrush(1.1f); });
    connect(ui->actionSize_2, &QAction::triggered, this, [this] { view().scaleBrush(1.0f / 1.1f); });
    connect(SizeEdit, &DoubleEdit::valueChanged, this, [this](double v) { view().setBrushSize(float(v)); });

    StrengthEdit = new DoubleEdit(double(record.Strength), 0.01, 1.0, 0.01);
    form->addRow(QStringLiteral("Strength"), StrengthEdit);
    connect(StrengthEdit, &DoubleEdit::valueChanged, this, [this](double v) { view().setBrushStrength(float(v)); });

    ElevationEdit = new DoubleEdit(double(record.Elevation), -1.0, 1.0, 0.01);
    form->addRow(QStringLiteral("Elevation"), ElevationEdit);
    // Unlike the size actions, these work through the field: setValue raises valueChanged, and
    // that connection hands the number to the view. From a committed 0.20 this action leads to
    // 0.15 and the next one to 0.25.
    connect(ui->actionElevation, &QAction::triggered, this,
            [this] { ElevationEdit->setValue(ElevationEdit->committedValue - 0.05); });
    connect(ui->actionElevation_2, &QAction::triggered, this,
            [this] { ElevationEdit->setValue(ElevationEdit->committedValue + 0.05); });
    connect(ui->actionElevation_0, &QAction::triggered, this, [this] { ElevationEdit->setValue(0.0); });
    connect(ElevationEdit, &DoubleEdit::valueChanged, this, [this](double v) { view().setBrushElevation(float(v)); });

    FalloffEdit = new DoubleEdit(double(record.Falloff), 0.0, 0.95, 0.01);
    form->addRow(QStringLiteral("Falloff"), FalloffEdit);
    connect(FalloffEdit, &DoubleEdit::valueChanged, this, [this](double v) { view().setBrushFalloff(float(v)); });

    form->addRow(QStringLiteral("Material"), new ActionToolButton(ui->actionBrush_Material));
    form->addRow(new ActionButton(ui->actionPressure_Size, 0));
    form->addRow(new ActionButton(ui->actionLock_Size, 0));
    static_cast<VFlowLayout*>(page->layout())->addWidget(brush);

    // The fields follow the brush; they never call it back. Each field is
    // the connection's context, so a window destroyed without closing takes
    // its connections with it.
    Communicate& hub = Communicate::instance();
    // The radius is read from GLView, not from the brush record, so it is shared by all brushes
    // and has no default to refresh. The three handlers below read currentBrush() at the moment of
    // the signal, so they show whichever brush is current then.
    connect(
        &hub, &Communicate::UpdateUIBrushSize, SizeEdit,
        [this] { showValue(SizeEdit, double(tam::GLView::BrushRadius)); }, Qt::DirectConnection);
    connect(
        &hub, &Communicate::UpdateUIBrushStrength, StrengthEdit,
        [this] {
            const tam::BrushProperties& b = tam::currentBrush();
            showValue(StrengthEdit, double(b.Strength), double(b.DefaultStrength));
        },
        Qt::DirectConnection);
    connect(
        &hub, &Communicate::UpdateUIBrushElevation, ElevationEdit,
        [this] {
            const tam::BrushProperties& b = tam::currentBrush();
            showValue(ElevationEdit, double(b.Elevation), double(b.DefaultElevation));
        },
        Qt::DirectConnection);
    connect(
        &hub, &Communicate::UpdateUIBrushFalloff, FalloffEdit,
        [this] {
            const tam::BrushProperties& b = tam::currentBrush();
            showValue(FalloffEdit, double(b.Falloff), double(b.DefaultFalloff));
        },
        Qt::DirectConnection);
}

void MainWindow::buildSymmetrySection(QWidget* page)
{
    CollapsibleWidget* symmetry = section(QStringLiteral("Symmetry"));
    auto* column = new QVBoxLayout(symmetry->content);
    column->setSpacing(3);
    column->setContentsMargins(9, 3, 9, 9);
    auto* mirrors = new QHBoxLayout;
    for (QAction* action : {ui->actionX_Mirror_Symmetry, ui->actionY_Mirror_Symmetry, ui->actionZ_Mirror_Symmetry})
        mirrors->addWidget(new ActionButton(action, 20));
    mirrors->addWidget(new FlatLabel(QStringLiteral("Mirror")));
    mirrors->addStretch();
    column->addLayout(mirrors);
    auto* rotations = new QHBoxLayout;
    for (QAction* action :
         {ui->actionX_Rotation_Symmetry, ui->actionY_Rotation_Symmetry, ui->actionZ_Rotation_Symmetry})
        rotations->addWidget(new ActionButton(action, 20));
    RotationItemsEdit = new LabelEditI(QStringLiteral("Rotation"), 6, 1, 100);
    rotations->addWidget(RotationItemsEdit);
    rotations->addStretch();
    column->addLayout(rotations);
    // The two connections form a circle that ends by itself. An edit calls
    // setSymmetryRotationItems, which emits the count back to the spin box; the box already holds
    // that number, and QSpinBox raises valueChanged just on a real change.
    connect(RotationItemsEdit->spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::setSymmetryRotationItems);
    connect(this, &MainWindow::emitSymmetryRotationItems, RotationItemsEdit->spinBox, &QSpinBox::setValue);
    static_cast<VFlowLayout*>(page->layout())->addWidget(symmetry);
}

void MainWindow::buildSnapSection(QWidget* page)
{
    CollapsibleWidget* snap = section(QStringLiteral("Snap"));
    auto* column = new QVBoxLayout(snap->content);
    column->setSpacing(3);
    column->setContentsMargins(9, 3, 9, 9);
    auto* row = new QHBoxLayout;
    row->addWidget(new ActionButton(ui->actionSnap_Curves, 0));
    row->addStretch();
    row->addWidget(new ActionButton(ui->actionSnap_Axes, 0));
    row->addStretch();
    row->addWidget(new ActionButton(ui->actionSnap_Grid, 0));
    row->addStretch();
    row->addWidget(new ActionButton(ui->actionSnap_Symmetry, 0));
    column->addLayout(row);

    auto* form = new QFormLayout;
    form->setSpacing(6);
    // The list order is tied to PickProjection: setProjection stores index + 1, so index 0 stands
    // for value 1 and index 2 for value 3. Inserting or reordering entries here requires the same
    // change in the enum.
    ProjectionCombo =
        new FlatComboBox({QStringLiteral("Same Depth"), QStringLiteral("On Object"), QStringLiteral("On Normal Plane"),
                          QStringLiteral("On Tangent Plane"), QStringLiteral("On Normal")},
                         0);
    form->addRow(QStringLiteral("Project:"), ProjectionCombo);
    connect(ProjectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::setProjection);
    // Here the index is the FrameKind value itself, without an offset, both for the starting
    // choice and in setFrame. The entries must therefore stay in the enum's order.
    FrameCombo = new FlatComboBox(
        {QStringLiteral("Element"), QStringLiteral("Object"), QStringLiteral("World"), QStringLiteral("Screen")},
        static_cast<int>(view().transformFrame()));
    form->addRow(QStringLiteral("Frame:"), FrameCombo);
    connect(FrameCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::setFrame);
    column->addLayout(form);
    static_cast<VFlowLayout*>(page->layout())->addWidget(snap);
}

// --- brush values ---

void MainWindow::SetBrushProperties()
{
    // The brush id is settled before the signals go out, because the field handlers read the
    // current record while each emit is running. In assemble mode the id is overwritten, so
    // whatever sculpt brush was chosen before is replaced. Size is not announced, as it does not
    // belong to the record.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmAssemble)
        tam::CurrentBrushId = tam::AssembleBrushId;
    tam::brushProperties(tam::CurrentBrushId);
    Communicate& hub = Communicate::instance();
    Q_EMIT hub.UpdateUIBrushStrength();
    Q_EMIT hub.UpdateUIBrushFalloff();
    Q_EMIT hub.UpdateUIBrushElevation();
}

void MainWindow::on_actionPressure_Size_triggered()
{
    // The view copies the action's checked state here, whereas Lock Size below asks the view to
    // flip its own state and does not read the action.
    view().PressureSize = ui->actionPressure_Size->isChecked();
}

void MainWindow::on_actionLock_Size_triggered()
{
    view().toggleLockSize();
}

void MainWindow::on_actionBrush_Material_triggered()
{
    Communicate& hub = Communicate::instance();
    // The hub's material signals are shared, so every earlier receiver is cut off before this
    // window connects. Otherwise an edit of the brush material could also change what a previous
    // editor was opened for, and repeated openings would stack up duplicate connections.
    disconnect(&hub, &Communicate::sendMaterial, nullptr, nullptr);
    disconnect(&hub, &Communicate::sendMask, nullptr, nullptr);
    connect(&hub, &Communicate::sendMaterial, this, &MainWindow::ChangeBrushMaterial);
    connect(&hub, &Communicate::sendMask, this, &MainWindow::ChangeBrushMaterialMask);
    // The brush carries colour, light and the two values; the rest of the
    // record is what a new tool has, so the editor shows the usual flags.
    const tam::BrushMaterialValues& brush = tam::GLView::BrushMaterial;
    tam::Material m;
    m.Color = brush.Color;
    m.Light = brush.Light;
    m.Rough = brush.ValueA;
    m.Metal = brush.ValueB;
    m.LightMultiplier = 1.0f;
    m.Flags = tam::Material::Lit | tam::Material::Contours | tam::Material::Features | tam::Material::TwoSided;
    const QPoint at = viewport->pointerInWidget();
    showPopupWidget(new tam::MaterialBox(m, tam::GLView::BrushMaterialMask, true), viewport->mapToGlobal(at), true);
    // Connected after showPopupWidget, so that currentPopup refers to the editor just opened.
    // Hiding that popup then runs resetAction.
    connect(currentPopup, &QMenu::aboutToHide, this, &MainWindow::resetAction);
}

// --- sculpt and assembly symmetry ---

void MainWindow::checkSymmetry(QAction* action, bool mirror, int axis)
{
    // The click has already flipped the action by the time this runs. While a sculpt view is busy
    // the flip is undone and nothing is applied. setChecked does not raise triggered, so neither
    // this nor the clearing below re-enters the function.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmSculpt && !viewIdle()) {
        action->setChecked(!action->isChecked());
        return;
    }
    QAction* const mirrors[3] = {ui->actionX_Mirror_Symmetry, ui->actionY_Mirror_Symmetry, ui->actionZ_Mirror_Symmetry};
    QAction* const rotations[3] = {ui->actionX_Rotation_Symmetry, ui->actionY_Rotation_Symmetry,
                                   ui->actionZ_Rotation_Symmetry};
    // Switching on keeps at most one rotation axis, and mirrors on other axes cannot stay beside
    // it. With X and Y mirrors on, turning on X rotation clears the Y mirror and keeps the X
    // mirror. Turning on the Y mirror next clears X rotation but leaves the X mirror, as mirrors
    // combine freely. Switching off clears nothing.
    if (action->isChecked())
        for (int other = 0; other < 3; ++other) {
            if (other == axis)
                continue;
            rotations[other]->setChecked(false);
            if (!mirror)
                mirrors[other]->setChecked(false);
        }
    applySymmetry();
}

void MainWindow::applySymmetry()
{
    tam::SymmetrySwitches s;
    s.Mirror[0] = ui->actionX_Mirror_Symmetry->isChecked();
    s.Mirror[1] = ui->actionY_Mirror_Symmetry->isChecked();
    s.Mirror[2] = ui->actionZ_Mirror_Symmetry->isChecked();
    s.Rotation[0] = ui->actionX_Rotation_Symmetry->isChecked();
    s.Rotation[1] = ui->actionY_Rotation_Symmetry->isChecked();
    s.Rotation[2] = ui->actionZ_Rotation_Symmetry->isChecked();
    // The count has no checkable action, so it is carried over from the view. Left out,
    // setSymmetry would receive whatever count a new SymmetrySwitches starts with.
    s.Rotations = view().Symmetry.Rotations;
    view().setSymmetry(s);
}

// The six handlers differ just in the mirror flag and the axis, 0 to 2 for X to Z. The axis is
// also the index into the action arrays of checkSymmetry, so the two must agree.
void MainWindow::on_actionX_Mirror_Symmetry_triggered()
{
    checkSymmetry(ui->actionX_Mirror_Symmetry, true, 0);
}
void MainWindow::on_actionY_Mirror_Symmetry_triggered()
{
    checkSymmetry(ui->actionY_Mirror_Symmetry, true, 1);
}
void MainWindow::on_actionZ_Mirror_Symmetry_triggered()
{
    checkSymmetry(ui->actionZ_Mirror_Symmetry, true, 2);
}
void MainWindow::on_actionX_Rotation_Symmetry_triggered()
{
    checkSymmetry(ui->actionX_Rotation_Symmetry, false, 0);
}
void MainWindow::on_actionY_Rotation_Symmetry_triggered()
{
    checkSymmetry(ui->actionY_Rotation_Symmetry, false, 1);
}
void MainWindow::on_actionZ_Rotation_Symmetry_triggered()
{
    checkSymmetry(ui->actionZ_Rotation_Symmetry, false, 2);
}

void MainWindow::on_actionRotation_Items_2_triggered()
{
    // The count is raised in the view first and then sent to the spin box. If the box changes, its
    // valueChanged runs setSymmetryRotationItems, which stores the number and refreshes the
    // drawing.
    const int count = ++view().Symmetry.Rotations;
    Q_EMIT emitSymmetryRotationItems(count);
}

void MainWindow::on_actionRotation_Items_3_triggered()
{
    int& count = view().Symmetry.Rotations;
    // One is the lowest count: from 2 it goes to 1, and a further step returns without a signal.
    if (count <= 1)
        return;
    --count;
    Q_EMIT emitSymmetryRotationItems(count);
}

void MainWindow::setSymmetryRotationItems(int v)
{
    view().Symmetry.Rotations = v;
    Q_EMIT emitSymmetryRotationItems(v);
    view().updateToolDrawing(false);
}

// --- projection and frame ---

void MainWindow::chooseProjection(tam::PickProjection projection)
{
    // The menu route is refused while a sculpt view is busy. The combo box is connected to
    // setProjection directly and does not pass this test. The subtraction turns the enum value
    // into the combo index that setProjection expects.
    if (tam::GLView::ModeChosen == tam::ViewMode::vmSculpt && !viewIdle())
        return;
    setProjection(static_cast<int>(projection) - 1);
}

void MainWindow::setProjection(int v)
{
    view().ProjectionMode = static_cast<tam::PickProjection>(v + 1);
    // A menu choice moves the combo box too, and without the blocker that move would call
    // setProjection a second time.
    const QSignalBlocker blocker(ProjectionCombo);
    ProjectionCombo->setCurrentIndex(v);
}

void MainWindow::on_actionSame_Depth_triggered()
{
    chooseProjection(tam::PickProjection::pjSameDepth);
}
void MainWindow::on_actionOn_Object_triggered()
{
    chooseProjection(tam::PickProjection::pjOnObject);
}
void MainWindow::on_actionNormal_Plane_triggered()
{
    chooseProjection(tam::PickProjection::pjNormalPlane);
}
void MainWindow::on_actionTangent_Plane_triggered()
{
    chooseProjection(tam::PickProjection::pjTangentPlane);
}
void MainWindow::on_actionOn_Normal_triggered()
{
    chooseProjection(tam::PickProjection::pjOnNormal);
}

void MainWindow::chooseFrame(tam::FrameKind frame)
{
    setFrame(static_cast<int>(frame));
}

void MainWindow::setFrame(int v)
{
    // Serves both the menu and the combo box. As with the projection, the mode is stored first and
    // the box is then brought in line silently.
    view().FrameMode = static_cast<tam::FrameKind>(v);
    const QSignalBlocker blocker(FrameCombo);
    FrameCombo->setCurrentIndex(v);
}

void MainWindow::on_actionElement_Frame_triggered()
{
    chooseFrame(tam::FrameKind::fkElement);
}
void MainWindow::on_actionObject_Frame_triggered()
{
    chooseFrame(tam::FrameKind::fkObject);
}
void MainWindow::on_actionWorld_Frame_triggered()
{
    chooseFrame(tam::FrameKind::fkWorld);
}
void MainWindow::on_actionScreen_Frame_triggered()
{
    chooseFrame(tam::FrameKind::fkScreen);
}

// --- Draw snapping ---

bool MainWindow::askSnapValue(const QString& title, const QString& label, float& value, double minimum, double maximum)
{
    // The return value tells whether Ctrl was held, not whether a number was entered. A cancelled
    // prompt still returns true with value untouched, so the caller also restores the action then.
    // An accepted answer is written straight into the caller's variable.
    if (!tam::keyboardState.isDown(tam::KeyboardState::Control))
        return false;
    tam::DoublePrompt prompt;
    prompt.parent = this;
    prompt.title = title;
    prompt.label = label;
    prompt.value = double(value);
    prompt.minimum = minimum;
    prompt.maximum = maximum;
    prompt.decimals = 2;
    if (const std::optional<double> answer = tam::askDouble(prompt))
        value = float(*answer);
    return true;
}

void MainWindow::on_actionSnap_Axes_triggered()
{
    view().setSnapAxes(ui->actionSnap_Axes->isChecked());
}

void MainWindow::on_actionSnap_Curves_triggered()
{
    view().setSnapCurves(ui->actionSnap_Curves->isChecked());
}

void MainWindow::on_actionSnap_Grid_triggered()
{
    // A Ctrl-click edits the step and leaves the snapping as it was.
    if (askSnapValue(QStringLiteral("Snap Grid"), QStringLiteral("Step"), view().GridStep, 1.0, 1000.0))
        ui->actionSnap_Grid->setChecked(view().SnapGrid);
    // Runs on both routes. A plain click passes the new state. After a Ctrl-click with snapping
    // off, the click had checked the action, the line above unchecked it again, and the view is
    // given false, as before.
    view().setSnapGrid(ui->actionSnap_Grid->isChecked());
}

void MainWindow::on_actionSnap_Symmetry_triggered()
{
    // The same Ctrl-click scheme as for the grid, here with a threshold from 0 to 1 shown with two
    // decimals.
    if (askSnapValue(QStringLiteral("Snap Symmetry"), QStringLiteral("Threshold"), view().SnapSymmetryThreshold, 0.0,
                     1.0))
        ui->actionSnap_Symmetry->setChecked(view().SnapSymmetry);
    view().setSnapSymmetry(ui->actionSnap_Symmetry->isChecked());
}

// --- draw style and stroke profile ---

void MainWindow::on_actionDraw_Stroke_triggered()
{
    // The style is a static member of GLView, so the choice is not tied to one view or brush.
    // Setting it does not ask for a redraw.
    tam::GLView::DrawStyle = tam::dwStroke;
}
void MainWindow::on_actionDraw_Free_triggered()
{
    tam::GLView::DrawStyle = tam::dwFree;
}
void MainWindow::on_actionDraw_Control_triggered()
{
    tam::GLView::DrawStyle = tam::dwControl;
}

void MainWindow::on_actionUniform_2_triggered()
{
    // Stored statically like the draw style and independent of it, so any profile can be combined
    // with any style.
    tam::GLView::StrokeProfile = tam::StrokeProfileKind::spUniform;
}
void MainWindow::on_actionFade_In_triggered()
{
    tam::GLView::StrokeProfile = tam::StrokeProfileKind::spFadeIn;
}
void MainWindow::on_actionFade_Out_triggered()
{
    tam::GLView::StrokeProfile = tam::StrokeProfileKind::spFadeOut;
}
void MainWindow::on_actionFade_In_Out_triggered()
{
    tam::GLView::StrokeProfile = tam::StrokeProfileKind::spFadeInOut;
}
