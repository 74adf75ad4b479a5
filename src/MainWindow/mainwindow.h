#pragma once
#include "ui_mainwindow.h"

#include "Scene/Material.h"
#include "Scene/Tool.h"
#include "input/InteractionTypes.h"
#include "math/Vector3.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ClickText;
class CollapsibleWidget;
class DoubleEdit;
class FlatComboBox;
class GLWidget;
class LabelColor;
class LabelEditF;
class LabelEditI;
class PopupWidget;
class QKeyEvent;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class ToolBox;

namespace tam {
class Command;
class GLView;
struct LoadResult;
} // namespace tam

// The answer of the open dialog: whether the current scene is saved first
// (the box follows its presses, not its checked state), and what the loaded
// scene does with it.
enum class LoadAction { Cancel, Replace, Append };
struct LoadChoice {
    bool SaveFirst = false;
    LoadAction Action = LoadAction::Cancel;
};

// The choices of the start screen, one per tile.
enum class IntroChoice { Empty, SaveAs, Open, Recent, SculptSphere, PbrTest, ShaderLayers };

// The scenes a new scene can start as; StartScene takes the number, and any
// other number starts the empty one.
enum StartSceneOption : int { ssEmpty = 0, ssSculptSphere = 1, ssPbrTest = 2, ssShaderLayers = 3 };

// The object of the last object menu, which the menu's entries act on, and
// the instance id under the cursor when it opened (0: none).
extern tam::Tool* gSelectedObjectMenu;
extern int gSelectedObjectMenuId;

