#pragma once
#include "Scene/Command.h"
#include "Scene/Element.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "memory/Shared.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tam {

class Tool;

// Commands that change which element a tool shows, or what an element
// carries. Each holds the other element (or state) and exchanges it: once
// when built, again on every undo and redo.

// Gives a new element to a tool and to every tool of the scene that shows
// the same element (the result of a boolean, a voxelization, ...).
class CommandReplaceElement : public ExchangeCommand {
public:
    CommandReplaceElement(Tool* tool, const Shared<tam::Element>& element);

    std::string name() const override;
    void exchange() override;

    std::vector<Tool*> Tools;
    Shared<tam::Element> Stored;
};

// Gives one tool a private copy of the element it shared with others.
class CommandUniqueElement : public ExchangeCommand {
public:
    CommandUniqueElement(Tool* target, const Shared<tam::Element>& copy);

    std::string name() const override;
    void exchange() override;

    Tool* Target = nullptr;
    Shared<tam::Element> Stored;
};

// Switches the per-corner attributes of a mesh to another kind (0 none, 1
// colour and material records, 2 one value per corner). The lists of the
// kind left are kept, so that undo brings painted corners back.
class CommandMeshType : public ExchangeCommand {
public:
    CommandMeshType(const Shared<tam::Element>& target, AttributeLayout kind);

    std::string name() const override;
    void exchange() override;

    AttributeLayout Kind = AttributeLayout::None;
    Shared<tam::Element> Target;
    std::vector<Mesh::CornerMaterial> CornerRecords;
    std::vector<uint32_t> CornerValues;
};

} // namespace tam
