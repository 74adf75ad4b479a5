/*
 * Builds the one tool palette, a pop-up whose sections offer saved tools, meshes, curves,
 * creations and assets, and sends what is clicked to the current slot. A shape goes there as a
 * finished tool through sendPrimitive, a creation only as its kind, an asset as a path. The pop-up
 * methods share one menu and filter its entries to what the opening slot can use. Saved tools are
 * read on a worker thread into a list that takeLoadedTools registers on the GUI thread as one undo
 * step.
 */
#include "Widgets/Tools/ToolsPanel.h"

#include "Scene/Communicate.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/Primitives.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Widgets/Assets.h"
#include "Widgets/FileChooser.h"
#include "Widgets/FlowLayouts.h"
#include "Widgets/Popups.h"
#include "Widgets/Tools/ToolBox.h"
#include "Widgets/Tools/ToolSlotCommands.h"
#include "Widgets/Tools/ToolView.h"
#include "io/Settings.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QMenu>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>

namespace tam {

namespace {

using CK = CreationKind;

// Filled by instance() on first use and emptied by destroy() or the destructor; existing() reads
// it without building a panel.
ToolsPanel* thePanel = nullptr;

} // namespace

// --- ToolsList ---

ToolsList::ToolsList(const QString& title, bool withButtons) : CollapsibleWidget(title, nullptr, withButtons)
{
    content->setMinimumHeight(0);
    content->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    content->setStyleSheet(QStringLiteral("QWidget { background: transparent; border-bottom: 1px solid #555; }"));
    auto* flowLayout = new FlowLayout;
    flowLayout->setSpacing(0);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    content->setLayout(flowLayout);
    layout()->addWidget(content);
}

// The unchecked cast holds because the constructor gives content a FlowLayout; setting another
// layout there would break the methods below.
FlowLayout* ToolsList::flow() const
{
    return static_cast<FlowLayout*>(content->layout());
}

void ToolsList::addWidget(QWidget* w)
{
    flow()->addWidget(w);
}

// The layout is filled at its end, so the widget is appended and then moved. With three entries
// and index 1 it lands at 3 and moves to 1; a negative or too large index leaves it last.
void ToolsList::insertWidget(QWidget* w, int index)
{
    FlowLayout* f = flow();
    f->addWidget(w);
    const int from = f->items.size() - 1;
    if (index >= 0 && index < from)
        f->items.move(from, index);
    // The move changes the item list behind the layout's back, so the cached geometry has to be
    // dropped by hand.
    f->invalidate();
}

int ToolsList::indexOf(QWidget* w) const
{
    return flow()->indexOf(w);
}

void ToolsList::removeAt(int index)
{
    FlowLayout* f = flow();
    if (index < 0 || index >= f->count())
        return;
    // takeAt passes the item to the caller, and deleting an item does not delete its widget, so
    // the two are freed separately. The widget goes through deleteLater because the removal may
    // have started in one of its own signals.
    QLayoutItem* item = f->takeAt(index);
    if (QWidget* w = item->widget()) {
        w->setParent(nullptr);
        w->deleteLater();
    }
    delete item;
    content->adjustSize();
}

int ToolsList::count() const
{
    return flow()->count();
}

// Gives null for an index without an item as well as for an item that holds no widget.
QWidget* ToolsList::widgetAt(int index) const
{
    QLayoutItem* item = flow()->itemAt(index);
    return item ? item->widget() : nullptr;
}

ToolsButton::ToolsButton(const QIcon& icon, const QString& text) : ToolButton(text)
{
    setIcon(icon);
    setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(32, 32));
    setFixedSize(36, 36);
}

// --- the panel ---

ToolsPanel* ToolsPanel::instance()
{
    // Built on first request without a lock, so it belongs to the GUI thread, like the widgets it
    // makes.
    if (!thePanel)
        thePanel = new ToolsPanel;
    return thePanel;
}

ToolsPanel* ToolsPanel::existing()
{
    return thePanel;
}

