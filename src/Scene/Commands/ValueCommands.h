#pragma once
#include "Scene/Command.h"
#include "Scene/Material.h"
#include "Scene/Tool.h"
#include "math/Transform.h"
#include "math/Vector3.h"

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tam {

// Per-object value commands. The constructor runs before the caller writes
// the new value into the objects of CommandChangeObjects::TARGETS, so the
// command keeps the old values; undo and redo exchange the kept values with
// the current ones. While the history is off nothing is kept.

// One field of Tool, one kept value per object.
template <class V>
class CommandObjectsValue : public CommandChangeObjects {
public:
    void apply() override
    {
        for (std::size_t i = 0; i < Objects.size() && i < Values.size(); ++i)
            std::swap(Objects[i]->*Field, Values[i]);
    }

    std::deque<V> Values;

protected:
    CommandObjectsValue(int type, V Tool::*field, int objectId, bool linked, bool sameParent)
        : CommandChangeObjects(objectId, TargetScope{linked, sameParent, false}), Field(field)
    {
        Type = type;
        for (Tool* t : Objects)
            Values.push_back(t->*Field);
    }

private:
    V Tool::*Field;
};

// Frame and Offset of each object; with withChildren also of every
// descendant, whose Offset a transform of the parent changes.
class CommandTransformObjects : public CommandChangeObjects {
public:
    CommandTransformObjects(int objectId, const TargetScope& scope);

    void apply() override;
    std::string name() const override;

    std::vector<mat34> Frame;
    std::vector<mat34> Offset;
};

class CommandConstrainRotationObjects : public CommandObjectsValue<vec3> {
public:
    CommandConstrainRotationObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

class CommandConstrainTranslationObjects : public CommandObjectsValue<vec3> {
public:
    CommandConstrainTranslationObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

class CommandRotationMultiplicityObjects : public CommandObjectsValue<float> {
public:
    CommandRotationMultiplicityObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

// The whole material of each object.
class CommandMaterialObjects : public CommandObjectsValue<tam::Material> {
public:
    CommandMaterialObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

class CommandSpeedObjects : public CommandObjectsValue<float> {
public:
    CommandSpeedObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

class CommandDelayObjects : public CommandObjectsValue<float> {
public:
    CommandDelayObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

class CommandVoxelSizeObjects : public CommandObjectsValue<double> {
public:
    CommandVoxelSizeObjects(int objectId, bool linked, bool sameParent);
    std::string name() const override;
};

// Keeps nothing: the caller toggles the flipped switch of every object's
// material, and undo and redo toggle it again.
class CommandFlipNormalsObjects : public CommandChangeObjects {
public:
    CommandFlipNormalsObjects(int objectId, bool linked, bool sameParent);

    void apply() override;
    std::string name() const override;
};

} // namespace tam
