// Draws the icon kit of the main window. Every row of the table names a file
// under the output folder, its size in pixels and a recipe: a ';'-separated
// list of drawing steps on a 24 x 24 grid, scaled to the file's size. The
// glyphs are light strokes and fills on a transparent ground, with the
// interface's amber for the part that carries the meaning, so that they read
// on the dark panels and menus at 24 and at 16 pixels.
//
//   tool_make_icons tools/iconkit/icons.tsv resources
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The kit's own words win over Qt's, so "red" here is the muted tone of the table and not pure
// red. Any other text goes to QColor, which reads forms such as #rrggbb; text it can't read gives
// an invalid colour, and the "c" step relies on that to report an error.
QColor namedColour(const QString& name)
{
    static const std::map<QString, QColor> names = {
        {"light", QColor("#dcdcdc")}, {"accent", QColor("#efba44")}, {"dim", QColor("#8c8c8c")},
        {"shade", QColor("#6a6a6a")}, {"dark", QColor("#2a2a2a")},   {"red", QColor("#e0604a")},
        {"green", QColor("#6cc070")}, {"blue", QColor("#5a9ee0")},   {"white", QColor("#ffffff")}};
    const auto it = names.find(name);
    return it != names.end() ? it->second : QColor(name);
}

// Alpha is kept and only red, green and blue are multiplied, so 220 at a factor of 0.5 becomes
// 110. The factor must keep the products within 0 to 1, the range fromRgbF accepts.
QColor scaled(const QColor& c, double f)
{
    return QColor::fromRgbF(c.redF() * f, c.greenF() * f, c.blueF() * f, c.alphaF());
}

// The painter and the drawing state that the steps of one recipe share.
class Canvas {
public:
    explicit Canvas(QPainter& painter) : p(painter) { }

    // Held by reference, so the painter must outlive the canvas; drawIcon declares them in that
    // order.
    QPainter& p;
    QColor colour = namedColour("light");
    // In grid units, not pixels, because the painter is scaled: 2.0 is 2 pixels wide in a 24-pixel
    // icon and about 1.33 in a 16-pixel one.
    double width = 2.0;
    bool dashed = false;