void ToolsPanel::destroy()
{
    if (!thePanel)
        return;
    // The menu owns the panel through its widget action.
    QMenu* menu = thePanel->Popup;
    // Cleared before the delete, so existing() already answers null while the panel's children are
    // being destroyed.
    thePanel = nullptr;
    delete menu;
}

ToolsPanel::ToolsPanel()
{
    Popup = new QMenu(kitMainWindow);
    Content = new ScrollWidget(true);
    Content->layout()->setSpacing(0);
    Content->layout()->setContentsMargins(0, 0, 0, 0);
    setWidget(Content);
    setWidgetResizable(false);
    setFixedSize(585, 512);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Content->setStyleSheet(QStringLiteral(
        "QToolButton { border-bottom: 1px solid #f00; }QToolButton:hover { border-bottom: 1px solid #efba00; }"));
    Content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    Content->setFixedWidth(577);
    Popup->setStyleSheet(QStringLiteral("QMenu { border: 1px solid #555; color: #ccc; }"));
    // Entries only emit signalClosePopup and do not know the panel; this connection is what closes
    // the menu for them and for a click on a saved tool.
    connect(&Communicate::instance(), &Communicate::signalClosePopup, this, &ToolsPanel::slotHide);
    auto* action = new QWidgetAction(Popup);
    // Passes the panel to the action, and the action is a child of the menu. Deleting the menu is
    // therefore enough to delete the panel.
    action->setDefaultWidget(this);
    Popup->addAction(action);

    // This section is not put into Sections, so filter does not disable it as a whole but judges
    // its entries one by one.
    Tools = addSection(QStringLiteral("Tools"), true);
    connect(Tools->refreshButton, &QAbstractButton::pressed, this, &ToolsPanel::refreshCustomTools);
    connect(Tools->clearButton, &QAbstractButton::pressed, this, &ToolsPanel::clearCustomTools);
    connect(Tools->addButton, &QAbstractButton::pressed, this, &ToolsPanel::addCustomTools);
    buildMeshes();
    buildCurves();
    ToolsList* composits = addSection(QStringLiteral("Composits"), false);
    Sections.emplace_back(PaletteGroup::pgCreation, composits);
    // The text beside each kind is the base name of its icon file and has to match the resource,
    // odd spellings included. The visible tip comes from creationKindName.
    buildCreations(composits, {{CK::tcSolidTubeDraw, "SolidTubeDraw"},
                               {CK::tcTubeDraw, "TubeDraw"},
                               {CK::tcSolidTube, "SolidTube"},
                               {CK::tcTube, "Tube"},
                               {CK::tcRevolutonDraw, "Revoluton"},
                               {CK::tcSnakeDraw, "SnakeDraw"},
                               {CK::tcSnakeArrayDraw, "SnakeArrayDraw"},
                               {CK::tcSnakeChainDraw, "SnakeChainDraw"},
                               {CK::tcSnakeZipperDraw, "SnakeZipperDraw"},
                               {CK::tcArrayDraw, "ArrayDraw"},
                               {CK::tcChainDraw, "ChainDraw"},
                               {CK::tcZipperDraw, "ZipperDraw"},
                               {CK::tcEnderDraw, "Ender"},
                               {CK::tcArray, "Array"},
                               {CK::tcChain, "Chain"},
                               {CK::tcZipper, "Zipper"}});
    ToolsList* blockout = addSection(QStringLiteral("Blockout"), false);
    Sections.emplace_back(PaletteGroup::pgCreation, blockout);
    buildCreations(
        blockout,
        {{CK::tcFan, "Fan"}, {CK::tcHull, "Hull"}, {CK::tcSolidDraw, "SolidDraw"}, {CK::tcProfile, "Profile"}});
    buildAssets();
}

ToolsPanel::~ToolsPanel()
{
    // Covers an end that does not come through destroy(), such as the main window deleting its
    // child menu.
    if (thePanel == this)
        thePanel = nullptr;
    // Both lists hold plain pointers; the widgets themselves are deleted by their Qt parents.
    Buttons.clear();
    Sections.clear();
}

