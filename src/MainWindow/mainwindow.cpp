// Construction and destruction of the main window. The order of the steps
// carries data: the brush fields read the brush table, the recent files and
// the frame-rate cap read the settings, the shortcut tables read the tool
// bars and menus in their final form, and the mode switch and the triggered
// actions at the end run once every connection exists.
#include "MainWindow/mainwindow.h"

#include "MainWindow/BrushDefaults.h"
#include "OpenGL/Rendering.h"
#include "Scene/Command.h"
#include "Scene/Communicate.h"
#include "Scene/SceneHistory.h"
#include "Startup.h"
#include "Viewport/GLView.h"
#include "Viewport/GLWidget.h"
#include "Widgets/Collapsible.h"
#include "Widgets/DoubleEdit.h"
#include "Widgets/Popups.h"
#include "Widgets/ActionButtons.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "input/ActionBlock.h"
#include "io/Settings.h"
#include "memory/ScratchpadMemory.h"
#include "platform/KeyboardState.h"
#include "platform/MouseState.h"
#include "util/Log.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

// Builds the main window from its form in fixed stages, then carries it through its first paint,
// its closing and its destruction. The constructor joins the signal hub in numbered portions, so
// that a signal sent during construction reaches only the receivers connected so far. Widgets are
// handed over through Qt parenthood, while the lists and tables keep borrowed pointers, so an
// action the program does not want is deleted before the tables are built. Closing empties the
// history and cuts the hub while the viewport still exists; the destructor then lets go of the
// tools held outside the scene.
QWidget* MainWindow::Instance = nullptr;

namespace {

// The trailing space separates the name from the version, which both the window title and the
// first log line append directly.
const char* const kProductName = "Tamvoral ";

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    ui = new Ui_MainWindow;
    tam::installBrushDefaults();
    // The form binds the on_<action>_triggered slots by name.
    ui->setupUi(this);
    // Must run before buildShortcutTables, which records texts and keys as it finds them; a later
    // change would leave the old text in the tables.
    markWorkInProgress();
    connectHub(1, 2);
    setWindowTitle(QLatin1String(kProductName) + QLatin1String(tam::ApplicationVersion));

    // Reserved once, in this order, before any scene exists; their pages are
    // only committed when first written.
    tam::ScratchPad0::instance();
    tam::ScratchPad1::instance();
    tam::ScratchPad2::instance();
    tam::ScratchPad3::instance();

    // Both pointers are set while the constructor is still running. Code called by the steps below
    // can reach the window through them, but finds it partly built: viewport, for one, is still
    // null here.
    Instance = this;
    kitMainWindow = this;
    buildToolPalette();
    delete ui->actionTest;
    ui->actionTest = nullptr;
    connectHub(3, 8);
    // The log panel comes last: what the reading has to say waits for it.
    const QString settingsProblem = tam::loadSettings();
    buildRecentFileActions();
    buildVoxelSizeEntry();
    // The objects a value edit of the context menus gathered are its own.
    for (QMenu* menu : {ui->menuObject, ui->menuObject_Axis_Section})
        connect(menu, &QMenu::aboutToHide, this, [] { tam::CommandChangeObjects::TARGETS.clear(); });

    ui->menuBar->hide();
    ui->tabWidget->setCurrentIndex(0);
    ui->tabWidget->setFixedWidth(202);
    // Placed into the layout by the first paint.
    viewport = new GLWidget(ui->mainDisplay);
    ui->splitter->setCollapsible(0, false);
    ui->splitter->setCollapsible(1, true);
    buildViewToolBar();

    // Clicks on the list walk the history; the keyboard stays with the viewport.
    ui->historyList->setFocusPolicy(Qt::NoFocus);
    connectHub(9, 12);
    connect(ui->historyList, &QListWidget::itemClicked, this, &MainWindow::historyCheckState);
    buildHistorySection();