    void stroke(const QPainterPath& path)
    {
        // Round caps would eat into the gaps between dashes. Qt counts dash lengths in pen widths,
        // so at width 2 dashes and gaps are 3 units long, and round caps would add 1 unit at both
        // ends of a dash, leaving a gap of only 1.
        QPen pen(colour, width, Qt::SolidLine, dashed ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
        if (dashed)
            pen.setDashPattern({1.5, 1.5});
        p.strokePath(path, pen);
    }
    void fill(const QPainterPath& path) { p.fillPath(path, colour); }
    void fill(const QPainterPath& path, const QBrush& brush) { p.fillPath(path, brush); }

    // A filled head at `tip`, pointing along `dir`; returns where the shaft should end.
    QPointF head(QPointF tip, QPointF dir)
    {
        const double length = std::hypot(dir.x(), dir.y());
        // Two equal points give no direction; returning the tip unchanged avoids a division by
        // zero and leaves the shaft as it was.
        if (length <= 0.0)
            return tip;
        dir /= length;
        const QPointF side(-dir.y(), dir.x());
        // The head grows with the stroke but keeps a minimum size. At width 2 it is 5.4 long and
        // 3.24 to either side, and the shaft ends 3.78 behind the tip, deep enough inside the head
        // to hide its round cap.
        const double size = 3.0 + 1.2 * width;
        QPainterPath tri;
        tri.moveTo(tip);
        tri.lineTo(tip - dir * size + side * size * 0.6);
        tri.lineTo(tip - dir * size - side * size * 0.6);
        tri.closeSubpath();
        fill(tri);
        return tip - dir * size * 0.7;
    }
};

using Numbers = std::vector<double>;

// Pairs up x and y values starting at index `from`; a last value without a partner is dropped.
std::vector<QPointF> points(const Numbers& n, size_t from = 0)
{
    std::vector<QPointF> pts;
    for (size_t i = from; i + 1 < n.size(); i += 2)
        pts.emplace_back(n[i], n[i + 1]);
    return pts;
}

QPainterPath polyline(const std::vector<QPointF>& pts, bool closed)
{
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath ellipsePath(double cx, double cy, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

QPainterPath rectPath(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, w, h));
    return path;
}

// Takes centre, two radii, start angle and sweep, with Qt's angles in degrees counter-clockwise
// from three o'clock. For 12 12 8 8 90 90 the arc runs from (12, 4) to (4, 12). The arcMoveTo must
// come first, since arcTo would otherwise draw a line from the path's origin to the start of the
// arc.
QPainterPath arcPath(const Numbers& n)
{
    QPainterPath path;
    const QRectF box(n[0] - n[2], n[1] - n[3], 2 * n[2], 2 * n[3]);
    path.arcMoveTo(box, n[4]);
    path.arcTo(box, n[4], n[5]);
    return path;
}

// Two discs combined: union, intersection, the first less the second, or the second less the first.
QPainterPath booleanPath(const QString& mode, const Numbers& n)
{
    // The six numbers are centre x, centre y and radius of the first disc, then the same for the
    // second.
    const QPainterPath a = ellipsePath(n[0], n[1], n[2], n[2]), b = ellipsePath(n[3], n[4], n[5], n[5]);
    if (mode == "union")
        return a.united(b);
    if (mode == "inter")
        return a.intersected(b);
    return mode == "sub" ? a.subtracted(b) : b.subtracted(a);
}

// The same cases as booleanPath, decided for a single point instead of a whole path. Both must
// agree, so that a "vox" figure shows the same combination as "csgfill" with the same mode word;
// in both, a word other than union, inter and sub means the second less the first.
bool inBoolean(const QString& mode, bool inA, bool inB)
{
    if (mode == "union")
        return inA || inB;
    if (mode == "inter")
        return inA && inB;
    return mode == "sub" ? inA && !inB : inB && !inA;
}

void drawCube(Canvas& c, double cx, double cy, double s, bool solid)
{
    const double k = 0.866 * s;
    const QPointF top(cx, cy - s), upRight(cx + k, cy - s / 2), downRight(cx + k, cy + s / 2);
    const QPointF bottom(cx, cy + s), downLeft(cx - k, cy + s / 2), upLeft(cx - k, cy - s / 2), mid(cx, cy);
    if (solid) {
        const QColor base = c.colour;
        c.p.fillPath(polyline({top, upRight, mid, upLeft}, true), base);
        c.p.fillPath(polyline({upLeft, mid, bottom, downLeft}, true), scaled(base, 0.72));
        c.p.fillPath(polyline({mid, upRight, downRight, bottom}, true), scaled(base, 0.48));
        return;
    }
    c.stroke(polyline({top, upRight, downRight, bottom, downLeft, upLeft}, true));
    c.stroke(polyline({upLeft, mid, upRight}, false));
    c.stroke(polyline({mid, bottom}, false));
    const bool wasDashed = c.dashed;
    const QColor wasColour = c.colour;
    // In this projection the hidden far corner falls exactly on `mid`, so the three hidden edges
    // also meet there. They are dashed and dimmed through the shared state, which is put back
    // afterwards because later steps of the recipe go on using it.
    c.dashed = true;
    c.colour = scaled(wasColour, 0.6);
    c.stroke(polyline({top, mid}, false));
    c.stroke(polyline({downLeft, mid, downRight}, false));
    c.dashed = wasDashed;
    c.colour = wasColour;
}

void drawArrow(Canvas& c, std::vector<QPointF> pts)
{
    if (pts.size() < 2)
        return;
    const QPointF tip = pts.back();
    // The direction comes from the last segment before its end is replaced. Pulling the end back
    // into the head keeps the thick round end of the stroke from blunting the tip, which is also
    // why the points are taken by value.
    pts.back() = c.head(tip, tip - pts[pts.size() - 2]);
    c.stroke(polyline(pts, false));
}

void drawArcArrow(Canvas& c, const Numbers& n)
{
    const QPainterPath arc = arcPath(n);
    c.stroke(arc);
    // The path angle is counter-clockwise while y grows downwards here, hence the minus before the
    // sine below. The arc is not shortened; instead the tip is moved 1.5 units past its end along
    // the tangent, so that the head sticks out beyond the stroke.
    const double angle = arc.angleAtPercent(1.0) * kPi / 180.0;
    c.head(arc.pointAtPercent(1.0) + QPointF(std::cos(angle), -std::sin(angle)) * 1.5,
           QPointF(std::cos(angle), -std::sin(angle)));
}

void drawSphere(Canvas& c, double cx, double cy, double r)
{
    // The focal point sits 0.35 r up and to the left of the centre, which puts the highlight there
    // and makes the lower right rim the widest dark area.
    QRadialGradient g(QPointF(cx, cy), r, QPointF(cx - r * 0.35, cy - r * 0.35));
    g.setColorAt(0.0, c.colour.lighter(160));
    g.setColorAt(0.55, c.colour);
    g.setColorAt(1.0, c.colour.darker(260));
    c.fill(ellipsePath(cx, cy, r, r), QBrush(g));
}

// Fades through alpha alone and keeps the hue: with an opaque colour and r = 10, alpha is 255 at
// the centre, 140 at 4 units out and 0 at the rim.
void drawGlow(Canvas& c, double cx, double cy, double r)
{
    QRadialGradient g(QPointF(cx, cy), r);
    QColor edge = c.colour;
    edge.setAlpha(0);
    QColor half = c.colour;
    half.setAlpha(140);
    g.setColorAt(0.0, c.colour);
    g.setColorAt(0.4, half);
    g.setColorAt(1.0, edge);
    c.fill(ellipsePath(cx, cy, r, r), QBrush(g));
}

void drawGradientBar(Canvas& c, const Numbers& n)
{
    // Both ends have the same y, so the colour changes only along x, from full at the left edge to
    // transparent at the right, whatever the bar's height.
    QLinearGradient g(QPointF(n[0], 0), QPointF(n[0] + n[2], 0));
    QColor edge = c.colour;
    edge.setAlpha(0);
    g.setColorAt(0.0, c.colour);
    g.setColorAt(1.0, edge);
    c.fill(rectPath(n[0], n[1], n[2], n[3]), QBrush(g));
}

void drawGlobe(Canvas& c, double cx, double cy, double r)
{
    c.stroke(ellipsePath(cx, cy, r, r));
    c.stroke(ellipsePath(cx, cy, r * 0.42, r));
    c.stroke(ellipsePath(cx, cy, r, r * 0.36));
}

void drawPivot(Canvas& c, double cx, double cy, double r)
{
    c.stroke(ellipsePath(cx, cy, r, r));
    c.stroke(polyline({{cx - r - 2, cy}, {cx + r + 2, cy}}, false));
    c.stroke(polyline({{cx, cy - r - 2}, {cx, cy + r + 2}}, false));
    c.fill(ellipsePath(cx, cy, r * 0.32, r * 0.32));
}

void drawCorners(Canvas& c, const Numbers& n)
{
    // `l` is the length of the arms. A bracket is one stroke through its corner, so the pen's
    // round join closes it there.
    const double x0 = n[0], y0 = n[1], x1 = n[0] + n[2], y1 = n[1] + n[3], l = n[4];
    c.stroke(polyline({{x0, y0 + l}, {x0, y0}, {x0 + l, y0}}, false));
    c.stroke(polyline({{x1 - l, y0}, {x1, y0}, {x1, y0 + l}}, false));
    c.stroke(polyline({{x1, y1 - l}, {x1, y1}, {x1 - l, y1}}, false));
    c.stroke(polyline({{x0 + l, y1}, {x0, y1}, {x0, y1 - l}}, false));
}

void drawGrid(Canvas& c, const Numbers& n)
{
    const int cells = int(n[4]);
    c.stroke(rectPath(n[0], n[1], n[2], n[3]));
    // Only the inner lines are drawn, as the frame is already there. A box from x = 4, 16 wide,
    // with 4 cells gets lines at 8, 12 and 16; a count of 1 or less leaves just the frame, and the
    // division is never reached with 0.
    for (int i = 1; i < cells; ++i) {
        const double x = n[0] + n[2] * i / cells, y = n[1] + n[3] * i / cells;
        c.stroke(polyline({{x, n[1]}, {x, n[1] + n[3]}}, false));
        c.stroke(polyline({{n[0], y}, {n[0] + n[2], y}}, false));
    }
}

// Takes the centre, the inner and outer radius and the count. The first ray points right and the
// next ones follow clockwise, because y grows downwards.
void drawRays(Canvas& c, const Numbers& n)
{
    const int count = int(n[4]);
    for (int i = 0; i < count; ++i) {
        const double a = 2 * kPi * i / count;
        const QPointF d(std::cos(a), std::sin(a));
        c.stroke(polyline({QPointF(n[0], n[1]) + d * n[2], QPointF(n[0], n[1]) + d * n[3]}, false));
    }
}

void drawSpiral(Canvas& c, const Numbers& n)
{
    std::vector<QPointF> pts;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        // The curve starts straight above the centre at 15% of the radius and widens evenly to the
        // full radius over n[3] turns, clockwise when that is positive. A radius of 8 grows from
        // 1.2 to 8.
        const double t = double(i) / steps, a = -kPi / 2 + t * n[3] * 2 * kPi, r = n[2] * (0.15 + 0.85 * t);
        pts.emplace_back(n[0] + r * std::cos(a), n[1] + r * std::sin(a));
    }
    c.stroke(polyline(pts, false));
}

