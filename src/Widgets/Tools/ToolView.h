#pragma once
// The widget of one tool slot: a small live preview of the slot's tool with
// a "Remove" button over it. Turning, zooming and panning the preview is the
// transform with which the viewport uses the tool. Every change of a slot
// goes through the commands of ToolSlotCommands.h and is passed on to the
// slot's record (Viewport/ToolSlot.h) and, when the main tool is built from
// the other slots, to the main tool. The same class is the entry of a saved
// tool in the palette's "Tools" section (kind skCustom, not in a tool box).
// GUI thread only, except the worker half of the asset load.
#include "Scene/Material.h"
#include "Viewport/Camera.h"
#include "Viewport/ToolSlot.h"
#include "input/CreationKind.h"
#include "math/Transform.h"

#include <QPoint>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <unordered_set>

class QToolButton;
class ToolBox;

namespace tam {

class GLToolWidget;
class Tool;

class ToolView : public QWidget, public ToolSlot {
    Q_OBJECT
public:
    ToolView(bool inToolBox, ToolSlotKind kind);
    ~ToolView() override;

    // --- registry ---
    // The view of a kind (a null entry is made for a kind never built).
    static ToolView*& forKind(ToolSlotKind kind);
    static void setCurrent(ToolView* view);
    // The slot the palette, the assets and the view's picks fill. Written
    // through setCurrent only: the view reads it as currentToolSlot, which
    // a plain write would leave on the slot before.
    static ToolView* Current;
    static std::unordered_map<int, ToolView*> Slots;
    static std::unordered_set<ToolView*> All;

    GLToolWidget* Preview = nullptr;
    ToolBox* Owner = nullptr;
    bool InToolBox;
    bool Changed = false;
    bool DragRecorded = false;
    ToolSlotKind Kind;
    QPoint LastMouse;
    Tool* SlotTool = nullptr;
    Camera View;
    QToolButton* RemoveButton = nullptr;
    bool NeedsRender = true;
    std::string AssetPath;
    // An asset was taken and waits for the end of its load job.
    bool AssetPending = false;

    bool isDrawTemplate() const;
    // The transform written into the slot's record: the camera's axes, and
    // its pan divided by the widget's width and height.
    mat34 slotTransform() const;
    void markChanged() override;
    void resetTransform() override;
    void rotateBy(const Matrix3<double>& m);
    void applyToMainTool();
    void publishTransform();
    // Gives up the held tool without a command, as the window goes.
    void releaseHeldTool();
    // The GUI-thread end of an asset load: the asset also becomes a custom
    // tool, and the open "Set Tool" group closes as one step with it.
    void finishAssetLoad();

    // ToolSlot: the viewport's road into the slots.
    void receiveSimpleTool(bool clone, Tool* t, const mat34& m) override { ReceiveSimpleTool(clone, t, m); }
    void setCurrent() override { setCurrent(this); }
    ToolSlotKind slotKind() const override { return Kind; }

    // The thumbnail beside an asset: its folder, its base name, "_thumb.jpg".
    static QString thumbnailPath(const QString& asset);

public Q_SLOTS:
    void ReceiveSimpleTool(bool Clone, tam::Tool* t, tam::mat34 m);
    void ReceiveToolTransform(bool Clone, tam::Tool* t, tam::mat34 m);
    void ReceiveToolCreation(int toolCreation);
    void receiveMaterial(tam::Material mat, int mask);
    void LoadAsset(const std::string& file);
    void registerTool(bool Force);
    void registerTool() { registerTool(false); }
    void Delete();
    void SaveThumb();

Q_SIGNALS:
    void hasChanged(int change);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The asset-load job's hand-over on the GUI thread.
    Q_INVOKABLE void takeLoadedAsset(void* tool, const QString& file);
    void pickInto();
    // The recipe steps of ReceiveToolCreation (ToolCreation.cpp).
    void buildCreation(CreationKind kind);
};

} // namespace tam
