// The render tab: a column of sections whose fields write the render
// settings and a few settings of the view directly. Toggle rows stand for
// the form's actions; the render style later shows and hides whole sections
// through the section members.
#include "MainWindow/mainwindow.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/ActionButtons.h"
#include "Widgets/Collapsible.h"
#include "Widgets/ColorWidgets.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/FlowLayouts.h"
#include "Widgets/Popups.h"
#include "Widgets/ShaderBox.h"
#include "Widgets/SmallWidgets.h"
#include "io/Settings.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <array>

namespace {

// The panel is built once, and its fields then write straight to the render settings or the view,
// with no separate apply step. buildRenderPanel creates the page and calls the section builders in
// the order the sections stand in the column. The helpers make the sections, their layouts and the
// value fields, and a field takes its start value at the moment it is built. The view has to exist
// by then, because the view section reads from it. Sections and rows that are needed again later
// are kept in members.
tam::Rendering& rendering()
{
    return tam::Rendering::instance();
}

CollapsibleWidget* addSection(QWidget* page, const QString& title)
{
    auto* section = new CollapsibleWidget(title, nullptr, false);
    // The cast is unchecked: the page has to carry a VFlowLayout, as the ScrollWidget made in
    // buildRenderPanel is expected to.
    static_cast<VFlowLayout*>(page->layout())->addWidget(section);
    return section;
}

QFormLayout* formOf(CollapsibleWidget* section, int spacing)
{
    // The layout is installed on the section's content widget, and a widget takes only one. Call
    // either this or gridOf for a section, and only once.
    auto* form = new QFormLayout(section->content);
    form->setSpacing(spacing);
    form->setContentsMargins(9, 3, 9, 9);
    return form;
}

QGridLayout* gridOf(CollapsibleWidget* section)
{
    auto* grid = new QGridLayout(section->content);
    grid->setSpacing(0);
    grid->setContentsMargins(9, 3, 9, 9);
    return grid;
}

// The field follows the checked state of its row's action.
void enableWithAction(QAction* action, QWidget* field)
{
    // The signal also fires when the action's text or visibility changes, which merely repeats the
    // same state. Nothing is set at connection time, so the caller has to give the field its first
    // state. The connection ends with the field.
    QObject::connect(action, &QAction::changed, field, [action, field] { field->setEnabled(action->isChecked()); });
}

// A value row whose field writes one float of the render settings.
DoubleEdit* valueField(float& setting, double minimum, double maximum, double step)
{
    auto* field = new DoubleEdit(double(setting), minimum, maximum, step);
    // The lambda keeps a reference to the setting, so the setting must outlive the field. Members
    // of the Rendering instance are meant here; a local variable would leave the reference
    // dangling.
    QObject::connect(field, &DoubleEdit::valueChanged, field, [&setting](double v) { setting = float(v); });
    return field;
}

// The layer a row stands for, looked up when used: the lists are rebuilt
// when a view goes, and a row must never reach a layer of an earlier view.
tam::ShaderLayer* layerAt(tam::ShaderLayerList list, std::size_t index)
{
    std::deque<tam::ShaderLayer>& layers = rendering().layers(list);
    // The result is null once the list has become shorter than the row's index, so callers that
    // run later have to test it.
    return index < layers.size() ? &layers[index] : nullptr;
}

} // namespace

void MainWindow::buildRenderPanel()
{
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
    ui->verticalLayout_5->addWidget(area);

    buildShowSection(page);
    buildPostProcessSection(page);
    buildPBRSection(page);
    buildShaderLayersSection(page);
    buildViewSection(page);
    buildBackgroundSections(page);
}

void MainWindow::buildShowSection(QWidget* page)
{
    QFormLayout* form = formOf(addSection(page, QStringLiteral("Show")), 2);
    // Each row uses the form's label place for a second button, which gives two columns of
    // toggles.
    form->addRow(new ActionButton(ui->actionPivots, 0), new ActionButton(ui->action2_Sided, 0));
    form->addRow(new ActionButton(ui->actionHandles, 0), new ActionButton(ui->actionBackface, 0));
    form->addRow(new ActionButton(ui->actionShow_Curves, 0), new ActionButton(ui->actionShow_Transparent, 0));
}