void drawVoxels(Canvas& c, const QString& mode, const Numbers& n)
{
    // Must be positive, since both loops advance by it.
    const double cell = n[6];
    // Starting a whole number of cells before 12 puts a lattice line through the middle of the
    // icon and still covers the left and top edges. With a cell of 5 the start is 12 - 5 x 3 = -3,
    // and the lines fall at -3, 2, 7, 12, 17 and 22.
    for (double y = 12 - cell * std::ceil(12 / cell); y < 24; y += cell)
        for (double x = 12 - cell * std::ceil(12 / cell); x < 24; x += cell) {
            // The centre of a cell decides for the whole cell, which gives the stepped outline.
            // The square is then inset by 0.3 on its sides, so neighbours stay 0.6 apart.
            const double mx = x + cell / 2, my = y + cell / 2;
            const bool inA = std::hypot(mx - n[0], my - n[1]) < n[2];
            const bool inB = std::hypot(mx - n[3], my - n[4]) < n[5];
            if (inBoolean(mode, inA, inB))
                c.fill(rectPath(x + 0.3, y + 0.3, cell - 0.6, cell - 0.6));
        }
}

// A regular polygon of n corners on a circle of radius r, the first corner
// at `turn` degrees from straight up, clockwise.
std::vector<QPointF> ngonPoints(const Numbers& n)
{
    std::vector<QPointF> pts;
    const int count = int(n[3]);
    for (int i = 0; i < count; ++i) {
        // Sine for x and minus cosine for y measure the angle from straight up, clockwise on a
        // y-down grid. Four corners with a turn of 45 start at the upper right and give a square
        // with level sides.
        const double a = (n[4] + 360.0 * i / count) * kPi / 180.0;
        pts.emplace_back(n[0] + n[2] * std::sin(a), n[1] - n[2] * std::cos(a));
    }
    return pts;
}

// Solids are built with y up and z towards the viewer; drawPlatonic flips y when it goes to the
// grid.
struct Vec3 {
    double x, y, z;
};

Vec3 operator*(const Vec3& a, double k)
{
    return {a.x * k, a.y * k, a.z * k};
}

double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The vector must not be zero, as its length is divided by.
Vec3 unit(const Vec3& a)
{
    return a * (1.0 / std::sqrt(dot(a, a)));
}

// Every even permutation of (a, b, c) with every choice of signs, for the
// solids whose corners are cyclic triples.
void addCyclic(std::vector<Vec3>& out, double a, double b, double c)
{
    // Adds 24 entries whatever the values. A zero component has no distinct negative, so repeats
    // appear: (1, 0, 0) yields only 6 different points and (0, 1, phi) only 12. Callers pass such
    // lists through unique().
    for (double sa : {-1.0, 1.0})
        for (double sb : {-1.0, 1.0})
            for (double sc : {-1.0, 1.0}) {
                const Vec3 v{sa * a, sb * b, sc * c};
                out.push_back(v);
                out.push_back({v.y, v.z, v.x});
                out.push_back({v.z, v.x, v.y});
            }
}

