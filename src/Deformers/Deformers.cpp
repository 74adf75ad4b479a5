#include "Deformers/Deformers.h"

#include "util/Parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAM_EIGHT_WIDE 1
#endif

namespace tam {

namespace {

// Points handled per pass: the displacements of one block stay in the cache
// while every copy adds to them, so the points are read from memory once
// and written once whatever the number of copies.
constexpr int kBlock = 4096;

inline float sat(float x)
{
    return x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f);
}

// The ramp's width, and the inverse the kernels scale by rather than divide
// by (a division for each point held them back). A width of 0, or one so
// small that its inverse overflows (a falloff of 1, or within a denormal of
// it), makes the ramp a step.
struct Ramp {
    float scale;
    bool step;

    explicit Ramp(float falloff)
    {
        const float width = falloff - 1.0f;
        scale = width == 0.0f ? 0.0f : 1.0f / width;
        step = width == 0.0f || std::isinf(scale);
    }
};

// falloffWeight, inlined into the kernels. A step has the limits of the
// quotient: 0 inside the rim and 1 beyond it, taken here without dividing
// by zero; on the rim itself the weight is 0, as at every rim.
inline float rampWeight(float s, float falloff)
{
    const Ramp ramp(falloff);
    if (ramp.step)
        return s > 1.0f ? 1.0f : 0.0f;
    return sat((s - 1.0f) * ramp.scale);
}

// Smooth step on [0, 1].
inline float smooth(float k)
{
    return (3.0f - 2.0f * k) * k * k;
}

#if defined(__SSE2__)
// The x, y and z coordinates of the four consecutive points at p, picked
// out of their 48 bytes with shuffles.
inline void coordinates4(const vec3* p, __m128& x, __m128& y, __m128& z)
{
    const float* f = &p->x;
    const __m128 a = _mm_loadu_ps(f);                               // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(f + 4);                           // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(f + 8);                           // z2 x3 y3 z3
    const __m128 t = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 1, 3, 2)); // x2 y2 x3 z2
    const __m128 u = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 0, 2, 1)); // y0 z0 y1 y2
    const __m128 w = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 2, 1, 3)); // y2 z1 y3 z2
    const __m128 s = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)); // z0 z0 z1 z1
    x = _mm_shuffle_ps(a, t, _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(u, w, _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(s, c, _MM_SHUFFLE(3, 0, 2, 0));
}

// The offsets of four consecutive points from a copy's centre, and their
// squared lengths summed in the scalar order, so that both paths agree on
// every point.
struct Offsets4 {
    __m128 x, y, z, q;

    Offsets4(const vec3* p, __m128 cx, __m128 cy, __m128 cz)
    {
        coordinates4(p, x, y, z);
        x = _mm_sub_ps(x, cx);
        y = _mm_sub_ps(y, cy);
        z = _mm_sub_ps(z, cz);
        q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    }
};

// sat on four values, with the scalar answer for NaN (1) and minus zero.
inline __m128 sat4(__m128 x)
{
    const __m128 below = _mm_min_ps(x, _mm_set1_ps(1.0f));
    return _mm_andnot_ps(_mm_cmplt_ps(x, _mm_setzero_ps()), below);
}

// rampWeight on four values.
inline __m128 rampWeight4(__m128 s, float falloff)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const Ramp ramp(falloff);
    if (ramp.step)
        return _mm_and_ps(_mm_cmpgt_ps(s, one), one);
    return sat4(_mm_mul_ps(_mm_sub_ps(s, one), _mm_set1_ps(ramp.scale)));
}

// smooth on four values, in the scalar order.
inline __m128 smooth4(__m128 k)
{
    return _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), k)), k), k);
}

// Lanes of the mask as all-ones.
inline __m128 liveMask(int live)
{
    const __m128i bits = _mm_set_epi32(8, 4, 2, 1);
    const __m128i on = _mm_and_si128(_mm_set1_epi32(live), bits);
    return _mm_castsi128_ps(_mm_cmpeq_epi32(on, bits));
}

// The weights of four points (a struct, so that a member function taking
// them keeps a plain type for the detection below).
struct Weights4 {
    __m128 w;
};