void MainWindow::buildPostProcessSection(QWidget* page)
{
    tam::Rendering& r = rendering();
    PostProcessSection = addSection(page, QStringLiteral("Post-process"));
    QGridLayout* grid = gridOf(PostProcessSection);
    grid->addWidget(new ActionButton(ui->actionDepth_Test, 0), 0, 0);
    grid->addWidget(new ActionButton(ui->actionEdge_Detection, 0), 1, 0);
    // The slot is named as text, so the compiler does not check it. If the slot is renamed or its
    // parameter type is written differently, the connection fails with no more than a warning at
    // run time.
    grid->addWidget(
        new ActionButtonColor(ui->actionContour, tam::wvec4{0, 0, 0, 0}, this, SLOT(setContourColor(tam::wvec4))), 2,
        0);
    auto* values = new QFormLayout;
    values->setSpacing(2);
    values->setContentsMargins(0, 0, 0, 0);
    // The rows with values get a form of their own inside the grid, so that buttons and fields
    // line up. Its margins are zero because the grid already keeps the distance to the edge.
    grid->addLayout(values, 3, 0, 2, 2);

    // The SSAO action is checked from the settings later; its field follows.
    DoubleEdit* ssao = valueField(r.SSAOStrength, 0.1, 10.0, 0.1);
    values->addRow(new ActionButton(ui->actionSSAO, 0), ssao);
    enableWithAction(ui->actionSSAO, ssao);

    DoubleEdit* noise = valueField(r.NoiseAmount, 0.001, 0.1, 0.001);
    values->addRow(new ActionButton(ui->actionNoise, 0), noise);
    enableWithAction(ui->actionNoise, noise);
    // The field is set directly because setChecked signals only a change: with noise off and the
    // action already unchecked, no signal would come and the field would stay enabled. Glow and
    // bloom below follow the same pattern.
    noise->setEnabled(r.Noise);
    ui->actionNoise->setChecked(r.Noise);

    values->addRow(new ActionButtonColor(ui->actionLens_Chroma, tam::wvec4{0xff00, 0xff00, 0x0000, 0x0600}, this,
                                         SLOT(setLensChroma(tam::wvec4))));
}

void MainWindow::buildPBRSection(QWidget* page)
{
    tam::Rendering& r = rendering();
    PBRSection = addSection(page, QStringLiteral("PBR"));
    // This list reaches beyond the section: the environment row, built later in the background
    // section, joins it.
    PBRWidgets.push_back(PBRSection);
    QFormLayout* form = formOf(PBRSection, 2);

    DoubleEdit* glow = valueField(r.GlowStrength, 0.1, 1000.0, 0.1);
    form->addRow(new ActionButton(ui->actionGlow, 0), glow);
    enableWithAction(ui->actionGlow, glow);
    glow->setEnabled(r.Glow);
    ui->actionGlow->setChecked(r.Glow);

    // The lower limit lies just above zero, so bloom can be made almost invisible here, but only
    // its action turns it off.
    DoubleEdit* bloom = valueField(r.BloomMultiplier, 1e-6, 1000.0, 0.1);
    form->addRow(new ActionButton(ui->actionBloom, 0), bloom);
    enableWithAction(ui->actionBloom, bloom);
    bloom->setEnabled(r.Bloom);
    ui->actionBloom->setChecked(r.Bloom);

    // Exposure and gamma have no action to switch them, so their fields are always enabled; the
    // limit of 0.01 keeps both above zero.
    form->addRow(QStringLiteral("Exposure"), valueField(r.Exposure, 0.01, 100.0, 0.1));
    form->addRow(QStringLiteral("Gamma"), valueField(r.Gamma, 0.01, 100.0, 0.1));
    form->addRow(new ActionButtonColor(ui->actionObject_Chroma, tam::wvec4{0, 0, 0, 0}, nullptr, nullptr));
}

