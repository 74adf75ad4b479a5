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
// and are not reentrant: call them on one thread at a time. Given chunks
// made for the same points, a kernel visits only the chunks a copy may reach
// (with the same result) and marks those it moved.
#include "Deformers/BrushFrames.h"
#include "Deformers/StampImage.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

namespace tam {

// The bounds of a point array in chunks of consecutive points, so that a
// kernel passes over the chunks its region cannot reach: a step then costs
// what the brush touches, not the size of the array. Kernels given one also
// mark the chunks whose points they moved. The boxes must follow every
// change of the points (reset, or moved() for the chunks that changed).
class PointChunks {
public:
    static constexpr int kChunk = 64; // points of a chunk
    static constexpr int kGroup = 64; // chunks under one box of their own
    // Boxes of every chunk of points[0, n); no chunk marked.
    void reset(const vec3* points, int n);
    int pointCount() const { return n_; }
    int chunkCount() const { return int(Moved.size()); }
    // False only when no point of the chunk lies at a squared distance
    // below limit from centre, as the kernels compute it; NaN anywhere
    // answers true.
    bool mayReach(int chunk, const vec3& centre, float limit) const
    {
        return reaches(&box_[6 * std::size_t(chunk)], centre, limit);
    }
    bool groupMayReach(int group, const vec3& centre, float limit) const
    {
        return reaches(&groupBox_[6 * std::size_t(group)], centre, limit);
    }
    // The box of a chunk whose points changed, and of its group unless the
    // caller refreshes that once for several chunks; marks the chunk.
    void moved(const vec3* points, int chunk, bool withGroup = true);
    void refreshGroup(int group) { groupBox(group); }
    // Per chunk: moved since the caller cleared the mark.
    std::vector<uint8_t> Moved;

private:
    static bool reaches(const float* box, const vec3& centre, float limit);
    void chunkBox(const vec3* points, int chunk);
    void groupBox(int group);
    int n_ = 0;
    std::vector<float> box_;      // min x y z, max x y z per chunk
    std::vector<float> groupBox_; // the same per group of chunks
};

// Pushes towards the height elevation * radius over the plane of each
// sample, along its normal (negated unless keepNormal). Add, Sub, Clay,
// Scrape and Flatten.
void deformerAddSub(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& normals,
                    float radius, float falloff, float strength, float elevation, bool keepNormal,
                    PointChunks* chunks = nullptr);
// A box-shaped chisel along the stroke direction, inside the sphere of radius
// radius * sqrt(2). falloff is not used. Chisel and Carve.
void deformerAddSubDir(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                       const std::vector<vec3>& normals, float radius, float falloff, float strength, float elevation,
                       bool keepNormal, PointChunks* chunks = nullptr);
// Presses the image along the normal over the square of half-side about
// |directions[0]| around each centre (or from the centre towards the
// direction unless centred); mirrored copies flip the image across. Nothing
// moves when the first direction is zero. The four stamp modes.
void deformerAddSubStamp(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                         const std::vector<vec3>& normals, const std::vector<bool>& mirrored, const StampImage& image,
                         float strength, bool add, bool centred, PointChunks* chunks = nullptr);
// A sharp groove or ridge along the stroke, inside the sphere of radius
// radius * sqrt(2). Crease and Ridge.
void deformerCrease(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                    const std::vector<vec3>& normals, float radius, float falloff, float strength, bool negateNormal,
                    PointChunks* chunks = nullptr);
// Drags the region along by the displacement of each copy: fully within
// radius * falloff (everywhere inside from falloff 1 on), fading to nothing
// at the radius. Deform.
void deformerDeform(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& displacements,
                    float radius, float falloff, PointChunks* chunks = nullptr);
// Drags along the third axis of each frame by weight, with a swirl that
// keeps the volume. DeformVolume.
void deformerDeformVolume(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<BrushFrame>& frames,
                          float weight, float radius, PointChunks* chunks = nullptr);
// Pulls towards the centres (a negative amount pushes away). Grow and Pinch.
void deformerPinch(int n, vec3* points, const std::vector<vec3>& centres, float amount, float radius,
                   PointChunks* chunks = nullptr);
// Turns about the axis through each centre by the angle of cosine and sine,
// fading to nothing at the radius. The axes are used as given. Twist.
void deformerTwist(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& axes, float radius,
                   float cosine, float sine, PointChunks* chunks = nullptr);

// The weight of a point at distance ratio s = |d| / radius under a falloff:
// 0 at the rim rising to 1 at the inner radius falloff * radius, clamped to
// [0, 1] on both sides. From falloff 1 on the ramp lies outside the rim: 0
// inside the radius (so AddSub moves nothing), rising beyond it; at falloff
// 1 exactly it is 0 up to the rim and 1 beyond.
float falloffWeight(float s, float falloff);

} // namespace tam