// A push direction laid out as three vectors over four consecutive points
// (x y z x, y z x y, z x y z), made once per copy.
struct Along4 {
    __m128 a0, a1, a2;

    explicit Along4(const vec3& along)
        : a0(_mm_setr_ps(along.x, along.y, along.z, along.x)), a1(_mm_setr_ps(along.y, along.z, along.x, along.y)),
          a2(_mm_setr_ps(along.z, along.x, along.y, along.z))
    {
    }
};

// The four consecutive vectors at d (12 floats) each take w[i] * along, as
// d[i] += w[i] * along does.
inline void addWeighted4(float* d, __m128 w, const Along4& along)
{
    const __m128 w0 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(1, 0, 0, 0)); // w0 w0 w0 w1
    const __m128 w1 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 1, 1)); // w1 w1 w2 w2
    const __m128 w2 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 3, 2)); // w2 w3 w3 w3
    _mm_storeu_ps(d, _mm_add_ps(_mm_loadu_ps(d), _mm_mul_ps(w0, along.a0)));
    _mm_storeu_ps(d + 4, _mm_add_ps(_mm_loadu_ps(d + 4), _mm_mul_ps(w1, along.a1)));
    _mm_storeu_ps(d + 8, _mm_add_ps(_mm_loadu_ps(d + 8), _mm_mul_ps(w2, along.a2)));
}

// A move that also takes four points at once, as the scalar one does each.
template <class Move, class = void>
struct MovesFour : std::false_type {
};
template <class Move>
struct MovesFour<Move, std::void_t<decltype(&Move::four)>> : std::true_type {
};
#endif

// The displacements of one block, each chunk cleared when some copy first
// reaches a point of it: most points of a large mesh lie outside the brush,
// and so do the points between the rings of a region. The chunks reached
// are marked. With a single copy no copy can read a moved point, and the
// displacements go straight onto the points (Direct: D is the block's
// points).
enum class Displacing { Apart, Direct };

struct BlockDisplacements {
    static_assert(kBlock / PointChunks::kChunk <= 64, "a block's chunks fit the bits of reached");
    vec3* D;
    Displacing mode;
    uint64_t reached = 0;

    BlockDisplacements(vec3* d, Displacing m) : D(d), mode(m) { }
    vec3& at(int j)
    {
        const uint64_t bit = uint64_t(1) << (j / PointChunks::kChunk);
        if (!(reached & bit)) {
            reached |= bit;
            vec3* chunk = D + (j - j % PointChunks::kChunk);
            if (mode == Displacing::Apart)
                std::fill(chunk, chunk + PointChunks::kChunk, vec3());
        }
        return D[j];
    }
};

#if defined(__SSE2__)
static_assert(PointChunks::kChunk % 4 == 0, "a group of four points lies in one chunk");

// All four inside: their displacements are added at once, a point that
// does not move adding zero (D is never minus zero). A group starts on a
// multiple of four within its chunk, so one call clears the chunk of all
// four.
inline void addAllFour(const Along4& along, int live, __m128 w, int j, BlockDisplacements& D)
{
    D.at(j);
    addWeighted4(&D.D[j].x, _mm_and_ps(w, liveMask(live)), along);
}

// The points j .. j + 3 (those of mask inside) moved by a move that weighs
// four at once; the adds stay per point, in the order the scalar path
// makes them.
template <class Copy>
void applyFour(const Copy& c, const Along4& along, int inside, int live, const Weights4& w, int j,
               BlockDisplacements& D)
{
    if (inside == 15) {
        addAllFour(along, live, w.w, j, D);
        return;
    }
    alignas(16) float w4[4];
    _mm_store_ps(w4, w.w);
    for (int k = 0; k < 4; ++k)
        if (inside & (1 << k)) {
            vec3& d = D.at(j + k);
            if (live & (1 << k))
                d += w4[k] * c.along;
        }
}

template <class Copy, class Move>
void moveFour(const Copy& c, const Along4& along, const Offsets4& o, int inside, int j, BlockDisplacements& D,
              const Move& move)
{
    Weights4 w{_mm_setzero_ps()};
    const int live = move.four(c, o, inside, w);
    applyFour(c, along, inside, live, w, j, D);
}
#endif

