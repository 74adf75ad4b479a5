/*
 * Runs the box around one tool slot: its buttons act on the slot's ToolView, and files are loaded
 * into the slot. The checkable buttons of all boxes form one radio group through static pointers;
 * radio() receives their toggles, makes this slot current and starts the palette, the picking or
 * the material editor. Check states changed from code go through setCheckedQuietly(), so they do
 * not enter radio() again. An object file is read by loadTool() on a worker thread and returns to
 * the GUI thread through DoneLoading and SetLoadedTool(), with the program's actions blocked
 * meanwhile. A brush image is loaded directly on the GUI thread.
 */
#include "Widgets/Tools/ToolBox.h"

#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "OpenGL/TextureManager.h"
#include "Scene/Communicate.h"
#include "Scene/Scene.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Widgets/FileChooser.h"
#include "Widgets/MaterialBox.h"
#include "Widgets/Popups.h"
#include "Widgets/Tools/ToolSlotCommands.h"
#include "Widgets/Tools/ToolView.h"
#include "Widgets/Tools/ToolsPanel.h"
#include "io/Settings.h"
#include "platform/KeyboardState.h"
#include "util/Log.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using tam::ToolSlotKind;

// radio() sets the first two together, to the button just checked. checkedButton is what the next
// checked button switches off, and lastToggled is what a closing popup switches off.
QAbstractButton* ToolBox::checkedButton = nullptr;
QAbstractButton* ToolBox::lastToggled = nullptr;
QAbstractButton* ToolBox::paletteOpener = nullptr;