// Compares with a small tolerance and keeps the first of equal points in their original order.
// Repeated corners would enter a face's ring twice, and repeated directions would paint the same
// face and its edges again. The quadratic search is fine for lists of at most 32 points.
std::vector<Vec3> unique(const std::vector<Vec3>& in)
{
    std::vector<Vec3> out;
    for (const Vec3& v : in) {
        bool seen = false;
        for (const Vec3& w : out)
            seen = seen || (std::abs(v.x - w.x) + std::abs(v.y - w.y) + std::abs(v.z - w.z) < 1e-9);
        if (!seen)
            out.push_back(v);
    }
    return out;
}

// The corners of a regular solid and its face directions (the corners of
// its dual).
bool platonic(const QString& name, std::vector<Vec3>& corners, std::vector<Vec3>& normals)
{
    const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Vec3> cube, octa, tetra, icosa, dodeca;
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0})
            for (double z : {-1.0, 1.0}) {
                cube.push_back({x, y, z});
                // Every other corner of the cube, those whose coordinates have a positive product,
                // such as (1, 1, 1) and (1, -1, -1); these four form a regular tetrahedron.
                if (x * y * z > 0)
                    tetra.push_back({x, y, z});
            }
    addCyclic(octa, 1, 0, 0);
    addCyclic(icosa, 0, 1, phi);
    dodeca = cube;
    // The eight cube corners and these twelve lie on one sphere, since phi squared plus 1 / phi
    // squared is 3, like 1 + 1 + 1. The order 0, phi, 1/phi matters: with the last two swapped the
    // corners would no longer line up with the faces of the icosahedron built above.
    addCyclic(dodeca, 0, phi, 1 / phi);
    std::vector<Vec3> antiTetra;
    // A tetrahedron's face looks away from the corner opposite it, so its face directions are its
    // corners negated. The other solids simply pair up with their dual.
    for (const Vec3& v : tetra)
        antiTetra.push_back(v * -1.0);
    // Corners come first in a pair and face directions second; swapping the two lists of one solid
    // gives its dual, as the cube and octa rows show.
    const std::map<QString, std::pair<std::vector<Vec3>, std::vector<Vec3>>> solids = {
        {"tetra", {tetra, antiTetra}},
        {"cube", {cube, unique(octa)}},
        {"octa", {unique(octa), cube}},
        {"icosa", {unique(icosa), unique(dodeca)}},
        {"dodeca", {unique(dodeca), unique(icosa)}}};
    const auto it = solids.find(name);
    if (it == solids.end())
        return false;
    // An unknown name has already returned, leaving the caller's lists untouched. Scaling to unit
    // length here gives the five solids the same outer radius, so one size value suits them all.
    corners.clear();
    normals.clear();
    for (const Vec3& v : it->second.first)
        corners.push_back(unit(v));
    for (const Vec3& v : it->second.second)
        normals.push_back(unit(v));
    return true;
}

// Turned a little to the right and tipped towards the viewer, so that the
// top and two sides show.
Vec3 viewTurn(const Vec3& v, double yawDegrees, double pitchDegrees)
{
    // The turn about the vertical axis comes first and the tip about the horizontal one second,
    // which keeps that axis upright on screen. A positive yaw moves the front to the right and a
    // positive pitch brings the top towards the viewer.
    const double a = yawDegrees * kPi / 180.0, b = pitchDegrees * kPi / 180.0;
    const Vec3 yawed{v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)};
    return {yawed.x, yawed.y * std::cos(b) - yawed.z * std::sin(b), yawed.y * std::sin(b) + yawed.z * std::cos(b)};
}