    // The frame-rate cap's rate is kept within what its field accepts.
    tam::limitFrameRate();
    // The handlers are connected before mirrorViewState sets the same switches, so its setChecked
    // calls already run through them.
    connectRenderSwitches();
    buildRenderPanel();
    for (QMenu* menu : {ui->menuRender, ui->menuView, ui->menuBrush})
        ui->menuBar->removeAction(menu->menuAction());
    connectHub(13, 14);
    buildBrushPanel();
    // Needs the viewport created above, since view() dereferences it without a check.
    mirrorViewState();
    // Its sub-menus serve as context menus.
    ui->menuBar->removeAction(ui->menuAuxiliary->menuAction());
    // Comes before the menus hand their actions to the window and before the tool bars are built,
    // so neither step meets an action that is about to be deleted.
    deleteRetiredObjects();
    // With the menu bar hidden, a shortcut works only for an action of the window.
    for (QMenu* menu :
         {ui->menuFile, ui->menuAssembly, ui->menuSculpt, ui->menuBrush, ui->menuRender, ui->menuView, ui->menuACTION})
        addMenuActions(this, menu);

    connect(viewport, &GLWidget::setInAction, this, &MainWindow::setInAction);
    connectHub(19, 19);
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
    connectHub(20, 20);
    makeExclusiveGroups();

    buildToolBars();
    // Only the clay brushes are offered until sculpting has more to offer.
    setActionsEnabled(ui->menuSculpt, false);
    // The wide disabling comes first and the clay menu last, because for an action reached by more
    // than one of these calls the last call decides.
    setActionsEnabled(SculptToolBar, false);
    setActionsEnabled(ui->menuClay, true);
    // Deleted only now because makeExclusiveGroups above still lists this action; deleted earlier,
    // the list would contain a null pointer.
    delete ui->actionInverse_Kinematics;
    ui->actionInverse_Kinematics = nullptr;
    // With MenuButtonPopup only the arrow opens the menu and the rest of the button triggers its
    // action; with InstantPopup a press anywhere on the button opens the menu.
    for (QToolBar* bar : ToolBars)
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (button->popupMode() == QToolButton::MenuButtonPopup)
                button->setPopupMode(QToolButton::InstantPopup);
    for (QMenu** menu : {&ui->menuDelete, &ui->menuDelete_2, &ui->menuDelete_3, &ui->menuDelete_4}) {
        delete *menu;
        *menu = nullptr;
    }
    // The tables are keyed by QAction pointers, so they are built after the last deletion;
    // otherwise they could keep keys that point at deleted actions.
    buildShortcutTables();

    // Sculpt mode remembers Deform; the window starts assembling with Pose.
    setAssembleMode(true);
    ui->actionDeform->trigger();
    ui->actionAsmPose->trigger();

    buildLogPanel();
    writeFirstLogLine();
    if (!settingsProblem.isEmpty())
        tam::logLine(settingsProblem, tam::LogLevel::Warning);
    ui->actionRender_MatCap->trigger();
}

// The children of the window, the viewport among them, are deleted by the base class after this
// body has run. Anything that needs the viewport or its context therefore has to happen in here.
MainWindow::~MainWindow()
{
    dropToolPanels();
    // The form only points at objects the window owns through Qt parenthood.
    delete ui;
    ui = nullptr;
    // These containers hold borrowed pointers, texts and keys, so clearing them deletes no action
    // or widget.
    RecentFileActions.clear();
    PBRActions.clear();
    PBRWidgets.clear();
    ToolBoxes.clear();
    GeneralShortcuts.clear();
    CommonShortcuts.clear();
    SculptShortcuts.clear();
    AssembleShortcuts.clear();
    CommonShortcutTexts.clear();
    SculptShortcutTexts.clear();
    AssembleShortcutTexts.clear();
    CommonPlainTexts.clear();
    SculptPlainTexts.clear();
    AssemblePlainTexts.clear();
    ToolBars.clear();
    // The log panel has no parent while it is not shown, and the side tool
    // bar none until the first paint placed it.
    if (LogView && !LogView->parent())
        delete LogView;
    // Set to null in either case: without a parent the panel was just deleted here, and with one
    // it is deleted along with that parent.
    LogView = nullptr;
    if (ViewToolBar && !ViewToolBar->parent())
        delete ViewToolBar;
    ViewToolBar = nullptr;
    // Clears the pointer only if it still names this window. If a second window was built after
    // this one, Instance names the second and must survive the destruction of the first.
    if (Instance == this)
        Instance = nullptr;
    if (kitMainWindow == this)
        kitMainWindow = nullptr;
}

