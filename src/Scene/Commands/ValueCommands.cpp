/*
 * Keeps per-object values so that undo and redo can trade them with the live ones. The kept lists
 * run parallel to Objects, index for index, so Objects must keep its order and its tools must
 * outlive the command's use. Most commands here only bind a field of Tool to the shared template;
 * the transform command swaps two fields, and the normals command toggles a bit instead of storing
 * anything.
 */
#include "Scene/Commands/ValueCommands.h"

namespace tam {

CommandTransformObjects::CommandTransformObjects(int objectId, const TargetScope& scope)
    : CommandChangeObjects(objectId, scope)
{
    Type = ctTransformObjects;
    Frame.reserve(Objects.size());
    Offset.reserve(Objects.size());
    for (Tool* t : Objects) {
        Frame.push_back(t->Frame);
        Offset.push_back(t->Offset);
    }
}

void CommandTransformObjects::apply()
{
    // Frame and Offset are filled in the same loop, so one bound covers both. If the kept Frame is
    // F0 and the live one F1, undo leaves F0 live and F1 kept, and redo trades them back.
    for (std::size_t i = 0; i < Objects.size() && i < Frame.size(); ++i) {
        std::swap(Objects[i]->Frame, Frame[i]);
        std::swap(Objects[i]->Offset, Offset[i]);
    }
}

std::string CommandTransformObjects::name() const
{
    return "Transform Objects";
}

CommandConstrainRotationObjects::CommandConstrainRotationObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctRotationConstraint, &Tool::RotationConstraint, objectId, linked, sameParent)
{
}

std::string CommandConstrainRotationObjects::name() const
{
    return "Constrain Rotation";
}

CommandConstrainTranslationObjects::CommandConstrainTranslationObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctTranslationConstraint, &Tool::TranslationConstraint, objectId, linked, sameParent)
{
}

std::string CommandConstrainTranslationObjects::name() const
{
    return "Constrain Translation";
}

CommandRotationMultiplicityObjects::CommandRotationMultiplicityObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctRotationMultiplicity, &Tool::RotationMultiplicity, objectId, linked, sameParent)
{
}

std::string CommandRotationMultiplicityObjects::name() const
{
    return "Rotation Multiplicity";
}

// The swapped value includes Flags, so undo also brings back the former Flipped bit.
CommandMaterialObjects::CommandMaterialObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctMaterial, &Tool::Material, objectId, linked, sameParent)
{
}

std::string CommandMaterialObjects::name() const
{
    return "Objects Material";
}

CommandSpeedObjects::CommandSpeedObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctSpeed, &Tool::Speed, objectId, linked, sameParent)
{
}

std::string CommandSpeedObjects::name() const
{
    return "Objects Speed";
}

CommandDelayObjects::CommandDelayObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctDelay, &Tool::Delay, objectId, linked, sameParent)
{
}

std::string CommandDelayObjects::name() const
{
    return "Objects Delay";
}

// VoxelSize is a double, unlike the float fields above; the template argument in the header must
// match the field's type exactly for the member pointer to bind.
CommandVoxelSizeObjects::CommandVoxelSizeObjects(int objectId, bool linked, bool sameParent)
    : CommandObjectsValue(ctVoxelSize, &Tool::VoxelSize, objectId, linked, sameParent)
{
}

std::string CommandVoxelSizeObjects::name() const
{
    return "Voxel Size";
}

CommandFlipNormalsObjects::CommandFlipNormalsObjects(int objectId, bool linked, bool sameParent)
    : CommandChangeObjects(objectId, TargetScope{linked, sameParent, false})
{
    Type = ctFlipNormals;
}

void CommandFlipNormalsObjects::apply()
{
    // XOR is its own inverse: a set bit clears on undo and is set again on redo, while the other
    // flags stay untouched.
    for (Tool* t : Objects)
        t->Material.Flags ^= tam::Material::Flipped;
}

std::string CommandFlipNormalsObjects::name() const
{
    return "Flip Normals Objects";
}

} // namespace tam