void MainWindow::buildShaderLayersSection(QWidget* page)
{
    ShaderLayersSection = addSection(page, QStringLiteral("Shader Layers"));
    ShaderLayersSection->expand(false);
    QGridLayout* grid = gridOf(ShaderLayersSection);
    grid->addWidget(new ActionButton(ui->actionDeactivate_Shader_Layers, 0), 0, 0, 1, 4);
    // Row 0 holds the button above, and the counter runs on across the lists: a first list of
    // three layers takes rows 1 to 3, and the next list starts at row 4.
    int row = 1;
    for (const tam::ShaderLayerList list : tam::kShaderLayerLists) {
        // The number of rows is fixed when the panel is built. A layer added later gets no row,
        // and a row whose layer has gone does nothing when pressed.
        const std::size_t count = rendering().layers(list).size();
        for (std::size_t index = 0; index < count; ++index, ++row) {
            const QString name =
                QLatin1String(tam::shaderLayerListName(list)) + QLatin1Char(' ') + QString::number(index);
            auto* edit = new QPushButton(QStringLiteral("{}"));
            auto* toggle = new QPushButton(name);
            toggle->setCheckable(true);
            // No null test is needed here, since the index is below the count just read. The state
            // is set before the signal is connected, so building the row does not write back to
            // the layer.
            toggle->setChecked(layerAt(list, index)->Enabled);
            grid->addWidget(edit, row, 0);
            grid->addWidget(toggle, row, 1);
            connect(toggle, &QAbstractButton::toggled, toggle, [list, index](bool v) {
                if (tam::ShaderLayer* layer = layerAt(list, index))
                    layer->Enabled = v;
            });
            connect(edit, &QAbstractButton::pressed, this, [list, index, toggle, edit] {
                tam::ShaderLayer* layer = layerAt(list, index);
                if (!layer)
                    return;
                auto* box = new tam::ShaderBox(layer, toggle, edit, tam::shaderFolderOf(list));
                showWidgetDialog(box, toggle->text());
            });
            // Only the first layer of the final list is remembered. If that list is empty while
            // the panel is built, neither member is assigned here.
            if (list == tam::ShaderLayerList::slFinal && index == 0) {
                FinalLayerEditButton = edit;
                FinalLayerToggle = toggle;
            }
        }
    }
}

void MainWindow::buildViewSection(QWidget* page)
{
    QFormLayout* form = formOf(addSection(page, QStringLiteral("View")), 0);

    // Below 10 degrees the view is orthographic; the field starts at 0 and
    // the view keeps its own angle until the field is edited.
    auto* fov = new DoubleEdit(0.0, 0.0, 140.0, 0.1);
    form->addRow(QStringLiteral("FOV"), fov);
    connect(fov, &DoubleEdit::valueChanged, this, [this](double v) {
        // An entry of 45 gives perspective at 45 degrees. An entry of 5 gives an orthographic
        // view, with the angle passed on as 10, so the view never receives less than 10 from this
        // field. Exactly 10 still counts as perspective.
        view().setPerspective(v >= 10.0 ? tam::ProjectionKind::pkPerspective : tam::ProjectionKind::pkOrthographic);
        view().setFov(float(std::max(v, 10.0)));
    });

    form->addRow(
        new Layout2(new ActionButton(ui->actionFull_Screen, 0), new ActionButton(ui->actionHi_res, 0), 6, false));

    auto* postProcess =
        new FlatComboBox({QStringLiteral("No Post-process"), QStringLiteral("AA Jitter"), QStringLiteral("DOF Jitter")},
                         int(view().PostProcess));
    form->addRow(postProcess);
    connect(postProcess, SIGNAL(currentIndexChanged(int)), this, SLOT(setRenderPostProcess(int)));

    auto* dof = new DoubleEdit(50.0, 0.0, 100.0, 0.1);
    form->addRow(QStringLiteral("DOF Strength"), dof);
    // The percentage becomes a fraction of the field's maximum: 50 is passed on as 0.5. The
    // starting 50 is only displayed; the view keeps its own strength until the field is edited.
    connect(dof, &DoubleEdit::valueChanged, this,
            [this, dof](double v) { view().setDofStrength(float(v / dof->maximum())); });

    auto* limit = new QPushButton(QStringLiteral("Limit FPS"));
    limit->setCheckable(true);
    limit->setChecked(CAP_FPS);
    auto* rate = new DoubleEdit(FPS_MAX, tam::MinFrameRate, tam::MaxFrameRate, 0.1);
    form->addRow(new Layout2(limit, rate, 6, false));
    connect(limit, &QAbstractButton::toggled, viewport, &GLWidget::setCAP_FPS);
    // The viewport is the context object, so the connection ends with it and the lambda cannot run
    // on a viewport that has been destroyed.
    connect(rate, &DoubleEdit::valueChanged, viewport, [this](double v) { viewport->setFPS_MAX(float(v)); });
}