// The block is tested before mayClose, so no question appears while a job runs. Once closing is
// agreed, the order matters: the running interaction ends first, then the settings are saved, the
// history is emptied, the hub is cut and the slot tools are released, all while the viewport and
// its context still exist.
void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window does not close while a background job runs.
    if (allActionsBlocked || !mayClose()) {
        // An ignored close event leaves the window open, and returning here means that nothing
        // below has been torn down or saved.
        event->ignore();
        return;
    }
    if (viewport && viewport->View) {
        view().abortDrawing();
        // What is left of an interaction (a drawing that kept its axis
        // points, a sculpt stroke's sculptors) goes with the history below.
        view().resetDrawTool();
    }
    tam::saveSettings();
    // Erased objects live on in their commands; they must be gone before the
    // viewport checks at its destruction that nothing is left.
    tam::History& history = tam::History::instance();
    // Notify goes off before the clearing and Enabled after it, so the history empties without
    // notifying and stays off for whatever runs until the window is gone.
    history.Notify = false;
    history.clear();
    history.Enabled = false;
    // Without arguments, QObject::disconnect cuts every connection from the hub's signals,
    // including those to receivers other than this window. Nothing that should still arrive
    // through the hub may be left for after this line.
    Communicate::instance().disconnect();
    releaseSlotTools();
    QMainWindow::closeEvent(event);
}

// The base class handles the event first and its result is returned unchanged; the layout step is
// only an addition to the first paint.
bool MainWindow::event(QEvent* e)
{
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::Paint && !LayoutCompleted) {
        // Set before the call, not after it: functionAfterShow changes the layout and can show the
        // start screen, and a paint event arriving meanwhile would otherwise run it a second time.
        LayoutCompleted = true;
        functionAfterShow();
    }
    return result;
}

void MainWindow::functionAfterShow()
{
    // Adding a widget to the layout also gives it a parent inside the window. From here on Qt owns
    // ViewToolBar, and the destructor no longer deletes it itself.
    ui->horizontalLayout_2->addWidget(viewport);
    ui->horizontalLayout_2->addWidget(ViewToolBar);
    expandToolBox();
    if (StartScreenAtFirstPaint)
        ShowIntroWidget(mapToGlobal(rect().center()));
}

// The slots and the palette hold tools outside the scene; they go while the
// viewport, whose context their GPU buffers need, still exists. The palette
// is a widget tree of its own and must not outlive the application.
void MainWindow::dropToolPanels()
{
    // The holdings are uninstalled first, so that the file roads no longer ask the slot views and
    // the palette while these are being emptied. The records, the current view and the creation
    // kind are reset last, so none of them keeps naming a tool that was released.
    uninstallToolHoldings();
    tam::ToolsPanel::destroy();
    for (tam::ToolView* view : tam::ToolView::All)
        view->releaseHeldTool();
    for (tam::ToolSlotRecord& record : tam::toolSlotRecords)
        record = tam::ToolSlotRecord();
    tam::ToolView::setCurrent(nullptr);
    tam::creationKind = tam::CreationKind::tcNone;
}

// --- construction steps ---

void MainWindow::markWorkInProgress()
{
    // Only the texts and two shortcuts change here; the enabled state of the actions does not.
    // Paint and Element lose their keys, while the other actions keep whatever the form gave them.
    const QString wip = QStringLiteral(" (disabled - work in progress)");
    ui->actionPaint->setShortcut(QKeySequence());
    ui->actionPaint->setText(QStringLiteral("Paint") + wip);
    ui->actionMove->setText(QStringLiteral("Move") + wip);
    ui->actionCut_Plane->setText(QStringLiteral("Cut Plane") + wip);
    ui->actionExtrude->setText(QStringLiteral("Normal Extrude") + wip);
    ui->actionNormal_Tear->setText(QStringLiteral("Normal Tear") + wip);
    ui->actionErase_Component->setText(QStringLiteral("Erase Component") + wip);
    ui->actionSelect_Element->setShortcut(QKeySequence());
    ui->actionSelect_Element->setText(QStringLiteral("Element") + wip);
}