// A regular solid, flat shaded by a light from the upper left, its faces
// towards the viewer only, with thin edges.
void drawPlatonic(Canvas& c, const QString& name, const Numbers& n)
{
    std::vector<Vec3> corners, normals;
    if (!platonic(name, corners, normals))
        return;
    // Fixed in the viewer's frame and compared with the turned face direction, so the light stays
    // at the upper left however the solid is turned.
    const Vec3 light = unit({-0.55, 0.75, 0.65});
    const QColor base = c.colour;
    for (const Vec3& face : normals) {
        // Below any dot product of two unit vectors, so the first corner always replaces it. It
        // ends as the distance of the face's plane from the centre.
        double top = -2;
        for (const Vec3& v : corners)
            top = std::max(top, dot(v, face));
        std::vector<Vec3> ring;
        // The corners of a face are those farthest along its direction. For a cube four corners
        // share the value 0.577; the tolerance absorbs rounding differences between them.
        for (const Vec3& v : corners)
            if (dot(v, face) > top - 1e-6)
                ring.push_back(v);
        const Vec3 seen = viewTurn(face, n[3], n[4]);
        // Faces turned away or seen edge-on are skipped. The solids are convex, so the remaining
        // faces don't cover one another and can be painted in any order.
        if (seen.z <= 1e-6 || ring.size() < 3)
            continue;
        // Around the face's own axis, in turn.
        const Vec3 u = unit({ring[0].x - face.x * top, ring[0].y - face.y * top, ring[0].z - face.z * top});
        const Vec3 w{face.y * u.z - face.z * u.y, face.z * u.x - face.x * u.z, face.x * u.y - face.y * u.x};
        // The ring is in the order of the corner list, which could give a crossed outline. Sorting
        // by the angle around the face direction, in the plane of u and w, makes it a proper
        // polygon. The face centre need not be subtracted, being perpendicular to both axes.
        std::sort(ring.begin(), ring.end(), [&](const Vec3& p, const Vec3& q) {
            return std::atan2(dot(p, w), dot(p, u)) < std::atan2(dot(q, w), dot(q, u));
        });
        std::vector<QPointF> pts;
        for (const Vec3& v : ring) {
            const Vec3 t = viewTurn(v, n[3], n[4]);
            pts.emplace_back(n[0] + t.x * n[2], n[1] - t.y * n[2]);
        }
        // A face turned from the light keeps 0.42 of the colour, and one straight towards it gets
        // the full 1.0.
        const double shade = 0.42 + 0.58 * std::max(0.0, dot(seen, light));
        c.p.fillPath(polyline(pts, true), scaled(base, shade));
        // The edge has its own pen and goes straight to the painter, so the recipe's width and
        // dashes don't affect it.
        QPen edge(scaled(base, 0.3), 0.45, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        c.p.strokePath(polyline(pts, true), edge);
    }
}

// A horizontal band of shading: light a third of the way across, dark at the edges.
QLinearGradient roundShade(const QColor& base, QPointF from, QPointF to)
{
    // The two points are in grid coordinates and only their difference sets the direction. For a
    // cylinder around x = 12 with rx = 6 the band runs from 6 to 18 and is lightest at 10.2.
    QLinearGradient g(from, to);
    g.setColorAt(0.0, scaled(base, 0.45));
    g.setColorAt(0.35, base.lighter(125));
    g.setColorAt(1.0, scaled(base, 0.38));
    return g;
}

// An upright cylinder: shaded side, lighter top cap.
void drawCylinder(Canvas& c, const Numbers& n)
{
    const double cx = n[0], cy = n[1], rx = n[2], ry = n[3], h = n[4];
    // h is the distance between the centres of the two ellipses, so the whole figure is h + 2 ry
    // high. Joining the lower ellipse rounds the bottom, and the cap is painted last to cover the
    // straight top edge.
    QPainterPath side = rectPath(cx - rx, cy - h / 2, 2 * rx, h).united(ellipsePath(cx, cy + h / 2, rx, ry));
    c.fill(side, QBrush(roundShade(c.colour, {cx - rx, 0}, {cx + rx, 0})));
    c.p.fillPath(ellipsePath(cx, cy - h / 2, rx, ry), c.colour.lighter(115));
}

// A capsule lying along x: a round-ended bar shaded top to bottom.
void drawCapsule(Canvas& c, const Numbers& n)
{
    const double cx = n[0], cy = n[1], length = n[2], r = n[3];
    QPainterPath body;
    // A corner radius of half the bar's height turns the ends into half circles, which are
    // included in the length.
    body.addRoundedRect(QRectF(cx - length / 2, cy - r, length, 2 * r), r, r);
    c.fill(body, QBrush(roundShade(c.colour, {0, cy - r}, {0, cy + r})));
}

// A helix seen from the side: the turns behind the axis dimmer than those in front.
void drawHelix(Canvas& c, const Numbers& n)
{
    const double cx = n[0], cy = n[1], r = n[2], h = n[3], turns = n[4];
    const int steps = 240;
    const QColor front = c.colour, back = scaled(c.colour, 0.5);
    auto at = [&](int i) {
        // The angle grows while the point climbs from bottom to top. The cosine serves as depth:
        // positive is in front, and its 0.3 r shift downwards makes the turns look like flattened
        // rings seen slightly from above.
        const double t = double(i) / steps, a = t * turns * 2 * kPi;
        return std::make_pair(QPointF(cx + r * std::sin(a), cy + h / 2 - h * t + r * 0.3 * std::cos(a)),
                              std::cos(a) >= 0);
    };
    // The back first, so that the front crosses over it.
    for (bool frontPass : {false, true}) {
        c.colour = frontPass ? front : back;
        for (int i = 0; i < steps; ++i) {
            // A short segment belongs to the pass of its starting point. The colour change needs
            // separate strokes, and their round caps hide the seams.
            const auto [p, isFront] = at(i);
            if (isFront == frontPass)
                c.stroke(polyline({p, at(i + 1).first}, false));
        }
    }
    c.colour = front;
}

// A pencil whose tip rests at (x, y), its body up and to the right: the sign
// that the figure is drawn by hand in the view.
void drawPen(Canvas& c, double x, double y, double size)
{
    // Two perpendicular directions at 45 degrees, one up and to the right, one down and to the
    // right. For size 10 the body is 3 wide and the point is 3.2 long.
    const QPointF tip(x, y), along(0.7071, -0.7071), side(0.7071, 0.7071);
    const double w = size * 0.3, point = size * 0.32;
    const QPointF neck = tip + along * point, end = tip + along * size;
    const QColor wasColour = c.colour;
    c.p.fillPath(polyline({neck + side * w / 2, end + side * w / 2, end - side * w / 2, neck - side * w / 2}, true),
                 namedColour("light"));
    c.p.fillPath(polyline({tip, neck + side * w / 2, neck - side * w / 2}, true), namedColour("accent"));
    c.p.strokePath(polyline({neck + side * w / 2, end + side * w / 2, end - side * w / 2, neck - side * w / 2,
                             neck + side * w / 2, tip, neck - side * w / 2},
                            false),
                   QPen(namedColour("dark"), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    c.colour = wasColour;
}

// Copies of a small mark spaced evenly along a cubic curve, each turned
// along the curve: "box" squares, "link" chain links lying alternately flat
// and edge-on, "tooth" zipper teeth alternating side to side, "bead"
// discs shrinking towards the end.
void drawAlong(Canvas& c, const QString& mark, const Numbers& n)
{
    QPainterPath path(QPointF(n[0], n[1]));
    path.cubicTo(n[2], n[3], n[4], n[5], n[6], n[7]);
    const int count = int(n[8]);
    const double size = n[9];
    for (int i = 0; i < count; ++i) {
        // The first mark sits at the start of the curve and the last at its end; a single mark
        // goes to the middle, which also avoids dividing by zero.
        const double t = count == 1 ? 0.5 : double(i) / (count - 1);
        // Equal steps of the curve's own parameter would crowd the marks where it bends tightly,
        // so the wanted length is first converted to a parameter.
        const QPointF at = path.pointAtPercent(path.percentAtLength(path.length() * t));
        const double angle = path.angleAtPercent(path.percentAtLength(path.length() * t));
        // Undone by the restore at the end of the loop body; otherwise the shifts and turns would
        // add up from mark to mark.
        c.p.save();
        c.p.translate(at);
        // Painter rotation is clockwise on screen and path angles are counter-clockwise, hence the
        // sign.
        c.p.rotate(-angle);
        if (mark == "box") {
            c.fill(rectPath(-size / 2, -size / 2, size, size));
        } else if (mark == "link") {
            if (i % 2 == 0)
                c.stroke(ellipsePath(0, 0, size * 0.62, size * 0.4));
            else
                c.stroke(polyline({{-size * 0.62, 0}, {size * 0.62, 0}}, false));
        } else if (mark == "tooth") {
            const double side = i % 2 == 0 ? -1 : 1;
            c.fill(rectPath(-size * 0.3, side > 0 ? 0 : -size * 0.9, size * 0.6, size * 0.9));
        } else {
            // Size 4 gives a radius of 2 at the start and 0.9 at the end.
            const double r = size * (1.0 - 0.55 * t) / 2;
            c.fill(ellipsePath(0, 0, r, r));
        }
        c.p.restore();
    }
}

// One drawing step: its argument count (-2: any even count of at least 4) and what it does.
struct Step {
    // Numbers only; a leading word is not counted. runStep checks this before the call, which is
    // why the step functions index their numbers without testing the size, so the count must cover
    // the highest index used.
    int count;
    std::function<void(Canvas&, const QString&, const Numbers&)> run;
};

using StepTable = std::map<QString, Step>;

// These steps draw nothing. What they set lasts until another step changes it, also across a "use"
// in either direction.
void addStateSteps(StepTable& t)
{
    t["w"] = {1, [](Canvas& c, const QString&, const Numbers& n) { c.width = n[0]; }};
    t["dash"] = {0, [](Canvas& c, const QString&, const Numbers&) { c.dashed = true; }};
    t["solid"] = {0, [](Canvas& c, const QString&, const Numbers&) { c.dashed = false; }};
    // Between "clear" and "draw" every step cuts its shape out of what is drawn.
    t["clear"] = {
        0, [](Canvas& c, const QString&, const Numbers&) { c.p.setCompositionMode(QPainter::CompositionMode_Clear); }};
    t["draw"] = {0, [](Canvas& c, const QString&, const Numbers&) {
                     c.p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                 }};
}

void addLineSteps(StepTable& t)
{
    t["line"] = {4, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(polyline(points(n), false)); }};
    t["poly"] = {-2, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(polyline(points(n), false)); }};
    t["shape"] = {-2, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(polyline(points(n), true)); }};
    t["fill"] = {-2, [](Canvas& c, const QString&, const Numbers& n) { c.fill(polyline(points(n), true)); }};
    t["quad"] = {6, [](Canvas& c, const QString&, const Numbers& n) {
                     QPainterPath path(QPointF(n[0], n[1]));
                     path.quadTo(n[2], n[3], n[4], n[5]);
                     c.stroke(path);
                 }};
    t["fillq"] = {6, [](Canvas& c, const QString&, const Numbers& n) {
                      QPainterPath path(QPointF(n[0], n[1]));
                      path.quadTo(n[2], n[3], n[4], n[5]);
                      path.closeSubpath();
                      c.fill(path);
                  }};
    t["curve"] = {8, [](Canvas& c, const QString&, const Numbers& n) {
                      QPainterPath path(QPointF(n[0], n[1]));
                      path.cubicTo(n[2], n[3], n[4], n[5], n[6], n[7]);
                      c.stroke(path);
                  }};
    t["arrow"] = {-2, [](Canvas& c, const QString&, const Numbers& n) { drawArrow(c, points(n)); }};
    // Two arrows from the midpoint outwards, so the shaft is shortened separately at both heads.
    t["arrow2"] = {4, [](Canvas& c, const QString&, const Numbers& n) {
                       const QPointF a(n[0], n[1]), b(n[2], n[3]), m = (a + b) / 2;
                       drawArrow(c, {m, a});
                       drawArrow(c, {m, b});
                   }};
    t["arc"] = {6, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(arcPath(n)); }};
    t["arcarrow"] = {6, [](Canvas& c, const QString&, const Numbers& n) { drawArcArrow(c, n); }};
    t["plus"] = {3, [](Canvas& c, const QString&, const Numbers& n) {
                     c.stroke(polyline({{n[0] - n[2], n[1]}, {n[0] + n[2], n[1]}}, false));
                     c.stroke(polyline({{n[0], n[1] - n[2]}, {n[0], n[1] + n[2]}}, false));
                 }};
    t["minus"] = {3, [](Canvas& c, const QString&, const Numbers& n) {
                      c.stroke(polyline({{n[0] - n[2], n[1]}, {n[0] + n[2], n[1]}}, false));
                  }};
}

