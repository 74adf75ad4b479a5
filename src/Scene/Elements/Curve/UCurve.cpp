// The resampled curve: an evenly sampled copy of a source curve, refreshed
// at every touch; edits go to the source.
#include "util/Log.h"
#include "Scene/Elements/Curve/Curve.h"
#include "io/FileStream.h"

#include <QString>

namespace tam {

namespace {

constexpr int kSpacingPairVersion = 20181221; // older records carry one more value after the spacing

} // namespace

UCurve::UCurve(const Shared<Curve>& source, float spacing) : Spacing(spacing), Source(source)
{
    if (!Source)
        Source = Shared<Curve>(new Curve());
    Source->rebuild(BoundsMode::BoxOnly);
    copyPlacement(*Source);
    UCurve::touch();
}

void UCurve::rebuild(BoundsMode boundsMode)
{
    if (!Source)
        return;
    Source->rebuild(boundsMode);
    copyPlacement(*Source);
    touch();
}

Element* UCurve::clone()
{
    Shared<Curve> source(Source ? static_cast<Curve*>(Source->clone()) : nullptr);
    UCurve* c = new UCurve(source, Spacing);
    c->copyPlacement(*this);
    return c;
}

void UCurve::collectElements(std::vector<Element*>& out)
{
    out.push_back(this);
    if (Source)
        Source->collectElements(out);
}

namespace {

void logBadSource(int index)
{
    logLine(QStringLiteral("A resampled curve names no curve as its source (element %1).").arg(index), LogLevel::Error);
}

} // namespace

// Only a plain curve other than this one can be the source: anything else
// would leave the element without data or make a cycle of sources.
void UCurve::resolveLinks(const std::vector<Shared<Element>>& elements)
{
    if (SourceIndex >= 0) {
        const std::size_t i = std::size_t(SourceIndex);
        const bool ok = i < elements.size() && elements[i] && elements[i]->type() == ElementType::etCURVE &&
                        elements[i].get() != this;
        if (!ok) {
            Invalid = true;
            logBadSource(SourceIndex);
            SourceIndex = -1;
            return;
        }
        SourceIndex = -1;
        Source = Shared<Curve>::staticCast(elements[i]);
    }
    if (Source)
        Source->resolveLinks(elements);
}

int64_t UCurve::touch()
{
    if (Source && !Source->Segments.empty()) {
        Curve* r = resampleCurve(*Source, Spacing, Spacings, false, true, 0.01);
        // The lists copied below follow the sizes of the resampled curve.
        HasSizes = r->HasSizes;
        copyFrom(*r, false);
        delete r;
    } else {
        resize(0);
        resizeSegments(0);
    }
    return Curve::touch();
}

void UCurve::write(OFile& out) const
{
    writeBody(out, -1);
}

void UCurve::writeRecord(OFile& out, const ElementIndexMap& index) const
{
    const auto it = index.find(Source.get());
    writeBody(out, it == index.end() ? -1 : int32_t(it->second));
}

void UCurve::writeBody(OFile& out, int32_t sourceIndex) const
{
    out.write(RecordTag);
    out.write(uint32_t(16));
    out.write(Spacing);
    out.write(sourceIndex);
}

void UCurve::read(IFile& in)
{
    in.read(Spacing);
    if (recordVersion(in) < kSpacingPairVersion)
        in.skip(4);
    Source = Shared<Curve>();
    SourceIndex = in.get<int32_t>();
    if (SourceIndex < 0 && in.good()) {
        Invalid = true;
        logBadSource(SourceIndex);
    }
}

void UCurve::setPoints(const std::vector<vec3>& points, const std::vector<float>& sizes, const std::vector<bool>& sharp,
                       bool closed)
{
    if (Source)
        Source->setPoints(points, sizes, sharp, closed);
    Spacing = 0.0f;
}

void UCurve::setPoints(const std::vector<vec3>& points, const std::vector<bool>& sharp, bool closed)
{
    if (Source)
        Source->setPoints(points, sharp, closed);
    Spacing = 0.0f;
}

void UCurve::assign(const Curve& other)
{
    Spacings.clear();
    if (Source)
        Source->assign(other);
}

// The stored spacings run sample by sample over open chains only: they match
// segment numbers just for a curve of one open chain.
void UCurve::segmentDistance(int s, vec3& p0, vec3& p1, float& d, float& s0, float& s1) const
{
    const bool oneOpenChain = ComponentCount == 1 && Points.size() == Segments.size() + 1;
    if (Spacings.empty() || !oneOpenChain || s < 0 || std::size_t(s) >= Spacings.size()) {
        Curve::segmentDistance(s, p0, p1, d, s0, s1);
        return;
    }
    segmentEnds(s, p0, p1, s0, s1);
    d = Spacings[std::size_t(s)];
}

void UCurve::close()
{
    if (Source)
        Source->close();
    touch();
}

} // namespace tam