void MainWindow::buildToolPalette()
{
    // Called for its effect alone: the palette exists from here until dropToolPanels destroys it.
    tam::ToolsPanel::instance();
}

void MainWindow::buildRecentFileActions()
{
    RecentFileActions = {ui->actionRecentFile0, ui->actionRecentFile1, ui->actionRecentFile2, ui->actionRecentFile3,
                         ui->actionRecentFile4, ui->actionRecentFile5, ui->actionRecentFile6, ui->actionRecentFile7};
    // The text of the action is the path itself and reaches OpenFile unchanged, so whatever
    // UpdateRecentFiles writes there must be a path that can be opened.
    for (QAction* action : RecentFileActions)
        connect(action, &QAction::triggered, this, [this, action] {
            // The start screen can show these entries while its own popup is open, so that popup
            // is closed before the file is opened.
            if (currentPopup)
                currentPopup->close();
            OpenFile(action->text().toStdString());
        });
    UpdateRecentFiles();
}

void MainWindow::buildVoxelSizeEntry()
{
    auto* entry = new QWidgetAction(ui->menuObject);
    auto* row = new QWidget;
    auto* layout = new QFormLayout(row);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral(" Voxelize "));
    button->setFocusPolicy(Qt::StrongFocus);
    VoxelSizeEdit = new DoubleEdit(0.0, 0.0, 140.0, 0.1);
    layout->addRow(button, VoxelSizeEdit);
    // The entry takes ownership of the row with its button and field, and the entry itself belongs
    // to menuObject, so nothing here needs deleting by hand.
    entry->setDefaultWidget(row);
    ui->menuObject->addAction(entry);
    connect(VoxelSizeEdit, &DoubleEdit::valueChanged, this, &MainWindow::ChangeVoxelSizeObjects);
    // A press on a widget inside a menu does not close the menu, so this is done explicitly. The
    // action runs first, because closing fires aboutToHide, whose handler empties the gathered
    // TARGETS.
    connect(button, &QPushButton::pressed, this, [this] {
        actionVoxelize_triggered();
        ui->menuObject->close();
    });
}

void MainWindow::buildHistorySection()
{
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    // The switch's text tells its state ("History ON" / "History OFF"), and
    // an action button keeps only the text it was made with.
    auto* historySwitch = new ActionButton(ui->actionEnable_History, 0);
    // The changed signal fires for any property of the action, so the text is simply copied again
    // each time. The button is the context object, which ends the connection when the button is
    // deleted.
    connect(ui->actionEnable_History, &QAction::changed, historySwitch,
            [historySwitch] { historySwitch->setText(historySwitch->action->text()); });
    grid->addWidget(historySwitch, 0, 0);
    grid->addWidget(new ActionButton(ui->actionClear_History, 0), 0, 1);
    auto* section = new CollapseWidget(QStringLiteral("History"), nullptr, content);
    ui->verticalLayout_6->insertWidget(0, section);
}

void MainWindow::connectRenderSwitches()
{
    // The switches of the view tool bar without a slot of their own.
    connect(ui->actionGlow, &QAction::toggled, this, &MainWindow::setGlow);
    connect(ui->actionBloom, &QAction::toggled, this, [](bool v) {
        tam::Rendering& r = tam::Rendering::instance();
        // Redraws are requested only for a real change. If Bloom is already 1 and mirrorViewState
        // checks the action, toggled(true) arrives, both sides compare as true and no signal is
        // sent.
        if (bool(r.Bloom) != v) {
            r.Bloom = v ? 1 : 0;
            Q_EMIT Communicate::instance().signalUpdateViews();
        }
    });
    connect(ui->actionNoise, &QAction::toggled, this, [](bool v) {
        tam::Rendering& r = tam::Rendering::instance();
        if (bool(r.Noise) != v) {
            r.Noise = v ? 1 : 0;
            Q_EMIT Communicate::instance().signalUpdateViews();
        }
    });
    // Noise takes its starting state here, after its handler is connected; mirrorViewState does
    // not set it.
    ui->actionNoise->setChecked(tam::Rendering::instance().Noise);
}