#if defined(TAM_EIGHT_WIDE)
// Processors with AVX take a move that weighs eight points at once.
bool eightWide()
{
    static const bool wide = __builtin_cpu_supports("avx");
    return wide;
}

template <class Move, class = void>
struct MovesEight : std::false_type {
};
template <class Move>
struct MovesEight<Move, std::void_t<decltype(&Move::eight)>> : std::true_type {
};
#endif

// The points [from, to) of a block that one copy reaches, tested four at a
// time where the processor can; move(copy, point, q, D) adds the copy's
// displacement of a point at squared distance q < limit to D.
template <class Copy, class Move>
void visitPoints(const Copy& shared, const vec3* P, int from, int to, float limit, BlockDisplacements& D,
                 const Move& sharedMove)
{
    // Copies of their own, which no store to D can alias: they stay in
    // registers.
    const Copy c = shared;
    const Move move = sharedMove;
    int j = from;
#if defined(TAM_EIGHT_WIDE)
    if constexpr (MovesEight<Move>::value)
        if (eightWide())
            j = move.eight(c, P, from, to, limit, D);
#endif
#if defined(__SSE2__)
    const __m128 cx = _mm_set1_ps(c.centre.x), cy = _mm_set1_ps(c.centre.y), cz = _mm_set1_ps(c.centre.z);
    const __m128 lim = _mm_set1_ps(limit);
    const Along4 along(c.along);
    alignas(16) float q4[4];
    for (; j + 4 <= to; j += 4) {
        const Offsets4 o(P + j, cx, cy, cz);
        const int inside = _mm_movemask_ps(_mm_cmplt_ps(o.q, lim));
        if (!inside)
            continue;
        if constexpr (MovesFour<Move>::value) {
            moveFour(c, along, o, inside, j, D, move);
            continue;
        }
        _mm_store_ps(q4, o.q);
        for (int k = 0; k < 4; ++k)
            if (inside & (1 << k)) {
                const vec3 p = P[j + k]; // D may be the points themselves
                move(c, p, q4[k], D.at(j + k));
            }
    }
#endif
    for (; j < to; ++j) {
        const vec3 p = P[j];
        const float q = (p - c.centre).lengthSquared();
        if (q < limit)
            move(c, p, q, D.at(j));
    }
}

// The displacements of one block on the calling thread: each thread keeps a
// buffer of its own, so that blocks run side by side.
vec3* threadDisplacements()
{
    thread_local std::vector<vec3> buffer;
    if (buffer.size() < std::size_t(kBlock))
        buffer.resize(std::size_t(kBlock));
    return buffer.data();
}

// Lets every copy add its displacements to D (each one reading the points
// as they were on entry, since a block is only written after all copies
// have seen it) and adds D to the points of the chunks some copy reached in
// the block at start. With chunks, a copy skips the chunks it cannot reach
// and the chunks that moved are marked.
template <class Copy, class Move>
void runBlock(int n, int start, vec3* points, const std::vector<Copy>& copies, PointChunks* chunks, float limit,
              Move& move)
{
    const int count = std::min(kBlock, n - start);
    vec3* P = points + start;
    const Displacing mode = copies.size() == 1 ? Displacing::Direct : Displacing::Apart;
    BlockDisplacements D(mode == Displacing::Direct ? P : threadDisplacements(), mode);
    const int group = start / kBlock;
    for (const Copy& c : copies) {
        if (!chunks) {
            visitPoints(c, P, 0, count, limit, D, move);
            continue;
        }
        if (!chunks->groupMayReach(group, c.centre, limit))
            continue;
        const int first = start / PointChunks::kChunk;
        for (int from = 0; from < count; from += PointChunks::kChunk)
            if (chunks->mayReach(first + from / PointChunks::kChunk, c.centre, limit))
                visitPoints(c, P, from, std::min(from + PointChunks::kChunk, count), limit, D, move);
    }
    for (uint64_t bits = D.reached; bits; bits &= bits - 1) {
        const int k = __builtin_ctzll(bits);
        const int end = std::min(count, (k + 1) * PointChunks::kChunk);
        if (mode == Displacing::Apart)
            for (int j = k * PointChunks::kChunk; j < end; ++j)
                P[j] += D.D[j];
        if (chunks)
            chunks->moved(points, start / PointChunks::kChunk + k, false);
    }
    if (chunks && D.reached)
        chunks->refreshGroup(group);
}

