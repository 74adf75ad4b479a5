// What the main window asks of the view for one object: delete it, convert
// its element, give it an element of its own. Each is one undoable step.
#include "Interaction/HistoryGroup.h"
#include "Interaction/QuickSave.h"
#include "OpenGL/GLAtom.h"
#include "OpenGL/Rendering.h"
#include "Scene/Commands/ElementCommands.h"
#include "Scene/Commands/ToolListCommands.h"
#include "Scene/Commands/TreeCommands.h"
#include "Scene/Communicate.h"
#include "Scene/ElementConversions.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Scene.h"
#include "Scene/SceneImport.h"
#include "Scene/SceneHistory.h"
#include "Scene/Tool.h"
#include "Viewport/GLView.h"
#include "Viewport/ToolSlot.h"
#include "platform/KeyboardState.h"
#include "util/Log.h"

#include <algorithm>

namespace tam {

namespace {

// Clay or cloth made from the element's mesh form; null when it has none.
Element* remade(Element* element, bool cloth)
{
    if (!element)
        return nullptr;
    return cloth ? static_cast<Element*>(toCloth(element)) : static_cast<Element*>(toClay(element));
}

} // namespace

bool GLView::deleteSelected(Tool* tool, DeleteLevel level)
{
    // No element erases a component, a patch or a feature: those levels
    // refuse rather than report an erase that did not happen.
    if (!tool || (level != DeleteLevel::dlObject && level != DeleteLevel::dlElement))
        return false;
    MainContextScope context;
    History::instance().push(new CommandEraseObjects(tool));
    return true;
}

Tool* GLView::convertToMesh(Tool* tool, bool withChildren)
{
    if (!tool)
        return nullptr;
    Mesh* baked = nullptr;
    Tool* result = tool->toMesh(Rendering::instance().Groups != 0, withChildren, baked);
    History& history = History::instance();
    if (result != tool) {
        // A new tool takes the old one's place; without its subtree baked in
        // it takes the old one's children too.
        history.push(new CommandReplaceTool(result, tool, !withChildren));
        Scene::instance().update(true);
    } else if (baked && baked != tool->element()) {
        history.push(new CommandReplaceElement(tool, Shared<Element>(baked)));
        Scene::instance().update(true);
    }
    Dirty = true;
    resetDrawTool();
    return result;
}

Tool* GLView::convertToClay(Tool* tool, bool withChildren)
{
    if (!tool)
        return nullptr;
    HistoryGroup group(ctReplaceTool, "Replace Object");
    Tool* result = convertToMesh(tool, withChildren);
    // A group (or an item tool with nothing to repeat) has no mesh to
    // sculpt: nothing more is made.
    Element* made = result ? remade(result->element(), false) : nullptr;
    if (made)
        History::instance().push(new CommandReplaceElement(result, Shared<Element>(made)));
    return result;
}

Tool* GLView::convertToCloth(Tool* tool, bool withChildren)
{
    if (!tool)
        return nullptr;
    HistoryGroup group(ctReplaceTool, "Replace Object");
    Tool* result = convertToMesh(tool, withChildren);
    Element* made = result ? remade(result->element(), true) : nullptr;
    if (made)
        History::instance().push(new CommandReplaceElement(result, Shared<Element>(made)));
    return result;
}

namespace {

// Another object of the scene shows the same element. (Handles the history
// keeps for undo do not make an element shared.)
bool sharesElement(Tool* tool)
{
    std::vector<Tool*> holders;
    Scene::instance().holdersOf(tool->element(), holders);
    return std::any_of(holders.begin(), holders.end(), [tool](const Tool* t) { return t != tool; });
}

} // namespace

bool GLView::makeUnique(Tool* tool)
{
    if (!tool || !tool->ElementRef || tool->ElementRef.useCount() <= 1 || !sharesElement(tool))
        return false;
    Element* copy = tool->ElementRef->clone();
    if (!copy || copy == tool->ElementRef.get())
        return false;
    MainContextScope context;
    History::instance().push(new CommandUniqueElement(tool, Shared<Element>(copy)));
    Dirty = true;
    resetDrawTool();
    return true;
}

QString quickSavePath(const QString& chosen)
{
    const int slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is not an extension.
    if (dot <= slash)
        return chosen + QStringLiteral(".tmvo");
    const QString extension = chosen.mid(dot).toLower();
    if (extension == QLatin1String(".tmvo") || extension == QLatin1String(".obj"))
        return chosen;
    return chosen.left(dot) + QStringLiteral(".tmvo");
}

void GLView::quickSaveObject(Tool* tool, const std::function<QString()>& askPath)
{
    if (!tool)
        return;
    const QString chosen = askPath ? askPath() : QString();
    if (!chosen.isEmpty())
        saveSelection({tool}, quickSavePath(chosen).toStdString());
    resetDrawTool();
}

void GLView::pickObject(Tool* tool)
{
    Communicate& hub = Communicate::instance();
    if (tool && tool->isSnake() && !Rendering::instance().Groups && tool->itemOf())
        tool = tool->itemOf();
    ToolSlot* slot = currentToolSlot();
    const bool curvesOnly =
        slot && (slot->slotKind() == ToolSlotKind::skAxis || slot->slotKind() == ToolSlotKind::skSection);
    if (tool && slot && curvesOnly && !tool->isSimpleCurve()) {
        logLine(QStringLiteral("Only simple curves allowed!"), LogLevel::Error);
    } else if (tool && slot) {
        HistoryGroup group(ctPickObject, "Pick Object");
        slot->receiveSimpleTool(true, tool, mat34());
        // Ctrl keeps the way the slot shows its tool.
        if (!keyboardState.isDown(KeyboardState::Control))
            slot->resetTransform();
    }
    emit hub.unpick();
    if (tool && InteractionRemembered == InteractionType::itDraw)
        InteractionRemembered = InteractionType::itInsert;
}

} // namespace tam
