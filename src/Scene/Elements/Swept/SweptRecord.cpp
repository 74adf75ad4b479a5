// The record of a swept surface: placement, the element-table indices of its
// two curves and the section matrix, in the layouts of every file version.
#include "util/Log.h"
#include "Scene/Elements/Curve/CurveShapes.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/FileVersions.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "io/FileStream.h"

namespace tam {

namespace {

void writeBody(const AxisSection& e, OFile& out, int32_t axis, int32_t section)
{
    out.write(e.fileTag());
    out.write(uint32_t(e.fileSize()));
    out.write(e.Offset);
    out.write(e.Scale);
    out.write(axis);
    out.write(section);
    out.writeBytes(e.SectionMatrix.data(), sizeof(mat34));
}

int32_t indexOf(const ElementIndexMap& index, const Curve* c)
{
    const auto it = index.find(const_cast<Curve*>(c));
    return it == index.end() ? -1 : it->second;
}

// A curve record inside the surface's own record (the oldest files); null
// for a record of a kind the reader does not know.
Shared<Curve> readEmbeddedCurve(IFile& in)
{
    Element* e = readElement(in);
    const bool foreign = Scene::ForeignElement;
    // The surface's record stops here; the load itself goes on.
    Scene::ForeignElement = false;
    if (!e || foreign || !e->isCurve()) {
        delete e;
        return Shared<Curve>();
    }
    return Shared<Curve>(static_cast<Curve*>(e));
}

} // namespace

void AxisSection::write(OFile& out) const
{
    writeBody(*this, out, -1, -1);
}

void AxisSection::writeRecord(OFile& out, const ElementIndexMap& index) const
{
    writeBody(*this, out, indexOf(index, Axis.get()), indexOf(index, Section.get()));
}

void AxisSection::read(IFile& in)
{
    const int version = in.version();
    if (!readPlacementAndCurves(in, version))
        return;
    readSectionMatrix(in, version);
}

// False when reading stops early (an embedded curve of an unknown kind).
bool AxisSection::readPlacementAndCurves(IFile& in, int version)
{
    Axis = Shared<Curve>();
    Section = Shared<Curve>();
    if (version >= fv20190731) {
        in.read(Offset);
        in.read(Scale);
        AxisIndex = in.get<int32_t>();
        SectionIndex = in.get<int32_t>();
    } else if (version > 0 || Scene::VersionlessAsCurrent) {
        AxisIndex = in.get<int32_t>();
        SectionIndex = in.get<int32_t>();
    } else {
        in.read(Offset);
        in.read(Scale);
        if (Scene::LegacyRevolution && type() == ElementType::etREVOLUTON) {
            const int32_t n = in.get<int32_t>();
            if (n < 3 || n > (1 << 20))
                return false;
            Section = Shared<Curve>(createPolygonCurve(n, false));
            Axis = readEmbeddedCurve(in);
            return bool(Axis);
        }
        Axis = readEmbeddedCurve(in);
        if (!Axis)
            return false;
        Section = readEmbeddedCurve(in);
        return bool(Section);
    }
    if (in.good() && (AxisIndex < 0 || SectionIndex < 0)) {
        Invalid = true;
        logLine(QStringLiteral("A swept surface names no curve (elements %1 and %2).").arg(AxisIndex).arg(SectionIndex),
                LogLevel::Error);
        return false;
    }
    return true;
}

void AxisSection::readSectionMatrix(IFile& in, int version)
{
    if (version >= fv20210108)
        in.readBytes(SectionMatrix.data(), sizeof(mat34));
    else
        SectionMatrix = mat34();
}

void Revoluton::readSectionMatrix(IFile& in, int version)
{
    if (version >= fv20210211) {
        in.readBytes(SectionMatrix.data(), sizeof(mat34));
        return;
    }
    const double s = (version <= fv20161026 || version == fv20180605) ? 1.0 : 2.0;
    SectionMatrix = mat34(Matrix3<double>(dvec3(s, 0, 0), dvec3(0, s, 0), dvec3(0, 0, s)));
}

} // namespace tam