// The returned section belongs to the content widget, so callers must not delete it. The cast
// relies on ScrollWidget having a VFlowLayout.
ToolsList* ToolsPanel::addSection(const QString& title, bool withButtons)
{
    auto* section = new ToolsList(title, withButtons);
    static_cast<VFlowLayout*>(Content->layout())->addWidget(section);
    return section;
}

// Lists the button under a group that filter tests later. The group need not match the section:
// the "Curve" entry sits among the curves but counts as a creation.
void ToolsPanel::addEntry(ToolsList* section, PaletteGroup group, const QString& icon, const QString& tip,
                          const std::function<void()>& click)
{
    auto* button = new ToolsButton(QIcon(icon), QString());
    button->setToolTip(tip);
    Buttons.emplace_back(group, button);
    // The button is also the context object, so the connection ends with it.
    connect(button, &QAbstractButton::released, button, click);
    section->addWidget(button);
}

void ToolsPanel::buildCreations(ToolsList* section, const std::vector<std::pair<CreationKind, QString>>& kinds)
{
    // The kind is captured as kind = kind because a lambda cannot portably capture a structured
    // binding by name.
    for (const auto& [kind, icon] : kinds) {
        const QString tip = splitCamelCase(QString::fromStdString(creationKindName(static_cast<int>(kind))));
        addEntry(section, PaletteGroup::pgCreation, QStringLiteral(":/IconsCreate/") + icon + QStringLiteral(".png"),
                 tip, [kind = kind] {
                     Q_EMIT Communicate::instance().signalClosePopup();
                     // Current is read at the click, not when the button is built, so one palette
                     // serves whichever slot is current then. With none, the click only closes the
                     // pop-up.
                     if (ToolView::Current)
                         ToolView::Current->ReceiveToolCreation(static_cast<int>(kind));
                 });
    }
}

void ToolsPanel::buildAssets()
{
    Assets = addSection(QStringLiteral("Assets"), true);
    // The palette is the browser's container only for the wheel, not its parent.
    Browser = new AssetsWidget(577, 320, this);
    Assets->addWidget(Browser);
    // A static hook, which spares the browser any knowledge of slots. A file chosen while no slot
    // is current is ignored.
    AssetsWidget::LoadAsset = [](const std::string& path) {
        if (ToolView::Current)
            ToolView::Current->LoadAsset(path);
    };
    connect(Assets->refreshButton, &QAbstractButton::pressed, this, &ToolsPanel::refreshAssets);
    connect(Assets->clearButton, &QAbstractButton::pressed, this, &ToolsPanel::clearAssets);
    connect(Assets->addButton, &QAbstractButton::pressed, this, &ToolsPanel::addAssetFolder);
}