// State flows in two directions: the background and the render switches are copied from the view
// and the renderer into the actions, while Handles, Animate and Turntable are copied from the
// form's check marks into the view. setChecked emits toggled but not triggered, so the
// on_..._triggered slots do not run.
void MainWindow::mirrorViewState()
{
    tam::GLView& v = view();
    const tam::Rendering& r = tam::Rendering::instance();
    ui->actionColor_4->setChecked(!v.EnvironmentBackground);
    ui->actionEnvironment->setChecked(v.EnvironmentBackground);
    ui->actionGlow->setChecked(r.Glow);
    ui->actionBloom->setChecked(r.Bloom);
    ui->actionEdge_Detection->setChecked(r.EdgeDetection);
    ui->actionSSAO->setChecked(r.SSAO);
    ui->actionEnvironment_Rotation->setChecked(r.RotateEnvironment);
    v.Handles = ui->actionHandles->isChecked();
    v.Animate = ui->actionAnimate->isChecked();
    v.Turntable = ui->actionTurntable->isChecked();
    viewport->UndoAction = ui->actionUndo;
    viewport->RedoAction = ui->actionRedo;
}

void MainWindow::deleteRetiredObjects()
{
    delete ui->menuPattern;
    ui->menuPattern = nullptr;
    // Walks over the addresses of the form's members, so that each member can be set to null after
    // its action is deleted. Looping over the pointers themselves would leave the form with
    // dangling ones.
    for (QAction** action :
         {&ui->actionDraw_Rotation_Items, &ui->actionDraw_Rotation_Items_2, &ui->actionDraw_Rotation_Items_3,
          &ui->actionDraw_X_Mirror, &ui->actionDraw_X_Rotation, &ui->actionDraw_Y_Mirror, &ui->actionDraw_Y_Rotation,
          &ui->actionDraw_Z_Mirror, &ui->actionDraw_Z_Rotation, &ui->actionAnimate_Camera, &ui->actionReplace_Tool,
          &ui->actionStretch, &ui->actionBend, &ui->actionExtrude_Inflate, &ui->actionInflate_Tear, &ui->actionRelax,
          &ui->actionRefine, &ui->actionMovement_Multiplicity, &ui->actionFog}) {
        delete *action;
        *action = nullptr;
    }
}

