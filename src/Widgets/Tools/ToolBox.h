#pragma once
// The panel around one tool slot: a collapsible section with the slot's
// preview between two columns of buttons. Select opens the palette, Pick
// takes an object from the viewport, Load reads a file, Material edits the
// tool's material; Reset, Mirror X and Rotate X/Y/Z turn the slot's view;
// Register saves the tool to the palette. Select, Pick, Load and Material
// of all boxes are one radio group. GUI thread only, except the load job.
#include "Widgets/Collapsible.h"
#include "Viewport/ToolSlot.h"

#include <string>

class QAbstractButton;
class QToolButton;

namespace tam {
class Tool;
class ToolView;
} // namespace tam

class ToolBox : public CollapsibleWidget {
    Q_OBJECT
public:
    ToolBox(tam::ToolSlotKind kind, const QString& title);
    ~ToolBox() override;

    tam::ToolView* toolView = nullptr;
    QToolButton* buttonSelect = nullptr;
    QToolButton* buttonLoad = nullptr;
    QToolButton* buttonPick = nullptr;
    QToolButton* buttonReset = nullptr;
    QToolButton* buttonRegister = nullptr;
    QToolButton* buttonRotateX = nullptr;
    QToolButton* buttonRotateY = nullptr;
    QToolButton* buttonRotateZ = nullptr;
    QToolButton* buttonMirrorX = nullptr;
    QToolButton* buttonMaterial = nullptr;

    static QAbstractButton* checkedButton;
    static QAbstractButton* lastToggled;
    static QAbstractButton* paletteOpener;

    // The load job's body: the file imported into a scene of its own.
    static tam::Tool* loadTool(const std::string& file);

Q_SIGNALS:
    void DoneLoading(tam::Tool* t);

public Q_SLOTS:
    void radio(bool checked);
    void onLoadClicked(bool);
    void onPickClicked(bool v);
    void onUnpick();
    void selectedSenderUncheck();
    void onMirrorX();
    void onRotateX();
    void onRotateY();
    void onRotateZ();
    void onResetCamera();
    void onChange(int change);
    void onChange() { onChange(0); }
    void setStateEnabled(bool value, bool All);
    void setStateEnabled(bool value) { setStateEnabled(value, true); }
    void enableAll(bool value);
    void SetLoadedTool(tam::Tool* t);

private:
    QToolButton* makeButton(const QString& icon, const QString& tip, bool checkable);
    void buildButtons();
    void layOut();
    void connectButtons();
    void openPalette(QAbstractButton* sender);
    // The material editor of the slot's tool as a pop-up; closed without a
    // change it leaves no history entry.
    void openMaterialEditor(QAbstractButton* sender);
    QPoint popupPosition(QAbstractButton* sender, int width) const;
    void loadAlpha(const QString& file);
    bool LoadConnected = false;
    bool PaletteHideConnected = false;
};