// The controller of the whole program: it builds the window from its form,
// reshapes the menus, places the viewport and the panels, receives the
// signal hub and answers every action. Its slots live in the files of the
// menu they serve (FileSlots, AssemblySlots, SculptSlots, BrushSlots,
// RenderSlots, ViewSlots, AuxiliarySlots); this file's source keeps the
// construction and the destruction. GUI thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window once its constructor has run; the parent of dialogs and
    // message boxes.
    static QWidget* Instance;
    // The first paint shows the start screen (windows under test start without it).
    static bool StartScreenAtFirstPaint;

    using ShortcutTable = QHash<QAction*, QKeySequence>;
    using TextTable = QHash<QAction*, QString>;

    // The form: every action, menu and body widget, reached by object name.
    // The history list holds one line per history entry, checked while the
    // entry is applied.
    Ui_MainWindow* ui = nullptr;
    // The four horizontal tool bars in creation order: file, assemble,
    // sculpt, options.
    std::vector<QToolBar*> ToolBars;
    QToolBar* FileToolBar = nullptr;
    QToolBar* AssembleToolBar = nullptr;
    QToolBar* SculptToolBar = nullptr;
    QToolBar* OptionsToolBar = nullptr;
    // The vertical tool bar right of the viewport.
    QToolBar* ViewToolBar = nullptr;
    // The five tool-slot panels of the brush tab in creation order.
    std::vector<ToolBox*> ToolBoxes;
    GLWidget* viewport = nullptr;

    // Keys and texts per mode: the key of each action that has one, its text
    // without the key and its text with the key aligned right.
    ShortcutTable AssembleShortcuts, SculptShortcuts, CommonShortcuts;
    TextTable AssemblePlainTexts, SculptPlainTexts, CommonPlainTexts;
    TextTable AssembleShortcutTexts, SculptShortcutTexts, CommonShortcutTexts;
    // Keys handled outside actions, by display name, for the shortcuts window.
    std::unordered_map<std::string, std::string> GeneralShortcuts;
    std::deque<QAction*> RecentFileActions;

    QPlainTextEdit* LogView = nullptr;
    ClickText* StatusLine = nullptr;
    DoubleEdit* VoxelSizeEdit = nullptr;
    FlatComboBox* ProjectionCombo = nullptr;
    FlatComboBox* FrameCombo = nullptr;
    // The brush panel's fields.
    DoubleEdit* SizeEdit = nullptr;
    DoubleEdit* StrengthEdit = nullptr;
    DoubleEdit* ElevationEdit = nullptr;
    DoubleEdit* FalloffEdit = nullptr;
    LabelEditI* RotationItemsEdit = nullptr;
    // Sections of the render panel that the render style shows and hides.
    CollapsibleWidget* PostProcessSection = nullptr;
    CollapsibleWidget* PBRSection = nullptr;
    CollapsibleWidget* ShaderLayersSection = nullptr;
    CollapsibleWidget* BackgroundSection = nullptr;
    CollapsibleWidget* DepthSection = nullptr;
    CollapsibleWidget* ColorsSection = nullptr;
    CollapsibleWidget* IDsSection = nullptr;
    LabelColor* ObjectsColorRow = nullptr;
    QPushButton* FinalLayerEditButton = nullptr;
    QPushButton* FinalLayerToggle = nullptr;
    // Widgets and actions that only serve the physically based style.
    std::deque<QWidget*> PBRWidgets;
    std::deque<QAction*> PBRActions;
    // The first paint has placed the viewport and its tool bar.
    bool LayoutCompleted = false;
    // The view shows its information text.
    bool InfoShown = true;
    // The shortcuts window is showing.
    bool ShortcutsShown = false;
    // The value of the open value pop-up was changed.
    bool ValueChanged = false;
    // The entry the view pushed before the open value pop-up asked; the only
    // one its closing may take back.
    tam::Command* PopupCommand = nullptr;
    // The chosen view mode before the interface was blocked.
    tam::ViewMode ModeBeforeBlock = tam::ViewMode::vmAssemble;
    // The folder the user guide is found from: the program's own (a test
    // process names the built program's).
    QString ProgramFolder = QCoreApplication::applicationDirPath();

    // --- utilities on actions and menus ---
    void setAssembleMode(bool on);
    void setSculptMode(bool on);
    void clearShortcutTable(const TextTable& texts);
    void applyShortcutTable(const ShortcutTable& keys, const TextTable& texts);
    void collectShortcutTexts(QToolBar* toolBar, ShortcutTable& keys, TextTable& plainTexts, TextTable& keyTexts);
    void makeExclusive(const QList<QAction*>& actions, QObject* parent);
    static void setActionsEnabled(QWidget* menu, bool enabled);
    static void setActionsVisible(QWidget* menu, bool visible);
    static void addMenuActions(QWidget* target, QWidget* menu);
    void applySymmetry();
    void applyDrawSymmetry();

    // A key pressed while the start screen shows. The key of one of the
    // window's actions closes the screen and then does what it does in the
    // window; Ctrl+N, which shows the screen, leaves it as it is. false for
    // any other key, which the screen handles itself (Esc closes it).
    bool startScreenKey(const QKeyEvent& event, PopupWidget& screen);
    // The enabled action of the window whose shortcut the key is; null when
    // none is, or more than one.
    QAction* actionForKey(const QKeyEvent& event) const;

Q_SIGNALS:
    // The sculpt symmetry's rotation count changed.
    void emitSymmetryRotationItems(int count);

