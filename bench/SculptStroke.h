#pragma once
// A Clay stroke on a polygon mesh of a million vertices, as the view runs it,
// shared by the benchmarks of a sculpt step and of the undo of a stroke:
// the brush holds a tenth of the vertices. Needs a GL context.
#include "Torus.h"
#include "input/Sculptor.h"
#include "input/InteractionTypes.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "memory/Shared.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tam::bench {

struct Setup {
    Torus torus{1000, 4};           // 1,000,000 vertices
    vec3 centre = vec3(2.7f, 0, 0); // on the outer equator
    vec3 normal = vec3(1, 0, 0);
    float radius = 0; // holds a tenth of the vertices
    std::vector<int> touched;
};

inline const Setup& setup()
{
    static const Setup s = [] {
        Setup t;
        std::vector<float> d;
        for (const vec3& p : t.torus.points)
            d.push_back((p - t.centre).lengthSquared());
        std::vector<float> sorted = d;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 10), sorted.end());
        t.radius = std::sqrt(sorted[sorted.size() / 10]);
        for (int i = 0; i < int(d.size()); ++i)
            if (d[std::size_t(i)] < t.radius * t.radius)
                t.touched.push_back(i);
        return t;
    }();
    return s;
}

inline BrushPoint sample(const vec3& position, const Setup& s)
{
    BrushPoint p;
    p.position = position;
    p.normal = s.normal;
    p.radius = s.radius;
    return p;
}

// A mesh of the torus with its buffers made, and a running Clay stroke on it.
class StrokeOnMesh {
public:
    StrokeOnMesh()
    {
        const Setup& s = setup();
        mesh_ = new Mesh;
        element_ = Shared<Element>(mesh_);
        addTorus(*mesh_, s.torus);
        mesh_->rebuild(BoundsMode::BoxOnly);
        mesh_->compile();
        stroke_.Mode = SculptMode::smClay;
        stroke_.Axis = s.normal;
        list_.push_back(&stroke_);
        restart();
    }

    // The stroke's first touch; again, once the last stroke has finished,
    // for a new stroke over the same region.
    void restart()
    {
        const Setup& s = setup();
        stroke_.Points.clear();
        stroke_.start();
        stroke_.Points.push_back(sample(s.centre, s));
        mesh_->sculpt(list_, element_, nullptr);
        uploadPositions();
        stroke_.update();
    }

    // One frame of the stroke: the pointer moves a little up and back down,
    // so that every step touches the same region.
    void step()
    {
        const Setup& s = setup();
        const float dy = (++steps_ % 2 ? 0.02f : -0.02f) * s.radius;
        stroke_.Points.push_back(sample(s.centre + vec3(0, dy, 0), s));
        mesh_->sculpt(list_, element_, nullptr);
        uploadPositions();
    }

    // The end of the stroke: the write-back and the normals of the mesh.
    void finish()
    {
        stroke_.finish();
        stroke_.Points.push_back(sample(setup().centre, setup()));
        mesh_->sculpt(list_, element_, nullptr);
    }

    Mesh& mesh() { return *mesh_; }

private:
    // The view compiles the element each frame; while a stroke runs every
    // second compile uploads the positions of the stroke copy.
    void uploadPositions()
    {
        mesh_->compile();
        mesh_->compile();
    }

    Mesh* mesh_ = nullptr;
    Shared<Element> element_;
    Sculptor stroke_;
    StrokeList list_;
    int steps_ = 0;
};

} // namespace tam::bench
