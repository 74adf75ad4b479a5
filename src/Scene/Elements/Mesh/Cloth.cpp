// The cloth element's life on the processor side: copies, its record and
// the constraints it is built from. Compile, release and the solver passes
// live in ClothGL.cpp.
#include "Scene/Elements/Mesh/Cloth.h"

#include "util/Log.h"
#include "input/Sculptor.h"
#include "Scene/Elements/Mesh/ClothConstraints.h"
#include "io/FileStream.h"

#include <QString>

namespace tam {

Cloth* Cloth::clone()
{
    readBack();
    auto* copy = new Cloth(static_cast<const Mesh&>(*this));
    copy->copyPlacement(*this);
    // A copy keeps the rest state of its original, not its current shape.
    copy->Simulating = Simulating;
    copy->StoredLengths = currentRestLengths();
    return copy;
}

void Cloth::sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp)
{
    StrokeActive = !strokes.empty() && strokes.front() && !strokes.front()->isFinished();
    Clay::sculpt(strokes, self, stamp);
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
    out.write(uint8_t(Simulating ? 1 : 0));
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
    Simulating = in.get<uint8_t>() != 0;
    const uint32_t count = in.get<uint32_t>();
    // The count is checked against the bytes left in the record before
    // anything is sized by it.
    if (!in.good() || uint64_t(count) * 4 > in.remaining()) {
        logLine(QString("Damaged cloth record: %1 rest lengths do not fit in the bytes left.").arg(count),
                LogLevel::Error);
        Invalid = true;
        return;
    }
    StoredLengths.assign(count, 0.0f);
    for (float& length : StoredLengths)
        in.read(length);
}

} // namespace tam