void addShapeSteps(StepTable& t)
{
    t["circle"] = {3,
                   [](Canvas& c, const QString&, const Numbers& n) { c.stroke(ellipsePath(n[0], n[1], n[2], n[2])); }};
    t["disc"] = {3, [](Canvas& c, const QString&, const Numbers& n) { c.fill(ellipsePath(n[0], n[1], n[2], n[2])); }};
    t["ellipse"] = {4,
                    [](Canvas& c, const QString&, const Numbers& n) { c.stroke(ellipsePath(n[0], n[1], n[2], n[3])); }};
    t["oval"] = {4, [](Canvas& c, const QString&, const Numbers& n) { c.fill(ellipsePath(n[0], n[1], n[2], n[3])); }};
    t["rect"] = {4, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(rectPath(n[0], n[1], n[2], n[3])); }};
    t["box"] = {4, [](Canvas& c, const QString&, const Numbers& n) { c.fill(rectPath(n[0], n[1], n[2], n[3])); }};
    t["rrect"] = {5, [](Canvas& c, const QString&, const Numbers& n) {
                      QPainterPath path;
                      path.addRoundedRect(QRectF(n[0], n[1], n[2], n[3]), n[4], n[4]);
                      c.stroke(path);
                  }};
    // The dots have a fixed radius that ignores the stroke width, and the count rule means at
    // least two of them.
    t["dots"] = {-2, [](Canvas& c, const QString&, const Numbers& n) {
                     for (const QPointF& q : points(n))
                         c.fill(ellipsePath(q.x(), q.y(), 1.8, 1.8));
                 }};
    t["squares"] = {-2, [](Canvas& c, const QString&, const Numbers& n) {
                        for (const QPointF& q : points(n))
                            c.fill(rectPath(q.x() - 1.7, q.y() - 1.7, 3.4, 3.4));
                    }};
    t["corners"] = {5, [](Canvas& c, const QString&, const Numbers& n) { drawCorners(c, n); }};
    t["grid"] = {5, [](Canvas& c, const QString&, const Numbers& n) { drawGrid(c, n); }};
    t["rays"] = {5, [](Canvas& c, const QString&, const Numbers& n) { drawRays(c, n); }};
    t["spiral"] = {4, [](Canvas& c, const QString&, const Numbers& n) { drawSpiral(c, n); }};
    // centre, radius, corners, turn of the first corner in degrees
    t["ngon"] = {5, [](Canvas& c, const QString&, const Numbers& n) { c.stroke(polyline(ngonPoints(n), true)); }};
    t["ngonfill"] = {5, [](Canvas& c, const QString&, const Numbers& n) { c.fill(polyline(ngonPoints(n), true)); }};
    t["ngondots"] = {5, [](Canvas& c, const QString&, const Numbers& n) {
                         for (const QPointF& q : ngonPoints(n))
                             c.fill(rectPath(q.x() - 1.5, q.y() - 1.5, 3, 3));
                     }};
    t["helix"] = {5, [](Canvas& c, const QString&, const Numbers& n) { drawHelix(c, n); }};
    t["pen"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawPen(c, n[0], n[1], n[2]); }};
    // The along step takes a mark word (box, link, tooth, bead) before the
    // curve's four points, the count and the size.
    t["along"] = {10, [](Canvas& c, const QString& m, const Numbers& n) { drawAlong(c, m, n); }};
}