void ToolsPanel::buildMeshes()
{
    ToolsList* meshes = addSection(QStringLiteral("Meshes"), false);
    Sections.emplace_back(PaletteGroup::pgMesh, meshes);
    const mat34 id;
    // The capsule is built along its z axis; the quarter turn lays it along x.
    const mat34 capsuleFrame(Matrix3<double>(dvec3(0, 0, 1), dvec3(0, 1, 0), dvec3(-1, 0, 0)));
    // Holds functions, not meshes: a shape is made at the click, so each tool gets a mesh of its
    // own and building the palette creates none.
    const std::vector<std::pair<QString, std::function<Mesh*()>>> primitives = {
        {"Triangle", [] { return createPolygon(3, true); }},
        {"Quad", [] { return createQuad(); }},
        {"Pentagon", [] { return createPolygon(5, true); }},
        {"Hexagon", [] { return createPolygon(6, true); }},
        {"Heptagon", [] { return createPolygon(7, true); }},
        {"Octagon", [] { return createPolygon(8, true); }},
        {"Circle", [] { return createPolygon(24, false); }},
        {"Tetrahedron", [] { return createTetrahedron(); }},
        {"Cube", [] { return createCube(); }},
        {"Octahedron", [] { return createOctahedron(); }},
        {"Dodecahedron", [] { return createDodecahedron(); }},
        {"Icosahedron", [] { return createIcosahedron(); }},
        {"Sphere",
         [] {
             // SourceMesh::Delete makes the call free the icosahedron it starts from; nobody else
             // holds that pointer.
             return createIcosahedron()->subdividedSphere(3, SharpMarks::Clear, Subdivision::Smooth,
                                                          SourceMesh::Delete);
         }},
        {"Cylinder", [] { return createCylinder(24, true, false); }},
        {"Capsule", [] { return createCapsule(0.5f, 1.0f, 24, true); }},
    };
    for (const auto& [name, make] : primitives) {
        const mat34 frame = name == QLatin1String("Capsule") ? capsuleFrame : id;
        addEntry(meshes, PaletteGroup::pgMesh,
                 QStringLiteral(":/Primitives/Primitives/") + name + QStringLiteral(".png"), name,
                 [make = make, frame] {
                     Q_EMIT Communicate::instance().signalClosePopup();
                     sendPrimitive(make(), frame);
                 });
    }
    // These three are sent as creation kinds, not as finished meshes, yet they are listed under
    // pgMesh and so stay visible where creations are hidden.
    for (const auto& [kind, name] : std::vector<std::pair<CK, QString>>{
             {CK::tcTorus, "Torus"}, {CK::tcChainlink, "Chainlink"}, {CK::tcHelix, "Helix"}})
        addEntry(meshes, PaletteGroup::pgMesh,
                 QStringLiteral(":/Primitives/Primitives/") + name + QStringLiteral(".png"), name, [kind = kind] {
                     Q_EMIT Communicate::instance().signalClosePopup();
                     if (ToolView::Current)
                         ToolView::Current->ReceiveToolCreation(static_cast<int>(kind));
                 });
}

void ToolsPanel::buildCurves()
{
    ToolsList* curves = addSection(QStringLiteral("Curves"), false);
    Sections.emplace_back(PaletteGroup::pgCurve, curves);
    // Several names also occur among the meshes; the different icon folder and the separate list
    // keep the two apart.
    const std::vector<std::pair<QString, std::function<Curve*()>>> primitives = {
        {"Segment", [] { return createSegmentCurve(); }},
        {"Triangle", [] { return createPolygonCurve(3, true); }},
        {"Quad", [] { return createRectangleCurve(1.0f, 1.0f); }},
        {"Pentagon", [] { return createPolygonCurve(5, true); }},
        {"Hexagon", [] { return createPolygonCurve(6, true); }},
        {"Heptagon", [] { return createPolygonCurve(7, true); }},
        {"Octagon", [] { return createPolygonCurve(8, true); }},
        {"Circle", [] { return createPolygonCurve(24, false); }},
        {"Chainlink", [] { return createChainlinkCurve(24, false); }},
        {"Helix", [] { return createHelixCurve(32, 2); }},
    };
    for (const auto& [name, make] : primitives)
        addEntry(curves, PaletteGroup::pgCurve,
                 QStringLiteral(":/Primitives/Curves/Curve") + name + QStringLiteral(".png"), name, [make = make] {
                     Q_EMIT Communicate::instance().signalClosePopup();
                     sendPrimitive(make(), mat34());
                 });
    // Filed under pgCreation because it starts a creation instead of delivering a finished curve.
    // Both popupItems and popupCurves therefore hide it.
    addEntry(curves, PaletteGroup::pgCreation, QStringLiteral(":/Primitives/Curves/Curve.png"), QStringLiteral("Curve"),
             [] {
                 Q_EMIT Communicate::instance().signalClosePopup();
                 if (ToolView::Current)
                     ToolView::Current->ReceiveToolCreation(static_cast<int>(CK::tcCurve));
             });
}