void MainWindow::buildBackgroundSections(QWidget* page)
{
    tam::Rendering& r = rendering();
    BackgroundSection = addSection(page, QStringLiteral("Background"));
    QGridLayout* background = gridOf(BackgroundSection);
    background->addWidget(
        new ActionButtonColor(ui->actionColor_4, r.BackgroundColor, this, SLOT(setBackgroundColor(tam::wvec4))), 0, 0);
    // The colour and the environment action both start disabled, although their rows are already
    // in place.
    ui->actionColor_4->setEnabled(false);
    auto* environment = new ActionButtonEdit(ui->actionEnvironment, this, SLOT(loadEnvironment_triggered()));
    background->addWidget(environment, 0, 1);
    PBRWidgets.push_back(environment);
    ui->actionEnvironment->setEnabled(false);

    DepthSection = addSection(page, QStringLiteral("Depth"));
    gridOf(DepthSection)->addWidget(new ActionButton(ui->actionCompute_Depth, 0), 0, 0);
    // The section is created now and hidden at once, so that it keeps its place between Background
    // and Colors when it is shown.
    DepthSection->hide();

    ColorsSection = addSection(page, QStringLiteral("Colors"));
    QGridLayout* colors = gridOf(ColorsSection);
    ObjectsColorRow =
        new LabelColor(QStringLiteral("Objects"), r.ObjectsColor, this, SLOT(setObjectsColor(tam::wvec4)));
    colors->addWidget(ObjectsColorRow, 0, 0);
    colors->addWidget(
        new LabelColor(QStringLiteral("Selection"), r.SelectionColor, this, SLOT(setSelectionColor(tam::wvec4))), 0, 1);

    IDsSection = addSection(page, QStringLiteral("IDs"));
    QGridLayout* ids = gridOf(IDsSection);
    // This replaces the zero spacing from gridOf, which would leave the two boxes touching.
    ids->setSpacing(6);
    // Both boxes share this list, and the position of a text is the value stored in the settings:
    // "Elements" is 3. Inserting or reordering entries would change what a stored value selects.
    const QStringList channels = {QStringLiteral("Objects"),  QStringLiteral("Items0"),     QStringLiteral("Items1"),
                                  QStringLiteral("Elements"), QStringLiteral("Components"), QStringLiteral("Patches"),
                                  QStringLiteral("Faces")};
    auto* first = new FlatComboBox(channels, r.IDsRender0);
    auto* second = new FlatComboBox(channels, r.IDsRender1);
    ids->addWidget(first, 0, 0);
    ids->addWidget(second, 0, 1);
    connect(first, SIGNAL(currentIndexChanged(int)), this, SLOT(setIDsRender0(int)));
    connect(second, SIGNAL(currentIndexChanged(int)), this, SLOT(setIDsRender1(int)));
}
