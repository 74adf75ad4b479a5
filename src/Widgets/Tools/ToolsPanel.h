#pragma once
// The tool palette: the one pop-up panel from which a tool slot is filled
// with a primitive, a creation kind, a saved custom tool or an asset. Six
// sections of 36 x 36 icon buttons in a scroll area; the panel is the only
// item of a pop-up menu that a tool box opens beside its Select button,
// filtered for the kind of slot being filled. An entry acts on
// ToolView::Current. GUI thread only, except the custom-tool loader's job.
#include "Widgets/Collapsible.h"
#include "Widgets/ToolButton.h"
#include "input/CreationKind.h"
#include "math/Transform.h"

#include <QScrollArea>
#include <QStringList>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

class FlowLayout;
class QMenu;
class ScrollWidget;

namespace tam {

class AssetsWidget;
class Element;
class Tool;

// Which pop-up shows an entry or enables a section.
enum class PaletteGroup : int { pgCreation = 0, pgMesh = 1, pgCurve = 2 };

// A section of the palette whose body wraps its entries.
class ToolsList : public CollapsibleWidget {
    Q_OBJECT
public:
    ToolsList(const QString& title, bool withButtons);

    FlowLayout* flow() const;
    void addWidget(QWidget* w);
    // Appends w, then moves it to index.
    void insertWidget(QWidget* w, int index);
    int indexOf(QWidget* w) const;
    // Takes the entry at index out of the section; it is deleted later by
    // the event loop, so a walk over the entries stays valid.
    void removeAt(int index);
    int count() const;
    QWidget* widgetAt(int index) const;
};

class ToolsButton : public ToolButton {
public:
    ToolsButton(const QIcon& icon, const QString& text);
};

class ToolsPanel : public QScrollArea {
    Q_OBJECT
public:
    // The one panel, made on the first call (the main window must exist: its
    // pop-up menu hangs under it).
    static ToolsPanel* instance();
    // The panel if it exists; never makes one.
    static ToolsPanel* existing();
    // Destroys the panel and its menu; the window does it before it goes,
    // so that no widget outlives the application object.
    static void destroy();

    QMenu* Popup = nullptr;
    ScrollWidget* Content = nullptr;
    ToolsList* Tools = nullptr;
    ToolsList* Assets = nullptr;
    // The body of "Assets": the browser of the asset library.
    AssetsWidget* Browser = nullptr;
    std::vector<std::pair<PaletteGroup, QWidget*>> Buttons;
    std::vector<std::pair<PaletteGroup, QWidget*>> Sections;

    // Closes the palette and hands a tool of element with frame to the
    // current slot.
    static void sendPrimitive(Element* element, const mat34& frame);

    void refreshCustomTools();
    void clearCustomTools();
    void addCustomTools();
    // The loader's job: each path imported into a scene of the job's own,
    // never the open one. Null when no file gave a tool.
    static std::deque<Tool*>* loadCustomTools(const QStringList& paths);
    // The GUI-thread end of the loader: one "Load tools" step with an entry
    // per tool, in order; takes the deque.
    void takeLoadedTools(std::deque<Tool*>* tools);

    // The header buttons of "Assets", acting on the asset library.
    void refreshAssets();
    void clearAssets();
    void addAssetFolder();

Q_SIGNALS:
    void signalHide();

public Q_SLOTS:
    void registerToolTransform(bool Clone, tam::Tool* t, tam::mat34 m, bool CloneElement);
    void registerToolTransform(bool Clone, tam::Tool* t, tam::mat34 m) { registerToolTransform(Clone, t, m, false); }
    void popupTools(QPoint p);
    void popupItems(QPoint p);
    void popupCurves(QPoint p);
    void slotHide();

private:
    ToolsPanel();
    ~ToolsPanel() override;

    ToolsList* addSection(const QString& title, bool withButtons);
    void addEntry(ToolsList* section, PaletteGroup group, const QString& icon, const QString& tip,
                  const std::function<void()>& click);
    void buildMeshes();
    void buildCurves();
    void buildCreations(ToolsList* section, const std::vector<std::pair<CreationKind, QString>>& kinds);
    void buildAssets();
    // Sets what a pop-up shows: custom entries by their tool, entries and
    // sections by group.
    void filter(bool (*entryShown)(Tool*), bool (*groupShown)(PaletteGroup));
    void showAt(QPoint p);
};

} // namespace tam