void addSolidSteps(StepTable& t)
{
    t["sphere"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawSphere(c, n[0], n[1], n[2]); }};
    t["glow"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawGlow(c, n[0], n[1], n[2]); }};
    t["hgrad"] = {4, [](Canvas& c, const QString&, const Numbers& n) { drawGradientBar(c, n); }};
    t["cube"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawCube(c, n[0], n[1], n[2], true); }};
    t["wirecube"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawCube(c, n[0], n[1], n[2], false); }};
    t["globe"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawGlobe(c, n[0], n[1], n[2]); }};
    t["pivot"] = {3, [](Canvas& c, const QString&, const Numbers& n) { drawPivot(c, n[0], n[1], n[2]); }};
    // The boolean steps take a mode word (union, inter, sub, bsub) before their numbers.
    t["csgfill"] = {6, [](Canvas& c, const QString& m, const Numbers& n) { c.fill(booleanPath(m, n)); }};
    t["csgline"] = {6, [](Canvas& c, const QString& m, const Numbers& n) { c.stroke(booleanPath(m, n)); }};
    t["vox"] = {7, [](Canvas& c, const QString& m, const Numbers& n) { drawVoxels(c, m, n); }};
    // The platonic step takes the solid's name (tetra, cube, octa, dodeca,
    // icosa) before its centre, radius, turn and tip in degrees.
    t["platonic"] = {5, [](Canvas& c, const QString& m, const Numbers& n) { drawPlatonic(c, m, n); }};
    t["cylinder"] = {5, [](Canvas& c, const QString&, const Numbers& n) { drawCylinder(c, n); }};
    t["capsule"] = {4, [](Canvas& c, const QString&, const Numbers& n) { drawCapsule(c, n); }};
}