// runBlock over the blocks some copy may reach, side by side: a block reads
// and writes only its own points, chunk boxes and group box, so the result
// does not depend on the order or the number of threads.
template <class Copy, class Move>
void runKernel(int n, vec3* points, const std::vector<Copy>& copies, PointChunks* chunks, float limit, Move move)
{
    if (n <= 0)
        return;
    if (chunks && chunks->pointCount() != n)
        chunks = nullptr;
    static_assert(kBlock == PointChunks::kChunk * PointChunks::kGroup, "a block is one group of chunks");
    const int blocks = (n + kBlock - 1) / kBlock;
    std::vector<int> reached;
    reached.reserve(std::size_t(blocks));
    for (int b = 0; b < blocks; ++b)
        if (!chunks || std::any_of(copies.begin(), copies.end(),
                                   [&](const Copy& c) { return chunks->groupMayReach(b, c.centre, limit); }))
            reached.push_back(b);
    if (reached.size() == 1) {
        runBlock(n, reached[0] * kBlock, points, copies, chunks, limit, move);
        return;
    }
    parallelFor(reached.size(),
                [&](std::size_t i) { runBlock(n, reached[i] * kBlock, points, copies, chunks, limit, move); });
}

// A copy's centre with the direction it pushes along.
struct PushCopy {
    vec3 centre;
    vec3 along;
};

// A copy's centre with its brush frame and push direction.
struct FrameCopy {
    vec3 centre;
    vec3 X, Y, Z;
    vec3 along;
};

inline vec3 signedNormal(const vec3& n, bool keep)
{
    return keep ? n : -n;
}

// Add, Sub, Clay, Scrape and Flatten. Most points of a large region take
// the eight- or four-wide path: each scales and takes roots as the scalar
// one does, in the same order, so that all give the same bits. Distances
// are scaled by the inverse radius: a division in each of them held the
// brush back.
struct AddSubMove {
    float radius, falloff, strength, elevation;
    float inverseRadius = 1.0f / radius;

    void operator()(const PushCopy& c, const vec3& p, float q, vec3& D) const
    {
        const vec3 d = p - c.centre;
        const float e = elevation - dot(d, c.along) * inverseRadius;
        if (e >= 0.0f) {
            const float k = rampWeight(std::sqrt(q) * inverseRadius, falloff);
            D += (strength * radius * smooth(k) * e) * c.along;
        }
    }

#if defined(__SSE2__)
    // The weights of the points of mask inside into w; returns the mask of
    // those that move.
    int four(const PushCopy& c, const Offsets4& o, int inside, Weights4& w) const
    {
        const __m128 r = _mm_set1_ps(inverseRadius);
        const __m128 along =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(o.x, _mm_set1_ps(c.along.x)), _mm_mul_ps(o.y, _mm_set1_ps(c.along.y))),
                       _mm_mul_ps(o.z, _mm_set1_ps(c.along.z)));
        const __m128 e = _mm_sub_ps(_mm_set1_ps(elevation), _mm_mul_ps(along, r));
        const int live = inside & _mm_movemask_ps(_mm_cmpge_ps(e, _mm_setzero_ps()));
        if (!live)
            return 0;
        const __m128 k = rampWeight4(_mm_mul_ps(_mm_sqrt_ps(o.q), r), falloff);
        w.w = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(strength * radius), smooth4(k)), e);
        return live;
    }
#endif

#if defined(TAM_EIGHT_WIDE)
    // The points [from, to) of a block eight at a time, as visitPoints
    // takes them four at a time: each lane makes the operations of the
    // four-wide path in their order, so every point moves to the same bits.
    // Returns where the four-wide path goes on.
    __attribute__((target("avx"))) int eight(const PushCopy& c, const vec3* P, int from, int to, float limit,
                                             BlockDisplacements& D) const;
#endif
};

