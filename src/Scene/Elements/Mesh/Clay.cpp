#include "Scene/Elements/Mesh/Clay.h"

#include "Scene/FileStream.h"

namespace tam {

Clay::Clay() : Mesh(0) { }

Clay::Clay(const Mesh& m) : Mesh(m)
{
    resetBuffers();
}

Clay::~Clay()
{
    Positions.clear();
}

void Clay::write(OFile& out) const
{
    // Without a GPU mirror (nothing is compiled yet) the records are the
    // current shape.
    writeWithTag(out, RecordTag);
}

} // namespace tam
