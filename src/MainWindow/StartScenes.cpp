// New scenes: throwing the scene away (ClearScene, EmptyScene), the four
// start scenes and the choices of the start screen.
#include "MainWindow/FileRoads.h"
#include "MainWindow/SlotHoldings.h"
#include "MainWindow/mainwindow.h"

#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "Scene/Commands/ToolDeletion.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Collapsible.h"
#include "Widgets/FileChooser.h"
#include "Widgets/IntroWidget.h"
#include "Widgets/Popups.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every start scene's objects are lit, contoured, with features, two-sided
// and white: the defaults of a new material.
const tam::Material kStartMaterial;

// A sphere of the icosahedron refined levels times.
tam::Mesh* sphereMesh(int levels)
{
    return tam::createIcosahedron()->subdividedSphere(levels, tam::SharpMarks::Clear, tam::Subdivision::Smooth,
                                                      tam::SourceMesh::Delete);
}

// One copy of the template under the root per placement; the template goes.
void addStartObjects(tam::Element* element, const tam::mat34& base, const std::vector<tam::mat34>& placements)
{
    auto* tool = new tam::Tool(tam::Shared<tam::Element>(element), tam::mat34(), tam::mat34(), kStartMaterial);
    tam::Scene::instance().addObjects(0, tool, base, placements, tam::TreeTarget::ttScene, false, false);
    tam::deleteTools({tool}, false, true);
}

int16_t materialValue(int step)
{
    const int value = int(float(step) * 5461.0f);
    return int16_t(std::clamp(value, -tam::Material::ValueLimit, tam::Material::ValueLimit));
}

} // namespace

void MainWindow::on_actionNew_triggered()
{
    ShowIntroWidget(mapToGlobal(rect().center()));
}

bool MainWindow::StartScreenAtFirstPaint = true;

namespace {

// The start screen is a popup and holds the keyboard, so the window's
// shortcuts cannot see a key pressed while it shows; this hands such a key
// to the window.
class StartScreenKeys : public QObject {
public:
    StartScreenKeys(MainWindow& window, PopupWidget& screen) : QObject(&screen), Window(window), Screen(screen)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
            return false;
        if (static_cast<QWidget*>(receiver)->window() != &Screen)
            return false;
        return Window.startScreenKey(*static_cast<QKeyEvent*>(event), Screen);
    }

private:
    MainWindow& Window;
    PopupWidget& Screen;
};

bool closesStartScreen(IntroChoice choice)
{
    return choice != IntroChoice::SaveAs && choice != IntroChoice::Recent;
}

} // namespace

void MainWindow::ShowIntroWidget(QPoint pos)
{
    auto* intro = new IntroWidget(this);
    const QSize hint = intro->sizeHint();
    // Centred on pos; odd sizes put the extra pixel right and below.
    const QPoint corner = pos - QPoint((hint.width() + 1) / 2, (hint.height() + 1) / 2);
    showPopupWidget(intro, corner, true);
    PopupWidget* screen = currentPopup;
    new StartScreenKeys(*this, *screen);
    const QPointer<PopupWidget> shown(screen);
    const auto choose = [this, intro, corner, shown](void (IntroWidget::*signal)(), IntroChoice choice) {
        connect(intro, signal, this, [this, choice, corner, shown] { introChoice(choice, corner, shown); });
    };
    choose(&IntroWidget::emptyScene, IntroChoice::Empty);
    choose(&IntroWidget::saveFile, IntroChoice::SaveAs);
    choose(&IntroWidget::openFile, IntroChoice::Open);
    choose(&IntroWidget::recentFiles, IntroChoice::Recent);
    choose(&IntroWidget::startSculpt, IntroChoice::SculptSphere);
    choose(&IntroWidget::pbrTest, IntroChoice::PbrTest);
    choose(&IntroWidget::shaderLayersTest, IntroChoice::ShaderLayers);
}

bool MainWindow::startScreenKey(const QKeyEvent& event, PopupWidget& screen)
{
    QAction* action = actionForKey(event);
    if (!action)
        return false;
    // New shows the start screen, which is there already.
    if (action == ui->actionNew)
        return true;
    screen.close();
    // Once the screen has gone: a dialog the action opens (Open, Save) must
    // not sit under a popup that holds the keyboard.
    QTimer::singleShot(0, action, &QAction::trigger);
    return true;
}

QAction* MainWindow::actionForKey(const QKeyEvent& event) const
{
    const int key = event.key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return nullptr;
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    // A key that Shift types ("{" is Shift+[) is named by its character
    // alone, as the toolkit's own matching allows.
    std::vector<QKeySequence> candidates{QKeySequence(int(held) | key)};
    if (held & Qt::ShiftModifier)
        candidates.emplace_back(int(held & ~Qt::ShiftModifier) | key);
    for (const QKeySequence& keys : candidates) {
        QAction* found = nullptr;
        int matches = 0;
        for (QAction* action : actions())
            if (action->isEnabled() && action->isVisible() && action->shortcuts().contains(keys)) {
                found = action;
                ++matches;
            }
        // A key on two actions triggers neither, as a window shortcut would.
        if (matches > 0)
            return matches == 1 ? found : nullptr;
    }
    return nullptr;
}

