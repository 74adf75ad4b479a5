#include "Scene/Elements/Mesh/Cloth.h"

#include "OpenGL/FBO.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "io/FileStream.h"

namespace tam {

Cloth::~Cloth()
{
    RestLengths.clear();
}

Cloth* Cloth::clone()
{
    readBack();
    auto* copy = new Cloth(static_cast<const Mesh&>(*this));
    copy->copyPlacement(*this);
    // A copy keeps the rest state of its original, not its current shape.
    copy->SimulationOn = SimulationOn;
    copy->RestLengths = RestLengths;
    return copy;
}

void Cloth::release()
{
    delete fboC;
    fboC = nullptr;
    Clay::release();
}

void Cloth::buildConstraints(std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex) const
{
    buildClothConstraints(*this, pairs, perVertex);
}

std::deque<float> Cloth::restLengths(const std::vector<int>& pairs) const
{
    return clothRestLengths(*this, pairs);
}

int Cloth::fileSize() const
{
    std::vector<int> pairs;
    buildConstraints(pairs, nullptr);
    const uint64_t total = recordSize() + 5 + 4 * uint64_t(pairs.size() / 2);
    return total > RecordSizeLimit ? -1 : int(total);
}

void Cloth::write(OFile& out) const
{
    // The size field the mesh writer puts down is this record's fileSize,
    // which covers the cloth's data after the mesh body.
    readBackForWriting();
    if (!writeWithTag(out, RecordTag))
        return;
    out.write(uint8_t(SimulationOn ? 1 : 0));
    std::vector<int> pairs;
    buildConstraints(pairs, nullptr);
    const std::deque<float> lengths = restLengths(pairs);
    out.write(uint32_t(lengths.size()));
    for (float length : lengths)
        out.write(length);
}

void Cloth::read(IFile& in)
{
    Mesh::read(in);
    if (Invalid)
        return;
    SimulationOn = in.get<uint8_t>() != 0;
    const uint32_t count = in.get<uint32_t>();
    // The count is checked against the bytes present before anything is sized by it.
    if (!in.good() || uint64_t(count) * 4 > in.remaining()) {
        Invalid = true;
        return;
    }
    RestLengths.assign(count, 0.0f);
    for (float& length : RestLengths)
        in.read(length);
}

} // namespace tam
