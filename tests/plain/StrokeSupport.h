#pragma once
// Sculpt strokes on an element, driven as the view drives them, and the
// brush samples they take.
#include "Deformers/StampImage.h"
#include "Scene/Element.h"
#include "input/Sculptor.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tam::test {

// A brush sample at a point, the brush facing +z.
inline BrushPoint brushAt(float x, float y, float z, float radius = 1.0f)
{
    BrushPoint p;
    p.position = vec3(x, y, z);
    p.normal = vec3(0, 0, 1);
    p.radius = radius;
    return p;
}

// A stroke of one or more copies, driven the way the view drives it: each
// frame every copy changes state and takes one sample, then the element
// sculpts.
class Stroke {
public:
    Stroke(Shared<Element> element, SculptMode mode, int copies = 1) : element_(std::move(element))
    {
        for (int i = 0; i < copies; ++i) {
            copies_.push_back(std::make_unique<Sculptor>());
            copies_.back()->Mode = mode;
            copies_.back()->Axis = vec3(0, 0, 1);
            list_.push_back(copies_.back().get());
        }
    }
    // One sample per copy: the same point for every copy unless given per copy.
    void start(const std::vector<BrushPoint>& p) { frame(&Gesture::start, p); }
    void update(const std::vector<BrushPoint>& p) { frame(&Gesture::update, p); }
    void finish(const std::vector<BrushPoint>& p) { frame(&Gesture::finish, p); }
    Sculptor& copy(int i) { return *copies_[std::size_t(i)]; }
    const StampImage* stamp = nullptr;

private:
    void frame(void (Gesture::*step)(), const std::vector<BrushPoint>& p)
    {
        for (std::size_t i = 0; i < copies_.size(); ++i) {
            (copies_[i].get()->*step)();
            copies_[i]->Points.push_back(p[std::min(i, p.size() - 1)]);
        }
        element_->sculpt(list_, element_, stamp);
    }

    Shared<Element> element_;
    std::vector<std::unique_ptr<Sculptor>> copies_;
    StrokeList list_;
};

} // namespace tam::test