// Each call makes one set in which checking an action unchecks the others. No action stands in two
// sets; keep it so when adding one. The placement mode and the groups switch are read from the
// form's check marks along the way.
void MainWindow::makeExclusiveGroups()
{
    makeExclusive({ui->actionAssembly, ui->actionSculpt}, this);
    makeExclusive({ui->actionDynamics_2,
                   ui->actionInsert,
                   ui->actionInsertPaint,
                   ui->actionPlace_Center_Radius,
                   ui->actionPlace_End_To_End,
                   ui->actionMultiply,
                   ui->actionDistribute_On_Surface,
                   ui->actionMaterial,
                   ui->actionLink,
                   ui->actionUnlink,
                   ui->actionMatch_Pivot,
                   ui->actionRotation_Multiplicity,
                   ui->actionConstrain_Rotation,
                   ui->actionConstrain_Movement,
                   ui->actionAsmAlign,
                   ui->actionInverse_Kinematics,
                   ui->actionAsmPose,
                   ui->actionAsmMove,
                   ui->actionAsmRotate,
                   ui->actionAsmScale,
                   ui->actionAsmMirror,
                   ui->actionAsmRotateScale,
                   ui->actionFlip_Normals_3,
                   ui->actionVox_Union,
                   ui->actionVox_Intersection,
                   ui->actionVox_Subtraction,
                   ui->actionCsg_Union,
                   ui->actionCsg_Intersection,
                   ui->actionCsg_Subtraction,
                   ui->actionCsg_Contour,
                   ui->actionCsg_Cut,
                   ui->actionCsg_Clip,
                   ui->actionCsg_Split,
                   ui->actionSet_Parent,
                   ui->actionCapture_Mesh,
                   ui->actionCapture_Alpha},
                  this);
    makeExclusive({ui->actionCsg_Alternate_Add, ui->actionVox_Alternate_Add}, this);
    makeExclusive({ui->actionObject_Pivot, ui->actionObject, ui->actionPivot}, this);
    makeExclusive({ui->actionProfile, ui->actionUniform_Profile, ui->actionPillow_Profile, ui->actionBlob_Profile,
                   ui->actionChamfer_Profile, ui->actionChisel_Profile, ui->actionConvex_Profile,
                   ui->actionConvex_Sharp_Profile, ui->actionScoop_Profile, ui->actionRevoluton, ui->actionTube,
                   ui->actionTorus, ui->actionArray, ui->actionChain, ui->actionGuide, ui->actionHydraulics,
                   ui->actionMuscle, ui->actionLightning, ui->actionCable},
                  this);
    makeExclusive({ui->actionThin, ui->actionThick, ui->actionHalf}, this);
    view().PlacementMode =
        ui->actionRelative_To_Child->isChecked() ? tam::PlaceMode::plRelativeToChild : tam::PlaceMode::plMatchHierarchy;
    tam::Rendering::instance().setGroups(ui->actionGroups->isChecked());
    makeExclusive({ui->actionErase_Component,
                   ui->actionErase_Patch,
                   ui->actionErase_Feature,
                   ui->actionChisel,
                   ui->actionCarve,
                   ui->actionCrease,
                   ui->actionRidge,
                   ui->actionAdd_Stamp_Center,
                   ui->actionSub_Stamp_Center,
                   ui->actionAdd_Stamp_Ends,
                   ui->actionSub_Stamp_Ends,
                   ui->actionSculptAdd,
                   ui->actionSculptSub,
                   ui->actionSculptClay,
                   ui->actionSculptScrape,
                   ui->actionDeform,
                   ui->actionDeform_Volume,
                   ui->actionPaint,
                   ui->actionGradient,
                   ui->actionFill,
                   ui->actionSmooth,
                   ui->actionExtrude,
                   ui->actionExtrude_Deform,
                   ui->actionExtrude_Scale,
                   ui->actionNormal_Tear,
                   ui->actionScale_Tear,
                   ui->actionDeform_Tear,
                   ui->actionCut_Plane,
                   ui->actionClip_Plane,
                   ui->actionSub_Plane,
                   ui->actionSplit_Plane,
                   ui->actionMove,
                   ui->actionScale,
                   ui->actionScale_Direction,
                   ui->actionRotate,
                   ui->actionMirror,
                   ui->actionBevel,
                   ui->actionPinch,
                   ui->actionGrow,
                   ui->actionTwist,
                   ui->actionFlatten},
                  this);
    makeExclusive(
        {ui->actionSelect_Element, ui->actionSelect_Component, ui->actionSelect_Patch, ui->actionSelect_All_Patches},
        this);
    // mirrorViewState has already checked one of these two and unchecked the other, so the pair
    // enters its group with exactly one choice made.
    makeExclusive({ui->actionColor_4, ui->actionEnvironment}, this);
    makeExclusive({ui->actionScreen_Frame, ui->actionWorld_Frame, ui->actionObject_Frame}, this);
    makeExclusive({ui->actionSame_Depth, ui->actionNormal_Plane, ui->actionTangent_Plane, ui->actionOn_Object,
                   ui->actionOn_Normal},
                  this);
}

void MainWindow::writeFirstLogLine()
{
    Communicate::instance().logUnlessMuted(QLatin1String(kProductName) + QLatin1String(tam::ApplicationVersion) +
                                               QStringLiteral("    Log: [i]nfo [w]arning [e]rror"),
                                           0);
}

// --- the hub ---

