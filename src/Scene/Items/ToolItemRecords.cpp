// The records of arrays, enders and snakes: the plain tool body, the item's
// position in the file's tool list and each kind's own fields.
#include "Scene/FileVersions.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Scene.h"
#include "io/FileStream.h"

namespace tam {

namespace {

// The tool body reader takes this length for the oldest layouts, where it
// decides the bytes before the colours.
constexpr int64_t kItemToolLegacySize = 175;

int64_t bodySizeArgument(int64_t size)
{
    return Scene::FileVersion < fv20161026 ? kItemToolLegacySize : size;
}

void writeMatrix(OFile& out, const mat34& m)
{
    out.writeBytes(m.data(), sizeof(double) * 12);
}

// The record's kind byte. A number without a name is kept as it is: it
// repeats the item like Plain's identity (defaultArrayMatrix) and is
// written back unchanged.
void readArrayKind(IFile& in, ArrayKind& kind)
{
    uint8_t number = static_cast<uint8_t>(kind);
    in.read(number);
    kind = static_cast<ArrayKind>(number);
}

} // namespace

// --- Array ---

void Array::write(OFile& out, ElementIndexMap& elementIndex) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    writeBody(out, elementIndex);
}

void Array::writeBody(OFile& out, ElementIndexMap& elementIndex) const
{
    ToolItem::writeBody(out, elementIndex);
    writeMatrix(out, ArrayMatrix);
    out.write(static_cast<uint8_t>(ArrayType));
}

bool Array::read(IFile& in, int64_t size)
{
    EdgeMode = CopyPerSegment;
    if (Scene::FileVersion >= fv20181221) {
        if (!ToolItem::read(in, size))
            return false;
        readTransform(in, ArrayMatrix);
        readArrayKind(in, ArrayType);
        return in.good();
    }
    // Older records hold the plain tool's body, then the array's own fields.
    return Tool::read(in, bodySizeArgument(size)) && readOldLayout(in); // NOLINT(bugprone-parent-virtual-call)
}

bool Array::readOldLayout(IFile& in)
{
    // Every array ever written held one item; other counts only come from
    // a damaged record.
    if (in.get<int32_t>() != 1)
        return false;
    ItemIndex = in.get<int32_t>();
    if (in.get<int32_t>() != 1)
        return false;
    in.get<int32_t>();
    readArrayKind(in, ArrayType);
    float f[16];
    in.readBytes(f, sizeof f);
    if (!in.good())
        return false;
    ArrayMatrix = legacyMatrix(f);
    return true;
}

// --- Ender ---

void Ender::write(OFile& out, ElementIndexMap& elementIndex) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    writeBody(out, elementIndex);
}

bool Ender::read(IFile& in, int64_t size)
{
    return ToolItem::read(in, bodySizeArgument(size));
}

// --- Snake ---

void Snake::write(OFile& out, ElementIndexMap& elementIndex) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    writeBody(out, elementIndex);
}

void Snake::writeBody(OFile& out, ElementIndexMap& elementIndex) const
{
    ToolItem::writeBody(out, elementIndex);
    writeMatrix(out, ArrayMatrix);
    out.write(static_cast<uint8_t>(ArrayType));
    out.write(RepeatMode);
    out.write(RepeatCount);
}

bool Snake::read(IFile& in, int64_t size)
{
    if (!ToolItem::read(in, bodySizeArgument(size)))
        return false;
    readTransform(in, ArrayMatrix);
    readArrayKind(in, ArrayType);
    in.read(RepeatMode);
    in.read(RepeatCount);
    return in.good();
}

} // namespace tam
