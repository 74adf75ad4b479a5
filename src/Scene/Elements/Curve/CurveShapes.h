#pragma once
// The ready-made curves: regular polygons, a helix, a chain-link outline, a
// rectangle and a unit segment. Each is a new polyline owned by the caller.
namespace tam {

class Curve;

Curve* createPolygonCurve(int n, bool sharp);
Curve* createHelixCurve(int steps, int turns);
Curve* createChainlinkCurve(int count, bool sharpEnds);
Curve* createRectangleCurve(float w, float h);
Curve* createSegmentCurve();

} // namespace tam