#if defined(TAM_EIGHT_WIDE)
__attribute__((target("avx"))) int AddSubMove::eight(const PushCopy& c, const vec3* P, int from, int to, float limit,
                                                     BlockDisplacements& D) const
{
    const __m128 cx = _mm_set1_ps(c.centre.x), cy = _mm_set1_ps(c.centre.y), cz = _mm_set1_ps(c.centre.z);
    const __m256 lim = _mm256_set1_ps(limit), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 ax = _mm256_set1_ps(c.along.x), ay = _mm256_set1_ps(c.along.y), az = _mm256_set1_ps(c.along.z);
    const __m256 r = _mm256_set1_ps(inverseRadius), height = _mm256_set1_ps(elevation);
    const __m256 push = _mm256_set1_ps(strength * radius);
    const Ramp ramp(falloff);
    const __m256 scale = _mm256_set1_ps(ramp.scale);
    const Along4 along(c.along);
    int j = from;
    for (; j + 8 <= to; j += 8) {
        const Offsets4 lo(P + j, cx, cy, cz), hi(P + j + 4, cx, cy, cz);
        const __m256 q = _mm256_set_m128(hi.q, lo.q);
        const int inside = _mm256_movemask_ps(_mm256_cmp_ps(q, lim, _CMP_LT_OS));
        if (!inside)
            continue;
        const __m256 x = _mm256_set_m128(hi.x, lo.x), y = _mm256_set_m128(hi.y, lo.y), z = _mm256_set_m128(hi.z, lo.z);
        const __m256 toward =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, ax), _mm256_mul_ps(y, ay)), _mm256_mul_ps(z, az));
        const __m256 e = _mm256_sub_ps(height, _mm256_mul_ps(toward, r));
        const int live = inside & _mm256_movemask_ps(_mm256_cmp_ps(e, zero, _CMP_GE_OS));
        __m256 w = zero;
        if (live) {
            const __m256 s = _mm256_mul_ps(_mm256_sqrt_ps(q), r);
            __m256 k;
            if (ramp.step) {
                k = _mm256_and_ps(_mm256_cmp_ps(s, one, _CMP_GT_OS), one);
            } else {
                // sat: the minimum keeps 1 for NaN, below zero goes to 0.
                const __m256 t = _mm256_mul_ps(_mm256_sub_ps(s, one), scale);
                k = _mm256_andnot_ps(_mm256_cmp_ps(t, zero, _CMP_LT_OS), _mm256_min_ps(t, one));
            }
            const __m256 smooth = _mm256_mul_ps(
                _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), k)), k), k);
            w = _mm256_mul_ps(_mm256_mul_ps(push, smooth), e);
        }
        for (int half = 0; half < 2; ++half) {
            const int in = (inside >> (4 * half)) & 15, alive = (live >> (4 * half)) & 15, at = j + 4 * half;
            const __m128 w4 = half ? _mm256_extractf128_ps(w, 1) : _mm256_castps256_ps128(w);
            if (in == 15) // the common case, inlined here
                addAllFour(along, alive, w4, at, D);
            else if (in)
                applyFour(c, along, in, alive, Weights4{w4}, at, D);
        }
    }
    return j;
}
#endif

// Deform, the brush a stroke starts with. Inside the inner radius the drag
// is whole; a falloff of 1 or more puts every inside point there, so the
// ramp never divides by zero (the four-wide path works the ramp out and
// drops it there).
struct DeformMove {
    float radius, falloff, inner, inner2;

    void operator()(const PushCopy& c, const vec3&, float q, vec3& D) const
    {
        if (q < inner2 || falloff >= 1.0f)
            D += c.along;
        else
            D += smooth(sat((std::sqrt(q) - radius) / (inner - radius))) * c.along;
    }

#if defined(__SSE2__)
    // The weights of the points of mask inside into w (1 where the drag is
    // whole, as 1 * along is along); every point inside moves.
    int four(const PushCopy&, const Offsets4& o, int inside, Weights4& w) const
    {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 whole =
            falloff >= 1.0f ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_cmplt_ps(o.q, _mm_set1_ps(inner2));
        const __m128 ramp =
            smooth4(sat4(_mm_div_ps(_mm_sub_ps(_mm_sqrt_ps(o.q), _mm_set1_ps(radius)), _mm_set1_ps(inner - radius))));
        w.w = _mm_or_ps(_mm_and_ps(whole, one), _mm_andnot_ps(whole, ramp));
        return inside;
    }
#endif
};

} // namespace