namespace {

bool ctrlHeld()
{
    // Either source is enough: the program's own key state or the modifiers Qt last saw.
    return tam::keyboardState.isDown(tam::KeyboardState::Control) ||
           (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void setCheckedQuietly(QAbstractButton* button, bool checked)
{
    if (!button)
        return;
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// The picture the stamp brushes press: a flat image. The cache keeps a GIF
// as its animation and an HDR file as an environment, neither of which the
// brushes can read, so a GIF gives its first frame as a texture of the
// brush's own and an HDR file is refused.
tam::Shared<tam::Texture> alphaImage(const std::string& path)
{
    const std::string extension = tam::fileExtension(path);
    if (extension == ".GIF") {
        auto* first = new tam::Texture2D(path, true, GL_CLAMP_TO_EDGE, GL_LINEAR);
        // The raw pointer has no owner yet, so a failed load is deleted here. The empty result
        // makes loadAlpha() clear the brush image.
        if (first->LoadError) {
            delete first;
            return tam::Shared<tam::Texture>();
        }
        return tam::Shared<tam::Texture>(first);
    }
    tam::Shared<tam::Texture> texture;
    // An HDR file is refused without being loaded into the cache.
    if (extension != ".HDR")
        texture = tam::TextureManager::instance().load(path, GL_CLAMP_TO_EDGE, GL_LINEAR);
    // A null texture skips the target test and is returned as it is, without this warning.
    if (extension == ".HDR" || (texture && texture->target() != GL_TEXTURE_2D)) {
        tam::logLine(QStringLiteral("The brush alpha cannot use %1: it takes PNG, JPG and GIF images.")
                         .arg(QFileInfo(QString::fromStdString(path)).fileName()),
                     tam::LogLevel::Warning);
        return tam::Shared<tam::Texture>();
    }
    return texture;
}

} // namespace

ToolBox::ToolBox(ToolSlotKind kind, const QString& title) : CollapsibleWidget(title, nullptr, false)
{
    // The order of these steps is fixed: buildButtons() reads the view's Kind, and layOut() and
    // connectButtons() need the buttons as well as the column set on content below.
    toolView = new tam::ToolView(true, kind);
    buildButtons();
    if (kind != ToolSlotKind::skCustom)
        toolView->Owner = this;
    // The slot starts empty, so there is no material to edit and nothing to register until
    // onChange() sees a tool. An alpha slot has neither button.
    if (buttonMaterial)
        buttonMaterial->setEnabled(false);
    if (buttonRegister)
        buttonRegister->setEnabled(false);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 1);
    content->setStyleSheet(QStringLiteral(
        "QWidget { border-bottom: 1px solid #555; }QComboBox { border: 0; }QLabel { border: none; }QToolButton { "
        "border-bottom: 1px solid #333; }QToolButton:hover {border-bottom-width: 1px;border-bottom-color: "
        "#efba00;border-bottom-style: solid;}"));
    toolView->setFixedSize(128, 128);
    layOut();
    connectButtons();
}

// The buttons are still alive here, because QWidget deletes its children only after this body has
// run, so isAncestorOf() can still recognise them.
ToolBox::~ToolBox()
{
    // The radio group is shared by every box: it must not point into this one.
    for (QAbstractButton** shared : {&checkedButton, &lastToggled, &paletteOpener})
        if (*shared && isAncestorOf(*shared))
            *shared = nullptr;
}

QToolButton* ToolBox::makeButton(const QString& icon, const QString& tip, bool checkable)
{
    // Made without a parent; the button gets one when layOut() adds its row to the layout of
    // content.
    auto* made = new QToolButton;
    made->setIcon(QIcon(QStringLiteral(":/Icons/") + icon + QStringLiteral(".png")));
    made->setIconSize(QSize(17, 17));
    made->setToolButtonStyle(Qt::ToolButtonIconOnly);
    made->setFixedSize(24, 24);
    made->setToolTip(tip);
    made->setCheckable(checkable);
    return made;
}

void ToolBox::buildButtons()
{
    buttonLoad = makeButton(QStringLiteral("ico_ToolLoad"), QStringLiteral("Load"), true);
    // An alpha slot has only the Load button. The pointers of the others stay null, which is why
    // later code tests them before use.
    if (toolView->Kind == ToolSlotKind::skAlpha)
        return;
    buttonSelect = makeButton(QStringLiteral("ico_ToolSelect"), QStringLiteral("Select"), true);
    buttonPick = makeButton(QStringLiteral("ico_ToolPick"), QStringLiteral("Pick"), true);
    buttonMaterial = makeButton(QStringLiteral("pbr"), QStringLiteral("Material"), true);
    buttonReset =
        makeButton(QStringLiteral("ico_ToolResetCamera"), QStringLiteral("Reset Transform (Ctrl - Center)"), false);
    buttonRegister = makeButton(QStringLiteral("ico_ToolRegister"), QStringLiteral("Register"), false);
    buttonMirrorX = makeButton(QStringLiteral("MirrorSmall"), QStringLiteral("Mirror X"), false);
    buttonRotateX = makeButton(QStringLiteral("RotateX"), QStringLiteral("Rotate X"), false);
    buttonRotateY = makeButton(QStringLiteral("RotateY"), QStringLiteral("Rotate Y"), false);
    buttonRotateZ = makeButton(QStringLiteral("RotateZ"), QStringLiteral("Rotate Z"), false);
}

void ToolBox::layOut()
{
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    for (QToolButton* b : {buttonSelect, buttonLoad, buttonPick, buttonMaterial, buttonRegister})
        if (b)
            left->addWidget(b);
    left->addStretch();
    row->addLayout(left);
    row->addWidget(toolView);
    if (toolView->Kind != ToolSlotKind::skAlpha) {
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        for (QToolButton* b : {buttonReset, buttonRotateX, buttonRotateY, buttonRotateZ, buttonMirrorX})
            right->addWidget(b);
        right->addStretch();
        row->addLayout(right);
    }
    row->addStretch();
    // The cast relies on the constructor having given content a QVBoxLayout before calling
    // layOut().
    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
}

void ToolBox::connectButtons()
{
    // Slots run in the order they were connected, so radio() has made this slot current and
    // switched off the other button before the file dialog opens. Pick relies on the same order:
    // the unpick connection exists before pick is emitted.
    connect(buttonLoad, &QAbstractButton::toggled, this, &ToolBox::radio);
    connect(buttonLoad, &QAbstractButton::toggled, this, &ToolBox::onLoadClicked);
    // buildButtons() makes all the remaining buttons or none, so one test stands for them all.
    if (buttonSelect) {
        connect(buttonSelect, &QAbstractButton::toggled, this, &ToolBox::radio);
        connect(buttonPick, &QAbstractButton::toggled, this, &ToolBox::radio);
        connect(buttonPick, &QAbstractButton::toggled, this, &ToolBox::onPickClicked);
        connect(buttonMaterial, &QAbstractButton::toggled, this, &ToolBox::radio);
        connect(buttonReset, &QAbstractButton::pressed, this, &ToolBox::onResetCamera);
        connect(buttonRegister, &QAbstractButton::pressed, toolView, [this] { toolView->registerTool(false); });
        connect(buttonMirrorX, &QAbstractButton::pressed, this, &ToolBox::onMirrorX);
        connect(buttonRotateX, &QAbstractButton::pressed, this, &ToolBox::onRotateX);
        connect(buttonRotateY, &QAbstractButton::pressed, this, &ToolBox::onRotateY);
        connect(buttonRotateZ, &QAbstractButton::pressed, this, &ToolBox::onRotateZ);
    }
    connect(toolView, &tam::ToolView::hasChanged, this, qOverload<int>(&ToolBox::onChange));
}

// --- the radio group ---

QPoint ToolBox::popupPosition(QAbstractButton* sender, int width) const
{
    // The popup goes to the left of the button with a gap of 2 pixels: a button at x = 500 and a
    // popup 300 wide give x = 198. The position of a button without a parent is already global.
    const QPoint global = sender->parentWidget() ? sender->parentWidget()->mapToGlobal(sender->pos()) : sender->pos();
    return QPoint(global.x() - (width + 2), global.y());
}

void ToolBox::radio(bool checked)
{
    auto* sender = qobject_cast<QAbstractButton*>(QObject::sender());
    tam::ToolView::setCurrent(toolView);
    Communicate& hub = Communicate::instance();
    // Cut on every toggle, unchecking included, so an earlier pick or material editor no longer
    // reaches a slot. The null receiver in the second call matches all receivers, those of other
    // boxes too.
    disconnect(&hub, &Communicate::unpick, this, nullptr);
    disconnect(&hub, &Communicate::sendMaterial, nullptr, nullptr);
    if (!checked || !sender)
        return;
    lastToggled = sender;
    // Done quietly: otherwise the other button's toggled signal would run its own box's radio()
    // and make that box's slot current instead of this one.
    if (checkedButton && checkedButton != sender)
        setCheckedQuietly(checkedButton, false);
    setCheckedQuietly(sender, true);
    checkedButton = sender;
    if (sender == buttonSelect) {
        openPalette(sender);
    } else if (sender == buttonPick) {
        connect(&hub, &Communicate::unpick, this, &ToolBox::onUnpick);
    } else if (sender == buttonMaterial) {
        if (toolView->SlotTool)
            openMaterialEditor(sender);
    }
}

void ToolBox::openMaterialEditor(QAbstractButton* sender)
{
    auto* editor = new tam::MaterialBox(toolView->SlotTool->Material, 0xFFFF, false);
    showPopupWidget(editor, popupPosition(sender, editor->width()), true);
    // Kept in a local because both hide handlers below must hang on this very popup, while
    // currentPopup is shared.
    QMenu* popup = currentPopup;
    connect(&Communicate::instance(), &Communicate::sendMaterial, toolView, &tam::ToolView::receiveMaterial);
    connect(popup, &QMenu::aboutToHide, this, &ToolBox::selectedSenderUncheck);
    // One entry for everything edited while the editor is open, recorded
    // before the first edit.
    tam::History& history = tam::History::instance();
    auto* snapshot = new tam::CommandSetActiveToolMaterial(toolView);
    history.push(snapshot);
    // Only the snapshot pushed here may be taken back, and only as the newest
    // entry: a switched-off history deleted it, an open group holds it.
    const bool own = history.Enabled && history.last() == snapshot;
    connect(popup, &QMenu::aboutToHide, this, [this, snapshot, own] {
        tam::History& h = tam::History::instance();
        // If the material ends as it began, the entry is taken back, so undo gains no step that
        // changes nothing. The order of the tests matters: snapshot is read only after last() has
        // shown that the history still holds it.
        if (own && h.last() == snapshot && toolView->SlotTool &&
            toolView->SlotTool->Material == snapshot->SavedMaterial)
            h.popLast();
    });
}

void ToolBox::openPalette(QAbstractButton* sender)
{
    tam::ToolsPanel* panel = tam::ToolsPanel::instance();
    paletteOpener = sender;
    const QPoint p = popupPosition(sender, panel->width());
    // The panel and its popup are shared and outlive one opening, so a box connects only once.
    // Several boxes may answer the same hide; they all uncheck the shared lastToggled, so
    // repeating it does no harm.
    if (!PaletteHideConnected) {
        connect(panel->Popup, &QMenu::aboutToHide, this, &ToolBox::selectedSenderUncheck);
        PaletteHideConnected = true;
    }
    switch (toolView->Kind) {
    case ToolSlotKind::skItem:
        panel->popupItems(p);
        break;
    case ToolSlotKind::skAxis:
    case ToolSlotKind::skSection:
        panel->popupCurves(p);
        break;
    default:
        panel->popupTools(p);
        break;
    }
}

void ToolBox::onPickClicked(bool v)
{
    tam::ToolView::setCurrent(toolView);
    Q_EMIT Communicate::instance().pick(v);
}

void ToolBox::onUnpick()
{
    // Quietly, so that the hub's unpick does not come back to it as pick(false).
    setCheckedQuietly(buttonPick, false);
}

void ToolBox::selectedSenderUncheck()
{
    setCheckedQuietly(lastToggled, false);
}

// --- the view buttons ---

void ToolBox::onMirrorX()
{
    // Ctrl flips the y axis instead of the x axis. Both matrices have determinant -1, so they are
    // mirrors and not turns.
    toolView->rotateBy(ctrlHeld() ? tam::Matrix3<double>({1, 0, 0}, {0, -1, 0}, {0, 0, 1})
                                  : tam::Matrix3<double>({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
}

void ToolBox::onRotateX()
{
    // A quarter turn about the axis. The Ctrl matrix is the transpose of the plain one, which for
    // a rotation is its inverse, so a click and a Ctrl click cancel out. The same holds for Y and
    // Z below.
    toolView->rotateBy(ctrlHeld() ? tam::Matrix3<double>({1, 0, 0}, {0, 0, -1}, {0, 1, 0})
                                  : tam::Matrix3<double>({1, 0, 0}, {0, 0, 1}, {0, -1, 0}));
}

void ToolBox::onRotateY()
{
    toolView->rotateBy(ctrlHeld() ? tam::Matrix3<double>({0, 0, 1}, {0, 1, 0}, {-1, 0, 0})
                                  : tam::Matrix3<double>({0, 0, -1}, {0, 1, 0}, {1, 0, 0}));
}

void ToolBox::onRotateZ()
{
    toolView->rotateBy(ctrlHeld() ? tam::Matrix3<double>({0, 1, 0}, {-1, 0, 0}, {0, 0, 1})
                                  : tam::Matrix3<double>({0, -1, 0}, {1, 0, 0}, {0, 0, 1}));
}

void ToolBox::onResetCamera()
{
    toolView->resetTransform();
}

void ToolBox::onChange(int)
{
    if (buttonMaterial)
        buttonMaterial->setEnabled(toolView->SlotTool != nullptr);
    // A template still to be drawn cannot be registered, even when the slot holds a tool.
    if (buttonRegister)
        buttonRegister->setEnabled(toolView->SlotTool && !toolView->isDrawTemplate());
}

void ToolBox::setStateEnabled(bool value, bool All)
{
    // The search goes through all levels below the box, so tool buttons nested in child widgets
    // are switched too. Unless All is set, the material button keeps the state onChange() gave it.
    for (QToolButton* each : findChildren<QToolButton*>())
        if (All || each != buttonMaterial)
            each->setEnabled(value);
}

void ToolBox::enableAll(bool value)
{
    for (QWidget* widget : findChildren<QWidget*>())
        widget->setEnabled(value);
}

// --- loading ---

void ToolBox::onLoadClicked(bool)
{
    const bool alpha = toolView->Kind == ToolSlotKind::skAlpha;
    // A reference, so the assignment after the dialog changes the global folder itself, which
    // saveSettings() is then called to store.
    std::string& folder = alpha ? tam::AlphasFolder : tam::ObjectsFolder;
    const QString filter = alpha ? QStringLiteral("All (*.png *.jpg)")
                                 : QStringLiteral("All (*.tmvo *.obj *.png *.jpg *.gif);;Objects (*.tmvo);;Meshes "
                                                  "(*.obj);;Sprites (*.png *.jpg *.gif)");
    tam::FileRequest request;
    request.kind = tam::FileDialogKind::Open;
    request.parent = kitMainWindow;
    request.caption = QStringLiteral("Open");
    request.folder = QString::fromStdString(folder);
    request.filter = filter;
    const QString file = tam::chooseFile(request);
    if (!file.isEmpty()) {
        folder = QFileInfo(file).path().toStdString();
        tam::saveSettings();
        if (alpha) {
            loadAlpha(file);
        } else {
            // Each way out of the load must end with the matching BlockAllActions(false): the
            // worker sends it when there is no tool or no box left, and SetLoadedTool() otherwise.
            Q_EMIT Communicate::instance().BlockAllActions(true, std::string("Loading"));
            // Connected once, since a second connection would deliver the same tool twice. It is
            // queued because the signal is emitted on the worker thread and SetLoadedTool() must
            // run on the box's own.
            if (!LoadConnected) {
                connect(this, &ToolBox::DoneLoading, this, &ToolBox::SetLoadedTool, Qt::QueuedConnection);
                LoadConnected = true;
            }
            QPointer<ToolBox> self(this);
            const std::string path = file.toStdString();
            QtConcurrent::run([self, path] {
                tam::Tool* tool = loadTool(path);
                // With the box gone nobody would take the tool, so the worker, still its owner,
                // deletes it.
                if (!self) {
                    delete tool;
                    Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
                    return;
                }
                if (tool)
                    Q_EMIT self->DoneLoading(tool);
                else
                    Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
                // Queued to the same object after DoneLoading, so the slot becomes current only
                // once SetLoadedTool() has run.
                QMetaObject::invokeMethod(self.data(), [self] {
                    if (self)
                        tam::ToolView::setCurrent(self->toolView);
                });
            });
        }
    }
    // Reached after a cancelled dialog as well. If the button stayed checked, the next click would
    // be an uncheck, which radio() leaves early.
    setCheckedQuietly(buttonLoad, false);
}

void ToolBox::loadAlpha(const QString& file)
{
    // The new image is made, and one the cache does not hold goes with the
    // brush's share, in the view's context: between frames another one may
    // be current.
    const tam::MainContextScope context;
    // Locals die in reverse order, so this share is let go while the context scope above still
    // stands.
    tam::Shared<tam::Texture> texture = alphaImage(file.toStdString());
    // Assigned even when empty: a refused or unreadable file leaves the brush without an image.
    tam::Rendering::instance().Alpha = texture;
    if (texture)
        texture->KeepData = true;
    toolView->markChanged();
}

tam::Tool* ToolBox::loadTool(const std::string& file)
{
    // A scene of the job's own: the open scene is never touched off the GUI
    // thread. An object file's objects come back as one group.
    tam::Scene own;
    own.clear(false);
    // A null result does not yet mean failure: the objects may have been put under the root
    // instead, and only an empty root ends with nothing. The caller owns whatever is returned.
    if (tam::Tool* tool = own.import(file))
        return tool;
    std::deque<tam::Tool*>& tops = own.RootTool->Children;
    if (tops.empty())
        return nullptr;
    tam::Tool* result = nullptr;
    // Three top objects become the children of one new tool; a single one needs no group and is
    // returned as it is from the first round of the loop.
    if (tops.size() > 1)
        result = new tam::Tool(tam::Shared<tam::Element>(), tam::mat34(), tam::mat34(), tam::Material());
    // tops refers to the root's live list, so the loop ends because takeChild() shortens it.
    // Taking the tools out also keeps them from going with the local scene.
    while (!tops.empty()) {
        tam::Tool* top = own.RootTool->takeChild(0);
        top->Parent = nullptr;
        std::vector<tam::Tool*> subtree;
        top->collectTools(subtree);
        // The whole subtree loses the mark, since these tools leave the scene they were read into.
        for (tam::Tool* t : subtree)
            t->Flags = uint16_t(t->Flags & ~tam::Tool::InScene);
        if (!result)
            return top;
        result->addChild(top);
    }
    return result;
}

void ToolBox::SetLoadedTool(tam::Tool* t)
{
    tam::History& history = tam::History::instance();
    // The group makes the new slot content and its registered transform a single undo step.
    history.beginGroup(tam::ctLoadTools, "Load tool", false);
    toolView->ReceiveSimpleTool(false, t, tam::mat34());
    // The slot shows whether it accepted the tool: only then does it hold t itself.
    if (toolView->SlotTool == t) {
        tam::ToolsPanel::instance()->registerToolTransform(true, t, tam::mat34(), false);
    } else {
        // Refused (not a simple curve for a curve slot): nothing of it stays.
        tam::holdTool(t);
        tam::releaseTool(t);
    }
    history.endGroup();
    // Sent for an accepted and a refused tool alike; it ends the block that onLoadClicked() began.
    Q_EMIT Communicate::instance().BlockAllActions(false, std::string());
}
