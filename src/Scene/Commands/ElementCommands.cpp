#include "Scene/Commands/ElementCommands.h"

#include "Scene/Scene.h"
#include "Scene/Tool.h"

#include <algorithm>
#include <utility>

namespace tam {

// --- CommandReplaceElement ---

CommandReplaceElement::CommandReplaceElement(Tool* tool, const Shared<tam::Element>& element) : Stored(element)
{
    Type = ctReplaceElement;
    if (!tool)
        return;
    tool->endEdit();
    // A group shows no element: looking up its holders would pick every
    // group of the scene. The tool itself always takes the new element, even
    // when the instance list has not been rebuilt since it was added.
    if (tool->element())
        Scene::instance().holdersOf(tool->element(), Tools);
    if (std::find(Tools.begin(), Tools.end(), tool) == Tools.end())
        Tools.insert(Tools.begin(), tool);
    CommandReplaceElement::exchange();
}

void CommandReplaceElement::exchange()
{
    Shared<tam::Element> previous = Tools.empty() ? Shared<tam::Element>() : Tools.front()->ElementRef;
    for (Tool* t : Tools)
        t->setElement(Stored);
    Stored = previous;
}

std::string CommandReplaceElement::name() const
{
    return "Replace Element";
}

// --- CommandUniqueElement ---

CommandUniqueElement::CommandUniqueElement(Tool* target, const Shared<tam::Element>& copy)
    : Target(target), Stored(copy)
{
    Type = ctUniqueElement;
    if (Target)
        Target->endEdit();
    CommandUniqueElement::exchange();
}

void CommandUniqueElement::exchange()
{
    if (!Target)
        return;
    Shared<tam::Element> aside = Target->ElementRef;
    Target->setElement(Stored);
    Stored = aside;
}

std::string CommandUniqueElement::name() const
{
    return "Unique Element";
}

// --- CommandMeshType ---

CommandMeshType::CommandMeshType(const Shared<tam::Element>& target, AttributeLayout kind) : Kind(kind), Target(target)
{
    CommandMeshType::exchange();
}

void CommandMeshType::exchange()
{
    auto* mesh = dynamic_cast<Mesh*>(Target.get());
    if (!mesh)
        return;
    std::swap(CornerRecords, mesh->cornerMaterials);
    std::swap(CornerValues, mesh->cornerValues);
    const AttributeLayout was = mesh->AttributeKind;
    mesh->setAttributeKind(Kind);
    Kind = was;
}

std::string CommandMeshType::name() const
{
    return "Mesh Type";
}

} // namespace tam
