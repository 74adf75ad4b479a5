#pragma once
// What the X server shows, as pixels, and the few measures the outside test
// takes of it: how many pixels of a region changed, and an image of a region
// for the stated-limit comparisons of ImageCompare.h.
#include "ImageCompare.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tam::test {

struct Point {
    int x = 0, y = 0;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Point centre() const { return {x + width / 2, y + height / 2}; }
    // The part of this rectangle inside bounds.
    Rect within(const Rect& bounds) const;
};

struct Disc {
    Point centre;
    int radius = 0;

    bool contains(Point p) const;
    long area() const;
    Rect bounds() const { return {centre.x - radius, centre.y - radius, 2 * radius + 1, 2 * radius + 1}; }
    // The point at the given fractions of the radius from the centre (right and down positive).
    Point at(double right, double down) const;
};

// Which pixels take part in a measure (every one when empty).
using PointMask = std::function<bool(Point)>;

struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, top row first

    bool empty() const { return pixels.empty(); }
    Rect bounds() const { return {0, 0, width, height}; }
    uint32_t at(Point p) const { return pixels[std::size_t(p.y) * std::size_t(width) + std::size_t(p.x)]; }
};

// Pixels of the region, among those the mask lets through, that differ
// between the images by more than tolerance in any channel (0..255).
long changedPixels(const ScreenImage& a, const ScreenImage& b, const Rect& region, const PointMask& mask = {},
                   int tolerance = 0);

// The region as an RGB image (0..255, top row first) for imagesMatch.
Image imageOf(const ScreenImage& screen, const Rect& region);

// Writes the screen as a PNG into the folder of failure images; the path.
std::string saveScreen(const ScreenImage& screen, const std::string& name);

} // namespace tam::test