// Takes ownership of the element: the handle is its first share and the tool keeps another.
void ToolsPanel::sendPrimitive(Element* element, const mat34& frame)
{
    Shared<Element> handle(element);
    auto* tool = new Tool(handle, frame, mat34(), Material());
    if (ToolView::Current) {
        // Clone is false, so the slot receives this tool itself and not a copy.
        ToolView::Current->ReceiveSimpleTool(false, tool, mat34());
        return;
    }
    // No slot is there to take the tool. A new tool has no holder yet, so it is held once and
    // released to free it.
    holdTool(tool);
    releaseTool(tool);
}

// --- pop-ups ---

void ToolsPanel::filter(bool (*entryShown)(Tool*), bool (*groupShown)(PaletteGroup))
{
    // Saved tools are judged by the tool they hold, the other entries by their group. Buttons are
    // hidden, whereas whole sections are only disabled and keep their place.
    for (int i = 0; i < Tools->count(); ++i)
        if (auto* entry = qobject_cast<ToolView*>(Tools->widgetAt(i)))
            entry->setVisible(entryShown(entry->SlotTool));
    for (const auto& [group, button] : Buttons)
        button->setVisible(groupShown(group));
    for (const auto& [group, section] : Sections)
        section->setEnabled(groupShown(group));
}

void ToolsPanel::showAt(QPoint p)
{
    Popup->popup(p);
}

void ToolsPanel::popupTools(QPoint p)
{
    filter([](Tool*) { return true; }, [](PaletteGroup) { return true; });
    showAt(p);
}

// Hides the creation entries and keeps saved tools of any sort. Torus, Chainlink and Helix remain,
// as they are filed under pgMesh.
void ToolsPanel::popupItems(QPoint p)
{
    filter([](Tool*) { return true; }, [](PaletteGroup g) { return g != PaletteGroup::pgCreation; });
    showAt(p);
}

// Shows only what ReceiveSimpleTool accepts in an Axis or Section slot. An entry may hold no tool,
// hence the null test before the curve test.
void ToolsPanel::popupCurves(QPoint p)
{
    filter([](Tool* t) { return t && t->isSimpleCurve(); }, [](PaletteGroup g) { return g == PaletteGroup::pgCurve; });
    showAt(p);
}

// Also reached when the menu is already closed; close() then does nothing, but signalHide is still
// emitted.
void ToolsPanel::slotHide()
{
    Popup->close();
    Q_EMIT signalHide();
}

// Goes through the history, so saving a tool can be undone. Without Clone the entry takes over the
// given tool, as the file load does; registerTool asks for a clone, since its slot keeps the
// original.
void ToolsPanel::registerToolTransform(bool Clone, Tool* t, mat34 m, bool CloneElement)
{
    History::instance().push(new CommandRegisterUITool(Clone, t, m, CloneElement));
}

// --- custom tools ---

void ToolsPanel::refreshCustomTools()
{
    // All also contains the tool box slots, hence the test of the kind.
    for (ToolView* view : ToolView::All)
        if (view->Kind == ToolSlotKind::skCustom)
            view->markChanged();
}

void ToolsPanel::clearCustomTools()
{
    // Collected first, because deleting an entry can shorten the list being counted. With three
    // entries, removing index 0 moves the second one there, and the loop would step over it.
    std::vector<ToolView*> entries;
    for (int i = 0; i < Tools->count(); ++i)
        if (auto* entry = qobject_cast<ToolView*>(Tools->widgetAt(i)))
            entries.push_back(entry);
    // Returns before beginGroup, so clearing an empty section leaves no empty undo step.
    if (entries.empty())
        return;
    History& history = History::instance();
    history.beginGroup(ctClearCustomTools, "Clear Custom Tools", false);
    for (ToolView* entry : entries)
        entry->Delete();
    history.endGroup();
}

