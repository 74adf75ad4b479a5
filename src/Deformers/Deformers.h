#pragma once
// The brush kernels that deform a flat array of points on the processor:
// the arithmetic of the sculpt brushes for meshes and curves. A kernel knows
// nothing of either. It gets the points (the stroke copy, moved in place),
// one entry per symmetric copy of the stroke in each per-copy vector, and
// the brush values. Every copy reads the points as they were on entry, and
// the contributions of the copies add up.
//
// The region test is strict (a point exactly on the limit stays), and a
// radius or weight of zero moves nothing. The kernels use scratch memory
// and are not reentrant: call them on one thread at a time.
#include "Deformers/BrushFrames.h"
#include "Deformers/StampImage.h"
#include "math/Vector3.h"

#include <vector>

namespace tam {

// Pushes towards the height elevation * radius over the plane of each
// sample, along its normal (negated unless keepNormal). Add, Sub, Clay,
// Scrape and Flatten.
void deformerAddSub(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& normals,
                    float radius, float falloff, float strength, float elevation, bool keepNormal);
// A box-shaped chisel along the stroke direction, inside the sphere of radius
// radius * sqrt(2). falloff is not used. Chisel and Carve.
void deformerAddSubDir(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                       const std::vector<vec3>& normals, float radius, float falloff, float strength, float elevation,
                       bool keepNormal);
// Presses the image along the normal over the square of half-side about
// |directions[0]| around each centre (or from the centre towards the
// direction unless centred); mirrored copies flip the image across. Nothing
// moves when the first direction is zero. The four stamp modes.
void deformerAddSubStamp(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                         const std::vector<vec3>& normals, const std::vector<bool>& mirrored, const StampImage& image,
                         float strength, bool add, bool centred);
// A sharp groove or ridge along the stroke, inside the sphere of radius
// radius * sqrt(2). Crease and Ridge.
void deformerCrease(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                    const std::vector<vec3>& normals, float radius, float falloff, float strength, bool negateNormal);
// Drags the region along by the displacement of each copy: fully within
// radius * falloff (everywhere inside from falloff 1 on), fading to nothing
// at the radius. Deform.
void deformerDeform(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& displacements,
                    float radius, float falloff);
// Drags along the third axis of each frame by weight, with a swirl that
// keeps the volume. DeformVolume.
void deformerDeformVolume(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<BrushFrame>& frames,
                          float weight, float radius);
// Pulls towards the centres (a negative amount pushes away). Grow and Pinch.
void deformerPinch(int n, vec3* points, const std::vector<vec3>& centres, float amount, float radius);
// Turns about the axis through each centre by the angle of cosine and sine,
// fading to nothing at the radius. The axes are used as given. Twist.
void deformerTwist(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& axes, float radius,
                   float cosine, float sine);

// The weight of a point at distance ratio s = |d| / radius under a falloff:
// 0 at the rim rising to 1 at the inner radius falloff * radius, clamped to
// [0, 1] on both sides. From falloff 1 on the ramp lies outside the rim: 0
// inside the radius (so AddSub moves nothing), rising beyond it; at falloff
// 1 exactly it is 0 up to the rim and 1 beyond.
float falloffWeight(float s, float falloff);

} // namespace tam
