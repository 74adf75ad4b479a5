/*
 * Shapes a drawn path and writes it into the element being drawn. The path is smoothed and given
 * its stroke profile first; rewriteDrawnElement then picks a writer by creation kind. Outlines,
 * fans and curves are written from the whole path at each update, while a solid grows by one hull
 * piece at a time and keeps its earlier record counts so that the last piece can be replaced. Some
 * work, such as refining an outline or scaling a tube section, waits for the final update.
 */
#include "Interaction/ToolDrawing.h"

#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Mesh/ConvexHullBuilder.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Mesh/MeshFromPoints.h"
#include "Scene/Elements/Mesh/MeshMerge.h"
#include "Scene/Elements/Swept/AxisSection.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tam {

void applyStrokeProfile(const std::vector<vec3>& points, std::vector<float>& radii, StrokeProfileKind profile)
{
    if (profile == StrokeProfileKind::spUniform || points.empty())
        return;
    // Distances along the path, not point indices, drive the profile, so unevenly spaced points
    // still fade evenly.
    std::vector<double> along(points.size(), 0.0);
    for (std::size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + double((points[i] - points[i - 1]).length());
    const double L = along.back();
    if (!(L > 0.0) || !std::isfinite(L))
        return; // no length to spread the profile over: every factor is 1
    const std::size_t n = std::min(points.size(), radii.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double s = along[i];
        double t = 1.0;
        switch (profile) {
        case StrokeProfileKind::spFadeIn:
            t = std::sin(s * (kPi / 2) / L);
            break;
        case StrokeProfileKind::spFadeOut:
            t = std::cos(s * (kPi / 2) / L);
            break;
        case StrokeProfileKind::spFadeInOut:
            t = std::sin(s * kPi / L);
            break;
        default:
            break;
        }
        // The factor runs from 0.1 to 1, so a faded end keeps a tenth of its radius. With a fade
        // in, a radius of 5 starts at 0.5 and is about 3.68 halfway along.
        radii[i] *= float(0.1 + 0.9 * t);
    }
}

void shapeDrawnPath(DrawnPath& path, bool closed, bool smooth, StrokeProfileKind profile)
{
    if (smooth) {
        smoothPathPoints(path.points, path.sharp, closed, kDrawSmoothingPasses);
        // With another profile the radii are left unsmoothed. The profile itself comes after the
        // smoothing because it measures the length of the smoothed points.
        if (profile == StrokeProfileKind::spUniform)
            smoothPathValues(path.radii, path.sharp, closed, kDrawSmoothingPasses);
    }
    applyStrokeProfile(path.points, path.radii, profile);
}

bool drawsAxisFirst(CreationKind kind)
{
    return kind == CreationKind::tcRevolutonDraw || kind == CreationKind::tcFan;
}

bool drawnPathClosed(bool drawClosedOption, CreationKind kind)
{
    return drawClosedOption || closesDrawnPath(kind);
}

namespace {

// The radii as diameters and their mean; false when they all lie within 1%
// of the mean, so that one size serves the whole path.
bool variedDiameters(const std::vector<float>& radii, std::vector<float>& diameters, float& mean)
{
    diameters.clear();
    double sum = 0;
    for (float r : radii) {
        diameters.push_back(2.0f * r);
        sum += 2.0 * double(r);
    }
    mean = diameters.empty() ? 0.0f : float(sum / double(diameters.size()));
    // The tolerance is relative to each diameter: against a mean of 10, 10.05 passes as equal
    // while 10.2 counts as varied. A diameter of 0 counts as varied whatever the mean. An empty
    // list gives mean 0 and false.
    for (float d : diameters)
        if (std::abs(d - mean) >= 0.01f * std::abs(d))
            return true;
    return false;
}

void rewriteOutline(Mesh& mesh, const DrawnPath& path, bool final)
{
    std::deque<dvec3> outline;
    for (const vec3& p : path.points)
        outline.push_back(dvec3(p));
    mesh.fillPolygon(std::move(outline), final ? Refinement::Inside : Refinement::None, TriangulationDomain::Enclosed);
}

// The fan is made again from the whole path at every update: a pair of
// vertices (the first point and point i) per path point, and a quad between
// consecutive pairs. Grown one update at a time, it would keep the points
// that Backspace takes away and gain a quad for every frame of a drag.
void rewriteFan(Mesh& mesh, const DrawnPath& path)
{
    mesh.clear();
    for (const vec3& p : path.points) {
        mesh.addVertex(path.points.front());
        mesh.addVertex(p);
        const int c = int(mesh.verts.size());
        // The order walks round the quad: along the earlier pair, then back along the new one.
        // Three path points give 6 vertices and the quads 0, 1, 3, 2 and 2, 3, 5, 4.
        if (c >= 4)
            mesh.addFace({c - 4, c - 3, c - 1, c - 2});
    }
}

void rewriteTube(AxisSection& surface, const DrawnPath& path, const DrawnElementUpdate& u)
{
    if (!surface.Axis)
        return;
    std::vector<float> diameters;
    float mean = 0;
    if (variedDiameters(path.radii, diameters, mean)) {
        surface.Axis->setPoints(path.points, diameters, path.sharp, u.Closed);
        return;
    }
    surface.Axis->setPoints(path.points, path.sharp, u.Closed);
    // The scaling below multiplies the matrix already in the surface, so it must run once: at a
    // mean of 2, three updates would enlarge the section 8 times.
    if (!u.Final)
        return;
    // One size for the whole tube: the section carries it, its place kept.
    mat34 section = surface.SectionMatrix;
    // The first nine entries are the linear part; the origin after them is left alone.
    for (int i = 0; i < 9; ++i)
        section.m[i] *= double(mean);
    surface.SectionMatrix = section;
    surface.setBuffersDirty(true);
    surface.touch();
}

void rewriteItemCurve(Curve& curve, const DrawnPath& path, bool closed)
{
    std::vector<float> diameters;
    float mean = 0;
    if (variedDiameters(path.radii, diameters, mean)) {
        curve.setPoints(path.points, diameters, path.sharp, closed);
        return;
    }
    curve.setPoints(path.points, path.sharp, closed);
    // A curve of this type takes the mean diameter as its spacing, so the distance between items
    // follows their size.
    if (UCurve* resampled = dynamic_cast<UCurve*>(&curve))
        resampled->Spacing = mean;
}

// The template points of a hull element placed at path point i.
void placeTemplate(const MeshFromPoints& mesh, const DrawnPath& path, std::size_t i, std::deque<vec3>& out)
{
    // The template is made for radius 1: at radius 2, a template point (1, 0, 0) lands 2 units
    // from the path point.
    for (const vec3& t : mesh.Points)
        out.push_back(path.points[i] + path.radii[i] * t);
}

void rewriteHull(ConvexHull& hull, const DrawnPath& path, bool final)
{
    std::deque<vec3> points;
    if (path.points.size() == 2)
        placeTemplate(hull, path, 0, points);
    placeTemplate(hull, path, path.points.size() - 1, points);
    buildConvexHull(hull, points, final);
    hull.touch();
}

// The record counts a solid had before its last hull piece, so that the
// piece can be replaced.
void saveCounts(SolidDraw& solid)
{
    solid.Settings[0] = int(solid.verts.size());
    solid.Settings[1] = int(solid.edges.size());
    solid.Settings[2] = int(solid.faces.size());
    solid.Settings[3] = solid.ComponentCount;
    solid.Settings[4] = solid.PatchCount;
}

void cutBackToSavedCounts(SolidDraw& solid)
{
    // The minimum keeps a resize from growing the lists when the solid now holds fewer records
    // than were saved.
    solid.resizeVertices(std::min(solid.Settings[0], int(solid.verts.size())));
    solid.resizeEdges(std::min(solid.Settings[1], int(solid.edges.size())));
    solid.resizeFaces(std::min(solid.Settings[2], int(solid.faces.size())));
    solid.ComponentCount = solid.Settings[3];
    solid.PatchCount = solid.Settings[4];
    solid.rebuild(BoundsMode::BoxOnly);
}

void rewriteSolid(SolidDraw& solid, const DrawnPath& path, const DrawnElementUpdate& u)
{
    // Relies on the caller having turned away an empty path; otherwise the subtraction would wrap
    // around. With a single point both template copies land on it.
    const std::size_t last = path.points.size() - 1;
    std::deque<vec3> points;
    placeTemplate(solid, path, last > 0 ? last - 1 : 0, points);
    placeTemplate(solid, path, last, points);
    // Cutting back comes before saving, so the saved counts again describe the solid without the
    // new piece. If 8 vertices were saved and the old piece brought the total to 20, the solid
    // returns to 8, saves 8 and takes the new piece. A replacement therefore needs an earlier call
    // that saved counts.
    if (u.ReplaceLastPiece)
        cutBackToSavedCounts(solid);
    saveCounts(solid);
    MeshFromPoints piece;
    buildConvexHull(piece, points, u.Final);
    appendMesh(solid, piece, mat34());
    solid.touch();
}

} // namespace

void rewriteDrawnElement(Element& element, const DrawnPath& path, const DrawnElementUpdate& u)
{
    // The writers index the three lists together, so lists of unequal length are refused and the
    // element stays unchanged.
    if (path.radii.size() != path.points.size() || path.sharp.size() != path.points.size())
        return;
    const CreationKind kind = u.Kind;
    // Kinds that draw an axis first may arrive before the path has a point; an empty path then
    // clears a fan. The hull and solid writers read the last point and depend on this return.
    if (path.points.empty() && !drawsAxisFirst(kind))
        return;
    // In each branch an element whose type does not fit the kind is left untouched, because the
    // cast gives null.
    if (kind == CreationKind::tcProfile) {
        if (Mesh* mesh = dynamic_cast<Mesh*>(&element))
            rewriteOutline(*mesh, path, u.Final);
    } else if (kind == CreationKind::tcCurve) {
        if (Curve* curve = dynamic_cast<Curve*>(&element))
            curve->setPoints(path.points, path.sharp, u.Closed);
    } else if (kind == CreationKind::tcRevolutonDraw) {
        AxisSection* surface = dynamic_cast<AxisSection*>(&element);
        if (surface && surface->Axis)
            surface->Axis->setPoints(path.points, path.sharp, u.Closed);
    } else if (kind == CreationKind::tcFan) {
        if (Mesh* mesh = dynamic_cast<Mesh*>(&element))
            rewriteFan(*mesh, path);
    } else if (kind == CreationKind::tcTubeDraw || kind == CreationKind::tcSolidTubeDraw) {
        if (AxisSection* surface = dynamic_cast<AxisSection*>(&element))
            rewriteTube(*surface, path, u);
    } else if (isDrawnRepeatKind(kind)) {
        if (Curve* curve = dynamic_cast<Curve*>(&element))
            rewriteItemCurve(*curve, path, u.Closed);
    } else if (kind == CreationKind::tcHull) {
        if (ConvexHull* hull = dynamic_cast<ConvexHull*>(&element))
            rewriteHull(*hull, path, u.Final);
    } else if (kind == CreationKind::tcSolidDraw) {
        if (SolidDraw* solid = dynamic_cast<SolidDraw*>(&element))
            rewriteSolid(*solid, path, u);
    }
}

} // namespace tam