void PointChunks::reset(const vec3* points, int n)
{
    n_ = std::max(n, 0);
    const int chunks = (n_ + kChunk - 1) / kChunk, groups = (chunks + kGroup - 1) / kGroup;
    Moved.assign(std::size_t(chunks), 0);
    box_.resize(6 * std::size_t(chunks));
    groupBox_.resize(6 * std::size_t(groups));
    for (int c = 0; c < chunks; ++c)
        chunkBox(points, c);
    for (int g = 0; g < groups; ++g)
        groupBox(g);
}

void PointChunks::moved(const vec3* points, int chunk, bool withGroup)
{
    chunkBox(points, chunk);
    if (withGroup)
        groupBox(chunk / kGroup);
    Moved[std::size_t(chunk)] = 1;
}

// NaN coordinates never enter a box (they fail every comparison), and a
// NaN point never moves: its squared distance is below no limit.
void PointChunks::chunkBox(const vec3* points, int chunk)
{
    float* b = &box_[6 * std::size_t(chunk)];
    const float big = std::numeric_limits<float>::infinity();
    float lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
    const int end = std::min(n_, (chunk + 1) * kChunk);
    int j = chunk * kChunk;
#if defined(__SSE2__)
    // Four points are 12 floats in three vectors, each lane of which keeps
    // one coordinate: the lanes are folded into the three axes at the end.
    // min(p, lo) keeps lo for NaN, as the comparisons below do.
    if (j + 4 <= end) {
        const __m128 inf = _mm_set1_ps(big), minusInf = _mm_set1_ps(-big);
        __m128 lo4[3] = {inf, inf, inf}, hi4[3] = {minusInf, minusInf, minusInf};
        for (; j + 4 <= end; j += 4) {
            const float* f = &points[j].x;
            for (int v = 0; v < 3; ++v) {
                const __m128 p = _mm_loadu_ps(f + 4 * v);
                lo4[v] = _mm_min_ps(p, lo4[v]);
                hi4[v] = _mm_max_ps(p, hi4[v]);
            }
        }
        alignas(16) float l[12], h[12];
        for (int v = 0; v < 3; ++v) {
            _mm_store_ps(l + 4 * v, lo4[v]);
            _mm_store_ps(h + 4 * v, hi4[v]);
        }
        // Lane k of the 12 holds axis k % 3.
        for (int k = 0; k < 12; ++k) {
            lo[k % 3] = std::min(lo[k % 3], l[k]);
            hi[k % 3] = std::max(hi[k % 3], h[k]);
        }
    }
#endif
    for (; j < end; ++j) {
        const vec3& p = points[j];
        lo[0] = p.x < lo[0] ? p.x : lo[0];
        lo[1] = p.y < lo[1] ? p.y : lo[1];
        lo[2] = p.z < lo[2] ? p.z : lo[2];
        hi[0] = p.x > hi[0] ? p.x : hi[0];
        hi[1] = p.y > hi[1] ? p.y : hi[1];
        hi[2] = p.z > hi[2] ? p.z : hi[2];
    }
    for (int a = 0; a < 3; ++a) {
        b[a] = lo[a];
        b[a + 3] = hi[a];
    }
}

void PointChunks::groupBox(int group)
{
    float* g = &groupBox_[6 * std::size_t(group)];
    const float big = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        g[a] = big;
        g[a + 3] = -big;
    }
    const int end = std::min(chunkCount(), (group + 1) * kGroup);
    for (int c = group * kGroup; c < end; ++c)
        for (int a = 0; a < 3; ++a) {
            g[a] = std::min(g[a], box_[6 * std::size_t(c) + std::size_t(a)]);
            g[a + 3] = std::max(g[a + 3], box_[6 * std::size_t(c) + std::size_t(a) + 3]);
        }
}