// Built on the first call and shared from then on. Names must differ between the four groups,
// since a later assignment replaces an earlier one, and "use" and "c" are handled in runStep
// before the table is searched.
const StepTable& steps()
{
    static const StepTable table = [] {
        StepTable t;
        addStateSteps(t);
        addLineSteps(t);
        addShapeSteps(t);
        addSolidSteps(t);
        return t;
    }();
    return table;
}

// Must name the table's steps that read their word argument. For a step missing here the word
// would be parsed as a number and rejected.
bool wantsWord(const QString& name)
{
    return name == "c" || name == "csgfill" || name == "csgline" || name == "vox" || name == "platonic" ||
           name == "along";
}

// The recipes of the rows read so far, by path: "use <path>" draws one of
// them again inside another recipe (the same figure at another size or with
// more on it).
std::map<QString, QString>& recipes()
{
    static std::map<QString, QString> table;
    return table;
}

// Declared ahead because runStep and runRecipe call each other through "use".
QString runRecipe(Canvas& canvas, const QString& recipe);

// Runs one step; returns an error text, empty when it ran.
QString runStep(Canvas& canvas, const QString& text)
{
    QStringList words = text.split(' ', Qt::SkipEmptyParts);
    // An empty step is no error, so a recipe may end with a semicolon.
    if (words.isEmpty())
        return {};
    const QString name = words.takeFirst();
    if (name == "use") {
        const auto earlier = recipes().find(words.value(0));
        if (words.size() != 1 || earlier == recipes().end())
            return "no earlier row \"" + words.value(0) + "\" to use";
        // The earlier recipe is replayed as text on the same canvas: it starts with the current
        // colour, width and mode, and its own changes remain for the steps after it.
        return runRecipe(canvas, earlier->second);
    }
    if (name == "c") {
        if (words.size() != 1 || !namedColour(words[0]).isValid())
            return "bad colour in \"" + text + "\"";
        canvas.colour = namedColour(words[0]);
        return {};
    }
    const auto it = steps().find(name);
    if (it == steps().end())
        return "unknown step \"" + name + "\"";
    // Taken off before the numbers are parsed. If nothing follows the name the word stays empty
    // and the count check below reports the step.
    const QString word = wantsWord(name) && !words.isEmpty() ? words.takeFirst() : QString();
    Numbers n;
    for (const QString& w : words) {
        bool ok = false;
        n.push_back(w.toDouble(&ok));
        if (!ok)
            return "not a number in \"" + text + "\"";
    }
    const int count = it->second.count;
    // For a "poly", 2 2 22 2 12 20 fits with six values; five values, or a single point, are
    // refused.
    const bool fits = count == -2 ? n.size() >= 4 && n.size() % 2 == 0 : int(n.size()) == count;
    if (!fits)
        return "wrong number of values in \"" + text + "\"";
    it->second.run(canvas, word, n);
    return {};
}

QString runRecipe(Canvas& canvas, const QString& recipe)
{
    // Stops at the first error. Steps before it have already been painted, but writeIcon then
    // drops the image.
    for (const QString& step : recipe.split(';')) {
        const QString error = runStep(canvas, step.trimmed());
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QString drawIcon(QImage& image, const QString& recipe)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 24 x 24 grid to the image, with a factor of 0.667 for 16 pixels. Width and height
    // are scaled separately, so an icon that is not square is stretched.
    painter.scale(image.width() / 24.0, image.height() / 24.0);
    Canvas canvas(painter);
    return runRecipe(canvas, recipe);
}

bool writeIcon(const QString& file, const QSize& size, const QString& recipe)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    // Drawing comes before the folder is made, so a bad recipe leaves nothing on disk. The painter
    // lives inside drawIcon and is finished before the image is converted and written.
    const QString error = drawIcon(image, recipe);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(file).path())) {
        std::fprintf(stderr, "cannot make the folder of %s\n", qPrintable(file));
        return false;
    }
    // The format is set here and not left to the writer: ".ico" in lower case selects an icon
    // file, and other names get PNG data.
    QImageWriter writer(file, file.endsWith(".ico") ? "ico" : "png");
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

// Returns 2 for wrong usage and 1 for a failure. The first failing row ends the run, and icons
// written before it stay in the output folder.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s icons.tsv output-folder\n", argv[0]);
        return 2;
    }
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    QTextStream in(&table);
    int written = 0;
    // Skipped lines are counted too, so the number in an error message is the real line of the
    // table.
    for (int row = 1; !in.atEnd(); ++row) {
        const QString line = in.readLine();
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        // path, width x height, what the icon stands for, recipe
        const QStringList cols = line.split('\t');
        const QStringList dims = cols.value(1).split('x');
        // Missing columns and text that is not a number become 0, and a size with a zero or
        // negative side counts as empty. "24" alone gives 24 x 0 and is refused by the test below.
        const QSize size(dims.value(0).toInt(), dims.value(1).toInt());
        if (cols.size() != 4 || size.isEmpty()) {
            std::fprintf(stderr, "%s:%d: expected path, size, meaning and recipe\n", argv[1], row);
            return 1;
        }
        if (!writeIcon(root + '/' + cols[0], size, cols[3]))
            return 1;
        // Stored only after the icon is written, so "use" finds just the rows above. The key is
        // the path as it stands in the table, without the output folder, and a repeated path
        // replaces the earlier recipe.
        recipes()[cols[0]] = cols[3];
        ++written;
    }
    std::printf("%d icons written\n", written);
    return 0;
}
