#pragma once
#include "math/Vector3.h"

#include <cstdint>

namespace tam {

// Circles, segments and points drawn over the image. Matrices are 16 floats
// in OpenGL's column order (a projection times model-view matrix, "pmv");
// colours are red, green, blue, alpha bytes. The overlay programs stay
// current after the call.

// segments vertices of the unit circle of the frame, as a line loop or points.
void drawUnitCircle(const float matrix[16], const uint8_t rgba[4], int segments, bool points);
// A circle of that radius about center, perpendicular to normal.
void drawCircle(float radius, const vec3& normal, const vec3& center, const float pmv[16], const uint8_t rgba[4],
                int segments, bool points);
// The segment from the frame's origin to the tip of its x axis.
void drawUnitSegment(const float matrix[16], const uint8_t rgba[4]);
void drawSegment(const vec3& from, const vec3& to, const float pmv[16], const uint8_t rgba[4]);
// One point of size pixels at the transformed origin (w taken as 1).
void drawUnitPoint(const float matrix[16], const uint8_t rgba[4], float size);
void drawPoint(const float pmv[16], const vec3& position, const uint8_t rgba[4], float size);

} // namespace tam