// The squared distance from the centre to the box, in double, against the
// limit with a margin far above the rounding of a kernel's float distance:
// a chunk is passed over only when none of its points can pass the test.
bool PointChunks::reaches(const float* box, const vec3& centre, float limit)
{
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double c = double(centre[a]), lo = double(box[a]), hi = double(box[a + 3]);
        const double d = lo > c ? lo - c : (c > hi ? c - hi : 0.0);
        d2 += d * d;
    }
    return !(d2 * (1.0 - 1e-5) > double(limit) + 1e-30);
}

float falloffWeight(float s, float falloff)
{
    return rampWeight(s, falloff);
}

void deformerAddSub(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& normals,
                    float radius, float falloff, float strength, float elevation, bool keepNormal, PointChunks* chunks)
{
    std::vector<PushCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < normals.size(); ++i)
        copies.push_back({centres[i], signedNormal(normals[i], keepNormal)});
    runKernel(n, points, copies, chunks, radius * radius, AddSubMove{radius, falloff, strength, elevation});
}

void deformerAddSubDir(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                       const std::vector<vec3>& normals, float radius, float /*falloff*/, float strength,
                       float elevation, bool keepNormal, PointChunks* chunks)
{
    std::vector<FrameCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < directions.size() && i < normals.size(); ++i) {
        const vec3 M = signedNormal(normals[i], keepNormal);
        const BrushFrame F = frameFromVectors(directions[i], M, false, false);
        copies.push_back({centres[i], F.X(), F.Y(), F.Z(), M});
    }
    // Widths of the soft edges in units of the radius: along the stroke and across it.
    const float alongEdge = 0.8f, acrossEdge = 0.3f;
    // Multiplied rather than divided: most points of the region take this path.
    const float inverse = 1.0f / radius, inverseAlong = 1.0f / alongEdge, inverseAcross = 1.0f / acrossEdge;
    runKernel(n, points, copies, chunks, 2.0f * radius * radius,
              [=](const FrameCopy& c, const vec3& p, float, vec3& D) {
                  const vec3 d = p - c.centre;
                  const float a = std::abs(dot(c.X, d) * inverse);
                  // Beyond the box the soft edges weigh 0: nothing moves there.
                  if (!(a <= 1.0f))
                      return;
                  const float b = std::abs(dot(c.Y, d) * inverse);
                  if (!(b <= 1.0f))
                      return;
                  const float h = dot(c.Z, d) * inverse;
                  const float e = elevation - h;
                  if (!(e > 0.0f) || std::abs(h) > elevation)
                      return;
                  const float w = e * smooth(sat((1.0f - a) * inverseAlong)) * smooth(sat((1.0f - b) * inverseAcross));
                  D += (strength * radius * w) * c.along;
              });
}

void deformerAddSubStamp(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                         const std::vector<vec3>& normals, const std::vector<bool>& mirrored, const StampImage& image,
                         float strength, bool add, bool centred, PointChunks* chunks)
{
    if (directions.empty())
        return;
    const float L = directions[0].length();
    const float w = float(image.width()), h = float(image.height()), top = image.maxValue();
    // An image without texels or without a value range presses nothing.
    if (!(L * L != 0.0f) || !(w > 0.0f) || !(h > 0.0f) || !(top != 0.0f))
        return;
    const float R = float(double(L) * 1.4142);
    const float Mx = std::max(w, h);
    const float hx = w * 0.707f / Mx, hy = h * 0.707f / Mx;
    const float sx = (w * 0.5f) / hx, sy = (h * 0.5f) / hy;
    const float alpha = strength * (add ? L : -L) / top;

    std::vector<FrameCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < directions.size() && i < normals.size(); ++i) {
        const bool flip = i < mirrored.size() && mirrored[i];
        const BrushFrame F = centred ? frameFromVectors(directions[i], normals[i], false, flip)
                                     : frameFromVectorsKeepDirection(directions[i], normals[i], false, flip);
        copies.push_back({centres[i], F.X(), F.Y(), F.Z(), normals[i]});
    }
    runKernel(n, points, copies, chunks, R * R, [&](const FrameCopy& c, const vec3& p, float, vec3& D) {
        const vec3 d = p - c.centre;
        const float u = dot(c.X, d) / R, v = dot(c.Y, d) / R;
        if (std::abs(u) < hx && std::abs(v) < hy)
            D += (alpha * image.sample(sx * u + w * 0.5f, sy * v + h * 0.5f)) * c.along;
    });
}