void MainWindow::introChoice(IntroChoice choice, QPoint corner, PopupWidget* screen)
{
    // Save as and Recent leave the start screen open; the others close it
    // before they act.
    if (closesStartScreen(choice)) {
        if (screen)
            screen->close();
        else if (currentPopup)
            currentPopup->close();
    }
    switch (choice) {
    case IntroChoice::Empty:
        StartScene(ssEmpty);
        break;
    case IntroChoice::SaveAs:
        on_actionSave_As_triggered();
        break;
    case IntroChoice::Open:
        on_actionOpen_triggered();
        break;
    case IntroChoice::Recent:
        ui->menuRecent->popup(corner);
        break;
    case IntroChoice::SculptSphere:
        StartScene(ssSculptSphere);
        break;
    case IntroChoice::PbrTest:
        StartScene(ssPbrTest);
        break;
    case IntroChoice::ShaderLayers:
        StartScene(ssShaderLayers);
        break;
    }
}

void MainWindow::ClearScene()
{
    ClearScene(false);
}

void MainWindow::ClearScene(bool Close)
{
    tam::CurrentFile.clear();
    const bool current = makeMainContextCurrent();
    tam::History& history = tam::History::instance();
    history.clear();
    history.Enabled = false;
    tam::Scene::instance().clear(Close);
    tam::slotHoldings().clear(Close);
    if (viewport && viewport->View)
        view().resetDrawTool();
    if (current)
        doneContextCurrent();
}

void MainWindow::EmptyScene()
{
    if (!BackupScene(true, true))
        return;
    ClearScene(false);
    SetCurrentFile(QString());
    tam::History::instance().Enabled = true;
}

void MainWindow::StartScene(int option)
{
    if (!BackupScene(true, true))
        return;
    ClearScene(false);
    SetCurrentFile(QString());
    switch (option) {
    case ssSculptSphere:
        startSculptSphere();
        break;
    case ssPbrTest:
        startPbrTest();
        break;
    case ssShaderLayers:
        startShaderLayersTest();
        break;
    default:
        break;
    }
    tam::History::instance().Enabled = true;
}

void MainWindow::startSculptSphere()
{
    setSculptMode(true);
    ui->actionRender_MatCap->trigger();
    const bool current = makeMainContextCurrent();
    tam::Mesh* sphere = sphereMesh(6);
    tam::Element* clay = new tam::Clay(*sphere);
    delete sphere;
    tam::mat34 scale;
    for (int i : {0, 4, 8})
        scale[i] = 0.8;
    addStartObjects(clay, scale, {tam::mat34()});
    if (current)
        doneContextCurrent();
}

void MainWindow::startPbrTest()
{
    setAssembleMode(true);
    ui->actionRender_PBR->trigger();
    const double scale = double(0.2f);
    std::vector<tam::mat34> placements;
    for (int i = 0; i <= 6; ++i)
        for (int n = 3; n >= -3; --n) {
            tam::mat34 m;
            m[0] = m[4] = m[8] = scale;
            m[9] = scale * double(float(i - 3) * 1.1f);
            m[11] = scale * double(float(n) * 1.1f);
            placements.push_back(m);
        }
    const bool current = makeMainContextCurrent();
    addStartObjects(sphereMesh(3), tam::mat34(), placements);
    if (current)
        doneContextCurrent();
    // Roughness down the rows, metalness across the columns.
    const auto& spheres = tam::Scene::instance().RootTool->Children;
    for (int b = 0; b <= 6; ++b)
        for (int k = 0; k <= 6; ++k) {
            const std::size_t index = std::size_t(b) + 7 * std::size_t(k);
            if (index >= spheres.size())
                continue;
            tam::Material material = kStartMaterial;
            material.Rough = materialValue(b - 3);
            material.Metal = materialValue(k - 3);
            spheres[index]->Material = material;
        }
}

void MainWindow::startShaderLayersTest()
{
    ui->tabWidget->setCurrentIndex(1);
    if (ShaderLayersSection && ShaderLayersSection->button)
        ShaderLayersSection->button->setChecked(true);
    std::deque<tam::ShaderLayer>& finals = tam::Rendering::instance().LayersFinal;
    if (finals.empty())
        return;
    finals.front().load(":/shaders/ShaderIO/DefaultFinal.xml");
    finals.front().Enabled = true;
    if (FinalLayerEditButton)
        FinalLayerEditButton->setText(QStringLiteral("{..}"));
    if (FinalLayerToggle)
        FinalLayerToggle->setChecked(true);
}