public Q_SLOTS:
    // --- hub receivers ---
    void SetBrushProperties();
    // The GUI-thread end of every background job.
    void FinalizeThread(void* data, int thread_command);
    void on_updateViews();
    void LogInfo(const QString& s, int info0_warning1_error2);
    void LogPopup(bool v);
    void resetLogLineStyle();
    void pickTool(bool v);
    void unpick();
    void openMenu(tam::Tool* t);
    void clearSelectedObjectMenu();
    void openMaterialDialog(tam::Material m);
    void openRotationMultiplicityDialog(double multiplicity);
    // A value pop-up whose editor calls the slot named in Qt's string form
    // (SLOT(name(double))) with each new value; the range defaults to
    // 0.00001 to 100000.
    void openDoubleDialog(const QString& text, const char* slot_triggered, double value, double minimum,
                          double maximum);
    void openDoubleDialog(const QString& text, const char* slot_triggered, double value, double minimum);
    void openDoubleDialog(const QString& text, const char* slot_triggered, double value);
    void ChangeVoxelSizeObjects(double value);
    void ChangeMaterialObjects(tam::Material m, int mask);
    void ChangeRotationMultiplicityObjects(double multiplicity);
    void ChangeBrushMaterial(tam::Material m, int mask);
    void ChangeBrushMaterialMask(int mask);
    // A value pop-up's editor changed its value; the pop-up closed.
    void doubleChanged(double value);
    void doubleFinished();
    // Blocks (v) or unblocks the whole interface while a background job runs.
    void setAllBlocked(bool v, std::string name);
    void setAllBlocked(bool v);
    // The view changed between idle and busy.
    void setInAction(bool InAction);
    // Ends the interaction a pop-up kept running.
    void resetAction();

    // --- history panel ---
    void historyUpdate();
    void historyGroup(int steps);
    void historyPop();
    void historyPopFront();
    // A click on a line: walks the history to the state that line shows.
    void historyCheckState(QListWidgetItem* item);
    void historyState(QListWidgetItem* item);

    // --- window ---
    void functionAfterShow();
    void ShowIntroWidget(QPoint pos);
    // What a tile of the start screen does; corner is the screen's top-left
    // corner, where Recent shows the recent-file menu, and screen the start
    // screen's popup (the open popup when null).
    void introChoice(IntroChoice choice, QPoint corner = QPoint(), PopupWidget* screen = nullptr);
    void UpdateRecentFiles();
    // The window title names the file, CurrentFile becomes it.
    void SetCurrentFile(const QString& file);
    // Opens a scene or OBJ file (asking whether to replace or append the
    // scene when it is not empty) on a background job.
    void OpenFile(const std::string& path);
    // Writes the scene under the name (naming rules in FileRoads.h); when
    // the rules change the name and a file of the new name exists, asks
    // first. The title, current file, recent files and settings follow only
    // when the file was written. false when nothing was written.
    bool SaveFile(const std::string& filename);
    // Asks "Save current scene?" (with forceUserInput) or saves; false when
    // the user cancelled or a save asked for wrote nothing.
    bool BackupScene(bool checkSceneEmpty, bool forceUserInput);
    // Throws the scene, the slot tools, the palette's entries and the
    // history away; the history stays off and the current file empty.
    void ClearScene(bool Close);
    void ClearScene();
    void EmptyScene();
    // A StartSceneOption.
    void StartScene(int option);
    void UpdateToolDrawing();
    // Tab while the viewport has the focus: toggles an editing variant of
    // the current tool.
    void OnTabPressed();
    // F12: opens or closes the shortcuts window.
    void onShowShortcuts();
    void OnPanelShow();
    void updateActiveTool(int change);
    void enableAddToWorld(bool v);
    void enableAddToWorld();
    void loadEnvironment_triggered();
    void actionVoxelize_triggered();
    void on_Explode(tam::Tool* t);
    void on_Subdivide(tam::Tool* t);
    void InstantMeshes(tam::Tool* t, bool automatic);

    // --- render setters ---
    void setGlow(bool v);
    void setBackgroundColor(tam::wvec4 v);
    void setObjectsColor(tam::wvec4 v);
    void setSelectionColor(tam::wvec4 v);
    void setContourColor(tam::wvec4 v);
    void setLensChroma(tam::wvec4 v);
    void setIDsRender0(int v);
    void setIDsRender1(int v);
    void setDepthMapOffset(double v);
    void setDepthMapScale(double v);
    void changeEnvironmentBlur(int val);
    void setAnimate(bool v);
    void setRenderPostProcess(int v);
    void setQuickDraw(bool v);
    void setRenderStyle(int v);
    // --- brush setters ---
    void setSymmetryRotationItems(int v);
    void setProjection(int v);
    void setFrame(int v);

    // --- menu File ---
    void on_actionLicense_triggered();
    void on_actionNew_triggered();
    void on_actionOnline_help_triggered();
    void on_actionOpen_triggered();
    void on_actionRedo_triggered();
    void on_actionSave_triggered();
    void on_actionSave_As_triggered();
    void on_actionSave_Image_triggered();
    void on_actionShortcuts_triggered();
    void on_actionUndo_triggered();

    // --- menu Assembly ---
    void on_actionAdd_To_Child_triggered();
    void on_actionAdd_To_Parent_triggered();
    void on_actionAdd_To_Scene_triggered();
    void on_actionAdd_To_World_triggered();
    void on_actionAsmAlign_triggered();
    void on_actionAsmMirror_triggered();
    void on_actionAsmMove_triggered();
    void on_actionAsmPose_triggered();
    void on_actionAsmRotate_triggered();
    void on_actionAsmRotateScale_triggered();
    void on_actionAsmScale_triggered();
    void on_actionCapture_Alpha_triggered();
    void on_actionCapture_Mesh_triggered();
    void on_actionClosed_triggered();
    void on_actionConstrain_Movement_triggered();
    void on_actionConstrain_Rotation_triggered();
    void on_actionCsg_Alternate_Add_triggered();
    void on_actionCsg_Clip_triggered();
    void on_actionCsg_Contour_triggered();
    void on_actionCsg_Cut_triggered();
    void on_actionCsg_Intersection_triggered();
    void on_actionCsg_Split_triggered();
    void on_actionCsg_Subtraction_triggered();
    void on_actionCsg_Union_triggered();
    void on_actionDistribute_On_Surface_triggered();
    void on_actionDraw_Rotation_Items_triggered();
    void on_actionDraw_Rotation_Items_2_triggered();
    void on_actionDraw_Rotation_Items_3_triggered();
    void on_actionDraw_X_Mirror_triggered();
    void on_actionDraw_X_Rotation_triggered();
    void on_actionDraw_Y_Mirror_triggered();
    void on_actionDraw_Y_Rotation_triggered();
    void on_actionDraw_Z_Mirror_triggered();
    void on_actionDraw_Z_Rotation_triggered();
    void on_actionDynamics_2_triggered();
    void on_actionFlip_Normals_3_triggered();
    void on_actionIK_Chain_triggered();
    void on_actionIK_Chain_2_triggered();
    void on_actionIK_Chain_Reset_triggered();
    void on_actionInsert_triggered();
    void on_actionInsertPaint_triggered();
    void on_actionInverse_Kinematics_triggered();
    void on_actionLink_triggered();
    void on_actionMatch_Pivot_triggered();
    void on_actionMaterial_triggered();
    void on_actionMultiply_triggered();
    void on_actionObject_triggered();
    void on_actionObject_Pivot_triggered();
    void on_actionPivot_triggered();
    void on_actionPlace_Center_Radius_triggered();
    void on_actionPlace_End_To_End_triggered();
    void on_actionRelative_To_Child_triggered();
    void on_actionReplace_Tool_triggered();
    void on_actionRotation_Multiplicity_triggered();
    void on_actionSet_Parent_triggered();
    void on_actionSmooth_Draw_triggered();
    void on_actionUnlink_triggered();
    void on_actionVox_Alternate_Add_triggered();
    void on_actionVox_Intersection_triggered();
    void on_actionVox_Subtraction_triggered();
    void on_actionVox_Union_triggered();
    // The mode actions (the hidden ACTION menu).
    void on_actionAssembly_triggered();
    void on_actionBackspace_triggered();
    void on_actionSculpt_triggered();

    // --- menu Sculpt ---
    void on_actionAdd_Stamp_Center_triggered();
    void on_actionAdd_Stamp_Ends_triggered();
    void on_actionBevel_triggered();
    void on_actionCarve_triggered();
    void on_actionChisel_triggered();
    void on_actionClip_Plane_triggered();
    void on_actionCrease_triggered();
    void on_actionCut_Plane_triggered();
    void on_actionDeform_triggered();
    void on_actionDeform_Tear_triggered();
    void on_actionDeform_Volume_triggered();
    void on_actionErase_Component_triggered();
    void on_actionErase_Feature_triggered();
    void on_actionErase_Patch_triggered();
    void on_actionExtrude_triggered();
    void on_actionExtrude_Deform_triggered();
    void on_actionExtrude_Inflate_triggered();
    void on_actionExtrude_Scale_triggered();
    void on_actionFill_triggered();
    void on_actionFlatten_triggered();
    void on_actionGradient_triggered();
    void on_actionGrow_triggered();
    void on_actionInflate_Tear_triggered();
    void on_actionMirror_triggered();
    void on_actionMove_triggered();
    void on_actionNormal_Tear_triggered();
    void on_actionPaint_triggered();
    void on_actionPattern_0_triggered();
    void on_actionPattern_1_triggered();
    void on_actionPattern_2_triggered();
    void on_actionPattern_3_triggered();
    void on_actionPattern_4_triggered();
    void on_actionPinch_triggered();
    void on_actionRelax_triggered();
    void on_actionRidge_triggered();
    void on_actionRotate_triggered();
    void on_actionScale_triggered();
    void on_actionScale_Direction_triggered();
    void on_actionScale_Tear_triggered();
    void on_actionSculptAdd_triggered();
    void on_actionSculptClay_triggered();
    void on_actionSculptScrape_triggered();
    void on_actionSculptSub_triggered();
    void on_actionSelect_All_Patches_triggered();
    void on_actionSelect_Component_triggered();
    void on_actionSelect_Element_triggered();
    void on_actionSelect_Patch_triggered();
    void on_actionSmooth_triggered();
    void on_actionSplit_Plane_triggered();
    void on_actionSub_Plane_triggered();
    void on_actionSub_Stamp_Center_triggered();
    void on_actionSub_Stamp_Ends_triggered();
    void on_actionTwist_triggered();

    // --- menu Brush ---
    void on_actionBrush_Material_triggered();
    void on_actionDraw_Control_triggered();
    void on_actionDraw_Free_triggered();
    void on_actionDraw_Stroke_triggered();
    void on_actionElement_Frame_triggered();
    void on_actionFade_In_triggered();
    void on_actionFade_In_Out_triggered();
    void on_actionFade_Out_triggered();
    void on_actionLock_Size_triggered();
    void on_actionNormal_Plane_triggered();
    void on_actionObject_Frame_triggered();
    void on_actionOn_Normal_triggered();
    void on_actionOn_Object_triggered();
    void on_actionPressure_Size_triggered();
    void on_actionRotation_Items_2_triggered();
    void on_actionRotation_Items_3_triggered();
    void on_actionSame_Depth_triggered();
    void on_actionScreen_Frame_triggered();
    void on_actionSnap_Axes_triggered();
    void on_actionSnap_Curves_triggered();
    void on_actionSnap_Grid_triggered();
    void on_actionSnap_Symmetry_triggered();
    void on_actionTangent_Plane_triggered();
    void on_actionUniform_2_triggered();
    void on_actionWorld_Frame_triggered();
    void on_actionX_Mirror_Symmetry_triggered();
    void on_actionX_Rotation_Symmetry_triggered();
    void on_actionY_Mirror_Symmetry_triggered();
    void on_actionY_Rotation_Symmetry_triggered();
    void on_actionZ_Mirror_Symmetry_triggered();
    void on_actionZ_Rotation_Symmetry_triggered();

    // --- menu Render ---
    void on_action2_Sided_triggered();
    void on_actionAnimate_triggered();
    void on_actionAnimate_Camera_triggered();
    void on_actionBackface_triggered();
    void on_actionColor_4_triggered();
    void on_actionCompute_Depth_triggered();
    void on_actionContour_triggered();
    void on_actionDeactivate_Shader_Layers_triggered();
    void on_actionDefaultEnv_triggered();
    void on_actionDepth_Test_triggered();
    void on_actionEdge_Detection_triggered();
    void on_actionEnvironment_triggered();
    void on_actionEnvironment_Rotation_triggered();
    void on_actionGroups_triggered();
    void on_actionHandles_triggered();
    void on_actionHi_res_triggered();
    void on_actionLens_Chroma_triggered();
    void on_actionObject_Chroma_triggered();
    void on_actionPivots_triggered();
    void on_actionQuick_Draw_triggered();
    void on_actionRender_Circulate_triggered();
    void on_actionRender_Depth_triggered();
    void on_actionRender_Flat_triggered();
    void on_actionRender_IDs_triggered();
    void on_actionRender_MatCap_triggered();
    void on_actionRender_Normals_triggered();
    void on_actionRender_PBR_triggered();
    void on_actionRender_Shaded_triggered();
    void on_actionRender_Switch_triggered();
    void on_actionSSAO_triggered();
    void on_actionShow_Curves_triggered();
    void on_actionShow_Transparent_triggered();
    void on_actionSolid_Wire_triggered();
    void on_actionTurntable_triggered();
    void on_actionWireframe_triggered();

    // --- menu View ---
    void on_actionDisplayInfo_triggered();
    void on_actionFull_Screen_triggered();
    void on_actionShow_Panel_triggered();
    void on_actionTrace_Mode_triggered();

    // --- menu Auxiliary: the object menus and the history ---
    void on_actionAuto_Instant_Meshes_triggered();
    void on_actionAxisSectionSubdivide_triggered();
    void on_actionAxis_Subdivide_triggered();
    void on_actionClear_History_triggered();
    void on_actionConvert_To_Clay_triggered();
    void on_actionConvert_To_Clay_2_triggered();
    void on_actionConvert_To_Clay_3_triggered();
    void on_actionConvert_To_Cloth_triggered();
    void on_actionConvert_To_Cloth_2_triggered();
    void on_actionConvert_To_Cloth_3_triggered();
    void on_actionConvert_To_Mesh_triggered();
    void on_actionConvert_To_Mesh_2_triggered();
    void on_actionConvert_To_Mesh_3_triggered();
    void on_actionDelete_Axis_Component_triggered();
    void on_actionDelete_Axis_Feature_triggered();
    void on_actionDelete_Axis_Patch_triggered();
    void on_actionDelete_Component_triggered();
    void on_actionDelete_Element_triggered();
    void on_actionDelete_Element_Axis_Section_triggered();
    void on_actionDelete_Feature_triggered();
    void on_actionDelete_Object_triggered();
    void on_actionDelete_Object_Axis_Section_triggered();
    void on_actionDelete_Patch_triggered();
    void on_actionDelete_Section_Component_triggered();
    void on_actionDelete_Section_Feature_triggered();
    void on_actionDelete_Section_Patch_triggered();
    void on_actionEnable_History_triggered();
    void on_actionExplode_triggered();
    void on_actionManual_Instant_Meshes_triggered();
    void on_actionPick_Component_triggered();
    void on_actionPick_Element_triggered();
    void on_actionPick_Element_2_triggered();
    void on_actionPick_Feature_triggered();
    void on_actionPick_Object_triggered();
    void on_actionPick_Object_2_triggered();
    void on_actionPick_Patch_triggered();
    void on_actionQuick_Save_triggered();
    void on_actionSculpt_Unique_triggered();
    void on_actionSection_Subdivide_triggered();
    void on_actionSimple_Delete_triggered();
    void on_actionSimple_Delete_2_triggered();
    void on_actionSubdivide_triggered();
    void on_actionUnique_triggered();