void ToolsPanel::addCustomTools()
{
    FileRequest request;
    request.kind = FileDialogKind::OpenMany;
    request.parent = kitMainWindow;
    request.caption = QStringLiteral("Open");
    request.folder = QString::fromStdString(ObjectsFolder);
    request.filter = QStringLiteral(
        "All (*.tmvo *.obj *.png *.jpg *.gif);;Objects (*.tmvo);;Meshes (*.obj);;Sprites (*.png *.jpg *.gif)");
    const QStringList files = chooseFiles(request);
    // Blocked before the job starts. An empty choice loads nothing, and the job then lifts the
    // block itself.
    Q_EMIT Communicate::instance().BlockAllActions(true, std::string("Loading"));
    QtConcurrent::run([files] {
        Communicate& hub = Communicate::instance();
        if (std::deque<Tool*>* tools = loadCustomTools(files)) {
            // The list goes with the signal, and takeLoadedTools deletes it. The number tells the
            // receiver what the pointer is: 3 for this list, 1 for a slot in LoadAsset.
            Q_EMIT hub.DoneThread(tools, 3);
            return;
        }
        Q_EMIT hub.BlockAllActions(false, std::string());
    });
}

// Runs on the worker thread. Returns a list the caller owns, or null if no path gave a tool; one
// file can add several tools.
std::deque<Tool*>* ToolsPanel::loadCustomTools(const QStringList& paths)
{
    auto* tools = new std::deque<Tool*>;
    for (const QString& path : paths) {
        // A scene of the job's own: an object file adds its objects there,
        // and the open scene is never touched off the GUI thread.
        Scene own;
        own.clear(false);
        // A file that yields a single tool returns it directly. Otherwise its objects lie under
        // the root of the local scene and are collected below.
        if (Tool* tool = own.import(path.toStdString())) {
            tools->push_back(tool);
            continue;
        }
        // Each pass takes the first child, so the loop ends with an empty root. The objects have
        // to be out before the local scene ends with this iteration, and Parent must not keep
        // pointing at its root.
        while (!own.RootTool->Children.empty()) {
            Tool* top = own.RootTool->takeChild(0);
            top->Parent = nullptr;
            std::vector<Tool*> subtree;
            top->collectTools(subtree);
            // The whole subtree loses the flag, not just its top, since none of these tools is in
            // a scene any more. The cast is needed because ~ and & widen the flags to int.
            for (Tool* t : subtree)
                t->Flags = uint16_t(t->Flags & ~Tool::InScene);
            tools->push_back(top);
        }
    }
    if (tools->empty()) {
        delete tools;
        return nullptr;
    }
    return tools;
}

void ToolsPanel::takeLoadedTools(std::deque<Tool*>* tools)
{
    History& history = History::instance();
    // All tools of one load are registered as a single undo step.
    history.beginGroup(ctLoadTools, "Load tools", false);
    for (Tool* tool : *tools)
        registerToolTransform(false, tool, mat34(), false);
    history.endGroup();
    // click() also emits pressed, the signal refreshCustomTools is connected to, so the entries
    // redraw.
    Tools->refreshButton->click();
    // Deletes the list only; the tools in it were handed over without cloning.
    delete tools;
    if (ToolBox::paletteOpener)
        ToolBox::paletteOpener->setChecked(true);
}

// --- assets ---

void ToolsPanel::refreshAssets()
{
    AssetManager::instance().refresh();
    Assets->update();
    Browser->update();
}

void ToolsPanel::clearAssets()
{
    AssetManager::instance().clear();
    Assets->update();
    Browser->update();
}

void ToolsPanel::addAssetFolder()
{
    FileRequest request;
    request.kind = FileDialogKind::Folder;
    const QString folder = chooseFile(request);
    // An empty name means that no folder was chosen. The absolute path keeps the stored folder
    // independent of the working directory.
    if (!folder.isEmpty()) {
        AssetManager::instance().addFolder(QFileInfo(folder).absoluteFilePath(), true);
        Browser->update();
    }
    // The dialog closed the palette: the box that had opened it opens it again.
    if (ToolBox::paletteOpener)
        ToolBox::paletteOpener->setChecked(true);
}

} // namespace tam