void MainWindow::connectHub(int first, int last)
{
    Communicate& hub = Communicate::instance();
    // Both ends are included, so connectHub(3, 8) makes six connections. Numbers 15 to 18 have no
    // case and would do nothing. Each number may be used once per window, because connecting again
    // would make the receiver run twice for one signal.
    for (int order = first; order <= last; ++order) {
        switch (order) {
        case 1:
            connect(&hub, &Communicate::SetBrushProperties, this, &MainWindow::SetBrushProperties);
            break;
        case 2:
            connect(&hub, &Communicate::DoneThread, this, &MainWindow::FinalizeThread);
            break;
        case 3:
            connect(&hub, &Communicate::signalUpdateViews, this, &MainWindow::on_updateViews);
            break;
        case 4:
            connect(&hub, &Communicate::changeMaterialObjects, this, &MainWindow::openMaterialDialog);
            break;
        case 5:
            connect(&hub, &Communicate::changeRotationMultiplicityObjects, this,
                    [this](float multiplicity) { openRotationMultiplicityDialog(double(multiplicity)); });
            break;
        case 6:
            // Undoes the newest entry when it is the one applied, and drops
            // it; gone with the window like the window's own connections.
            connect(
                &hub, &Communicate::UndoPop, this,
                [] {
                    tam::History& history = tam::History::instance();
                    // With three entries and Current at 2, the newest is applied and gets undone
                    // before it is dropped. With Current at 1 it was undone already and is only
                    // dropped. In an empty history count() - 1 is -1, so the test for Current >= 0
                    // keeps an index of -1 from passing as the newest entry.
                    if (history.Enabled && history.Current >= 0 && history.Current == history.count() - 1)
                        history.undo();
                    history.popLast();
                },
                Qt::DirectConnection);
            break;
        case 7:
            connect(&hub, &Communicate::LogInfo, this, &MainWindow::LogInfo);
            break;
        case 8:
            connect(&hub, &Communicate::LogPopup, this, &MainWindow::LogPopup);
            break;
        case 9:
            connect(&hub, &Communicate::historyGroup, this, &MainWindow::historyGroup);
            break;
        case 10:
            connect(&hub, &Communicate::historyUpdate, this, &MainWindow::historyUpdate);
            break;
        case 11:
            connect(&hub, &Communicate::historyPop, this, &MainWindow::historyPop);
            break;
        case 12:
            connect(&hub, &Communicate::historyPopFront, this, &MainWindow::historyPopFront);
            break;
        case 13:
            connect(&hub, &Communicate::pick, this, &MainWindow::pickTool);
            break;
        case 14:
            connect(&hub, &Communicate::unpick, this, &MainWindow::unpick);
            break;
        case 19:
            // Queued from a job's thread: the flags and widgets are the GUI thread's.
            connect(&hub, QOverload<bool, std::string>::of(&Communicate::BlockAllActions), this,
                    [this](bool v, const std::string& name) {
                        // Input is reset both on blocking and on unblocking: equal positions leave
                        // no mouse movement to act on, and no button or key pressed before the
                        // change still counts as held after it.
                        tam::viewMouseState.Previous[0] = tam::viewMouseState.Current[0];
                        tam::viewMouseState.Previous[1] = tam::viewMouseState.Current[1];
                        tam::viewMouseState.PreviousLeft = tam::viewMouseState.Left = false;
                        tam::viewMouseState.PreviousMiddle = tam::viewMouseState.Middle = false;
                        tam::viewMouseState.PreviousRight = tam::viewMouseState.Right = false;
                        tam::keyboardState.clear();
                        // The flag goes off before the widgets are disabled and comes back only
                        // after they are enabled again, so it is off for the whole time of the
                        // block.
                        if (v)
                            collapseWhenDisabled = false;
                        setAllBlocked(v, name);
                        // The idle state is read afresh after the change instead of being assumed;
                        // without a view it counts as not in action.
                        setInAction(viewport && viewport->View && !viewport->View->isIdle());
                        if (!v)
                            collapseWhenDisabled = true;
                    });
            break;
        case 20:
            connect(&hub, &Communicate::openMenu, this, &MainWindow::openMenu);
            break;
        default:
            break;
        }
    }
}

// Requires both viewport and its View to exist, as nothing is checked here. Code that can run
// without them, such as closeEvent, tests both first.
tam::GLView& MainWindow::view() const
{
    return *viewport->View;
}

// Has the same precondition as view(), so it cannot serve to find out whether there is a view.
bool MainWindow::viewIdle() const
{
    return view().isIdle();
}