protected:
    // Before the window (and with it the viewport) goes: the settings are
    // saved, the history lets go of what it holds, and the hub stops calling.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The first paint completes the layout.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction steps.
    void connectHub(int first, int last);
    void buildToolPalette();
    void expandToolBox();
    void markWorkInProgress();
    void buildRecentFileActions();
    void buildVoxelSizeEntry();
    void buildHistorySection();
    void connectRenderSwitches();
    void buildRenderPanel();
    void buildShowSection(QWidget* page);
    void buildPostProcessSection(QWidget* page);
    void buildPBRSection(QWidget* page);
    void buildShaderLayersSection(QWidget* page);
    void buildViewSection(QWidget* page);
    void buildBackgroundSections(QWidget* page);
    void buildBrushPanel();
    void buildBrushSection(QWidget* page);
    void buildSymmetrySection(QWidget* page);
    void buildSnapSection(QWidget* page);
    void buildToolBoxes(QWidget* page);
    void dropToolPanels();
    // The slot views and the palette answer the file roads (BrushSlots.cpp).
    void installToolHoldings();
    void uninstallToolHoldings();
    void buildViewToolBar();
    void buildToolBars();
    void fillToolBars();
    void alignFileMenuTexts();
    void finishContextMenus();
    void mirrorViewState();
    void deleteRetiredObjects();
    void makeExclusiveGroups();
    void buildShortcutTables();
    void buildLogPanel();
    void writeFirstLogLine();

    // The object menu's description of t (its kind and counts, entries
    // hidden by kind); the menu to show, null when t gets none.
    QMenu* describeObject(const tam::Tool& t);
    void describeSweptSurface(const tam::Tool& t);
    enum class ObjectConversion { Mesh, Clay, Cloth };
    void convertSelected(ObjectConversion to, bool withChildren);
    void deleteSelectedObject(tam::DeleteLevel level);
    void makeSelectedUnique();
    // Shows a value editor at the cursor as the pop-up that ends the
    // editing; its changes mark the value changed.
    void showValuePopup(LabelEditF* editor);
    // The GUI-thread end of a job that put a tool into a slot.
    void finishSlotJob(void* slot);

    // The view of the viewport.
    tam::GLView& view() const;
    bool viewIdle() const;
    // The mode guard of the Assemble and Sculpt families: switches the mode
    // when the view is idle; false when the slot must do nothing.
    bool enterAssemble();
    bool enterSculpt();
    void chooseInteraction(tam::InteractionType type);
    void chooseSculptMode(tam::SculptMode mode);
    void chooseTreeMode(tam::TreeTarget mode);
    void setRenderToggle(QAction* action, uint8_t& field);
    void setColor(tam::wvec4& field, const tam::wvec4& v);
    void checkSymmetry(QAction* action, bool mirror, int axis);
    void checkDrawSymmetry(QAction* action, bool mirror, int axis);
    void showDrawRotationCount();
    void chooseProjection(tam::PickProjection projection);
    void chooseFrame(tam::FrameKind frame);
    bool askSnapValue(const QString& title, const QString& label, float& value, double minimum, double maximum);
    // Asks "Clear History?"; true on Yes.
    bool confirmClearHistory();

    // File roads (FileRoads.cpp, SceneSave.cpp, StartScenes.cpp,
    // Remesher.cpp, WindowEvents.cpp).
    LoadChoice askLoadChoice();
    void finishSceneLoad(std::unique_ptr<tam::LoadResult> result);
    // Save and Save As; true when a file was written.
    bool saveCurrentScene();
    bool saveSceneAs();
    void startSculptSphere();
    void startPbrTest();
    void startShaderLayersTest();
    bool findRemesher();
    void remesh(tam::Tool* t, const tam::Shared<tam::Element>& element, bool automatic);
    // Closing over a scene that is not empty asks first; true to close.
    bool mayClose();
    void releaseSlotTools();
    void saveImage();
};
