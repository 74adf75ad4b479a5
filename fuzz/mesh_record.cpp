// The mesh record reader on arbitrary bodies: the first byte picks the file
// version (one per layout boundary), the rest is the body after tag and
// size. A record the reader accepts must give a consistent mesh that the
// writer can write again.
#include "FuzzCheck.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "io/FileStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int versions[] = {0, 20060411, 20160915, 20171222, 20180605, 20190212, 20200406, 20210211};
    if (size == 0)
        return 0;
    tam::IFile in(data + 1, size - 1);
    in.setVersion(versions[data[0] % (sizeof versions / sizeof versions[0])]);
    tam::Mesh mesh(tam::AttributeLayout::None);
    mesh.read(in);
    tam::fuzz::expectValid(mesh, mesh.Invalid ? "a rejected record" : "an accepted record");
    if (!mesh.Invalid) {
        tam::OFile out("/dev/null");
        if (!mesh.writeWithTag(out, 0xE0000001u) || !out.close())
            std::abort();
    }
    return 0;
}
