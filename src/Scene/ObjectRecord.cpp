// The record of a tool in scene and object files: header, body of every
// file version, and the indices that stand for children, link and element
// until the whole file is read.
#include "io/FileStream.h"
#include "Scene/FileVersions.h"
#include "Scene/Scene.h"
#include "Scene/Tool.h"

namespace tam {

std::vector<SlotObject> Tool::SlotObjects;

namespace {

// Header, transforms, constraints, material, flags, child count, link,
// element, multiplicity, speed, delay and voxel size.
constexpr int64_t kFixedRecordBytes = 286;

// Transient bits: selection and the mark of a running pass.
constexpr uint16_t kStoredFlagsMask = 0xFFED;

// Record length of the oldest tool records without children; it decides how
// many bytes precede their colours.
constexpr int64_t kLegacyRecordSize = 175;

void writeMatrix(OFile& out, const mat34& m)
{
    out.writeBytes(m.data(), sizeof(double) * 12);
}

void writeVector(OFile& out, const vec3& v)
{
    out.write(v.x);
    out.write(v.y);
    out.write(v.z);
}

void readVector(IFile& in, vec3& v)
{
    in.read(v.x);
    in.read(v.y);
    in.read(v.z);
}

// Old files kept 8-bit channels; b becomes b x 256.
void readByteChannels(IFile& in, wvec4& channels)
{
    uint8_t b[4];
    in.readBytes(b, 4);
    channels = wvec4{uint16_t(b[0] << 8), uint16_t(b[1] << 8), uint16_t(b[2] << 8), uint16_t(b[3] << 8)};
}

mat34 readLegacyTransform(IFile& in)
{
    float f[16];
    in.readBytes(f, sizeof f);
    return Tool::legacyMatrix(f);
}

} // namespace

int64_t Tool::fileSize() const
{
    return kFixedRecordBytes + 4 * int64_t(Children.size());
}

void Tool::write(OFile& out, ElementIndexMap& elementIndex) const
{
    out.write(RecordTag);
    out.write(uint32_t(fileSize()));
    writeBody(out, elementIndex);
}

void Tool::writeBody(OFile& out, ElementIndexMap& elementIndex) const
{
    writeMatrix(out, Frame);
    writeMatrix(out, Offset);
    writeVector(out, RotationConstraint);
    writeVector(out, TranslationConstraint);
    out.write(Material.Color);
    out.write(Material.Light);
    out.write(Material.Metal);
    out.write(Material.Rough);
    out.write(Material.Flags);
    out.write(Material.LightMultiplier);
    out.write(uint16_t(Flags & kStoredFlagsMask));
    out.write(int32_t(Children.size()));
    for (const Tool* c : Children)
        out.write(int32_t(c->Index));

    // The next ring member that is saved as well; each saved member naming
    // its successor rebuilds the ring on reading without the unsaved ones.
    int32_t link = Index;
    for (const Tool* p = Next; p != this; p = p->Next)
        if (p->Flags & Marked) {
            link = p->Index;
            break;
        }
    out.write(link);

    int32_t element = -1;
    if (!(isGroup() && !isItemTool())) {
        const auto it = elementIndex.find(ElementRef.get());
        if (it != elementIndex.end())
            element = it->second;
    }
    out.write(element);
    out.write(RotationMultiplicity);
    out.write(Speed);
    out.write(Delay);
    out.write(VoxelSize);
}

void Tool::readTransform(IFile& in, mat34& m)
{
    in.readBytes(m.data(), sizeof(double) * 12);
}

void Tool::readMaterial(IFile& in, tam::Material& m)
{
    in.read(m.Color);
    in.read(m.Light);
    in.read(m.Metal);
    in.read(m.Rough);
}

mat34 Tool::legacyMatrix(const float f[16])
{
    mat34 m;
    if (Scene::FileVersion >= fv20161026)
        return fromRowMajor4x4(f);
    for (int axis = 0; axis < 4; ++axis)
        m.setAxis(axis, dvec3(f[4 * axis], f[4 * axis + 1], f[4 * axis + 2]));
    return m;
}

bool Tool::read(IFile& in, int64_t size)
{
    const int V = Scene::FileVersion;

    if (V <= fv20180605) {
        Frame = readLegacyTransform(in);
        Offset = readLegacyTransform(in);
    } else {
        readTransform(in, Frame);
        readTransform(in, Offset);
    }
    readVector(in, RotationConstraint);
    readVector(in, TranslationConstraint);

    tam::Material m;
    if (V > fv20181221) {
        readMaterial(in, m);
        in.read(m.Flags);
        if (V > fv20200406)
            in.read(m.LightMultiplier);
    } else if (V >= fv20161026) {
        readMaterial(in, m);
    } else {
        in.skip(size == kLegacyRecordSize ? 2 : 4);
        readByteChannels(in, m.Color);
        readByteChannels(in, m.Light);
    }
    Material = m;

    if (V >= fv20180605)
        in.read(Flags);
    else
        Flags = in.get<uint8_t>();
    Flags &= kStoredFlagsMask;

    // The count must fit the rest of the record before anything is sized by
    // it. The reader bounds the stream to the record; size is no bound here,
    // since item tools pass the legacy length whatever their record holds.
    const int32_t count = in.get<int32_t>();
    if (!in.good() || count < 0 || uint64_t(count) * 4 > in.remaining())
        return false;
    ChildIndices.resize(std::size_t(count));
    for (int32_t& index : ChildIndices)
        in.read(index);

    LinkIndex = in.get<int32_t>();
    if (V <= fv20181221)
        LinkIndex = -1;
    ElementIndex = in.get<int32_t>();

    if (V >= fv20060411) {
        in.read(RotationMultiplicity);
        in.read(Speed);
        in.read(Delay);
    }
    if (V > fv20210108)
        in.read(VoxelSize);
    return in.good();
}

} // namespace tam