void deformerCrease(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& directions,
                    const std::vector<vec3>& normals, float radius, float falloff, float strength, bool negateNormal,
                    PointChunks* chunks)
{
    std::vector<FrameCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < directions.size() && i < normals.size(); ++i) {
        const vec3 M = signedNormal(normals[i], !negateNormal);
        const BrushFrame F = frameFromVectors(directions[i], M, false, false);
        copies.push_back({centres[i], F.X(), F.Y(), F.Z(), M});
    }
    // The region is the sphere of radius r * sqrt(2). Below falloff 1 the
    // ramp weighs 0 from the radius on, so no point beyond r moves and the
    // test stops there; from falloff 1 on the ring beyond r is what moves.
    const float r2 = radius * radius, inverse = 1.0f / radius;
    const float limit = falloff < 1.0f ? r2 : 2.0f * r2;
    runKernel(n, points, copies, chunks, limit, [=](const FrameCopy& c, const vec3& p, float q, vec3& D) {
        const vec3 d = p - c.centre;
        const float k = rampWeight(std::sqrt(q) * inverse, falloff);
        const float a = dot(c.X, d) * inverse, b = dot(c.Y, d) * inverse;
        const float t = 1.0f - std::abs(b);
        const float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
        D += (smooth(k) * smooth(sat(1.0f - std::abs(a))) * radius * strength * t8) * c.along;
    });
}

void deformerDeform(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& displacements,
                    float radius, float falloff, PointChunks* chunks)
{
    std::vector<PushCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < displacements.size(); ++i)
        copies.push_back({centres[i], displacements[i]});
    const float inner = radius * falloff, inner2 = inner * inner;
    runKernel(n, points, copies, chunks, radius * radius, DeformMove{radius, falloff, inner, inner2});
}

void deformerDeformVolume(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<BrushFrame>& frames,
                          float weight, float radius, PointChunks* chunks)
{
    std::vector<FrameCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < frames.size(); ++i)
        copies.push_back({centres[i], frames[i].X(), frames[i].Y(), frames[i].Z(), frames[i].Z()});
    const float r2 = radius * radius, inverse2 = 1.0f / r2;
    runKernel(n, points, copies, chunks, r2, [=](const FrameCopy& c, const vec3& p, float q, vec3& D) {
        const vec3 d = p - c.centre;
        const float t = std::sqrt(q * inverse2);
        const float e = 1.0f - (4.0f - 3.0f * t) * t * t * t;
        const float b = 12.0f * (t - t * t) * inverse2;
        const vec3 swirl = dot(c.Y, d) * cross(d, c.X) - dot(c.X, d) * cross(d, c.Y);
        D += (weight * e) * (e * c.Z + b * swirl);
    });
}

void deformerPinch(int n, vec3* points, const std::vector<vec3>& centres, float amount, float radius,
                   PointChunks* chunks)
{
    std::vector<PushCopy> copies;
    copies.reserve(centres.size());
    for (const vec3& c : centres)
        copies.push_back({c, vec3()});
    const float r2 = radius * radius;
    runKernel(n, points, copies, chunks, r2, [=](const PushCopy& c, const vec3& p, float q, vec3& D) {
        const float w = 1.0f - q / r2;
        D -= (amount * w * w) * (p - c.centre);
    });
}

void deformerTwist(int n, vec3* points, const std::vector<vec3>& centres, const std::vector<vec3>& axes, float radius,
                   float cosine, float sine, PointChunks* chunks)
{
    std::vector<PushCopy> copies;
    for (std::size_t i = 0; i < centres.size() && i < axes.size(); ++i)
        copies.push_back({centres[i], axes[i]});
    const float r2 = radius * radius;
    runKernel(n, points, copies, chunks, r2, [=](const PushCopy& c, const vec3& p, float q, vec3& D) {
        const vec3 d = p - c.centre;
        const vec3& K = c.along;
        const vec3 perp = d - dot(K, d) * K;
        const float w = (1.0f - q / r2) * (1.0f - q / r2);
        D += w * ((cosine - 1.0f) * perp + sine * cross(K, perp));
    });
}

} // namespace tam
