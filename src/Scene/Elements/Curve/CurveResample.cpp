// Resampling a curve at an even spacing (or at its point sizes), the two
// smoothing kernels of the resampler and the smoothing brush.
#include "Scene/Elements/Curve/Curve.h"

#include "util/Assert.h"
#include "util/Log.h"
#include "memory/ScratchLease.h"

#include <algorithm>
#include <cmath>

namespace tam {

namespace {

// Radii and squared segment lengths at or below this reach the next vertex
// at once: every step of the walk then makes progress.
constexpr double kTinyRadius = 1e-10;
// All passes of one resampling share this many samples: a tiny spacing or
// point size on a long curve (as a damaged file can hold) would otherwise
// fill the memory and keep the smoothing busy for minutes.
constexpr std::size_t kMaxSamples = std::size_t(1) << 16;

// Samples and values run in parallel: a value is the step radius in force when its sample was
// placed.
struct Pass {
    std::vector<dvec3> samples;
    std::vector<double> values;
    std::vector<int> vertices; // visited vertices in order (first pass)
    bool closed = false;
};

// Walks a chain by placing each new sample where the path leaves a sphere around the last one. The
// visited marks belong to the caller, which uses them to start each chain once; the sample budget
// carries over from one run to the next.
class ChainResampler {
public:
    ChainResampler(const Curve& c, std::vector<char>& visited, double spacing, double tol2)
        : c_(c), visited_(visited), spacing_(spacing), tol2_(tol2)
    {
    }

    // One pass from vertex s toward d; `route` (second pass) lists the
    // vertices to follow after d.
    Pass run(int s, int d, const std::vector<int>* route)
    {
        Pass pass;
        dvec3 cur(c_.point(s));
        int w = s;
        // The radius is the distance to the next sample: the size at the start point, or the fixed
        // spacing for a curve without sizes.
        double r = c_.HasSizes ? double(c_.size(s)) : spacing_;
        pass.samples.push_back(cur);
        pass.values.push_back(r);
        pass.vertices = {s, d};
        // The first two route entries are s and d themselves.
        std::size_t routeAt = 2;
        while (pass.samples.size() < budget_) {
            visit(w);
            const dvec3 n(c_.point(d));
            const dvec3 delta = n - cur;
            const double len2 = delta.lengthSquared();
            const double r2 = r * r;
            // A vertex counts as lying at the radius when its squared distance from cur differs
            // from r² by less than r² times tol2. With a tolerance of 0.1 and r = 2, squared
            // distances between 3.96 and 4.04 hit.
            const bool hit = r <= kTinyRadius || std::abs(r2 * tol2_) > std::abs(len2 - r2);
            if (!hit && len2 > kTinyRadius) {
                const dvec3 l = pass.samples.back();
                // Solves |cur + t * delta - l| = r for the sphere around the last sample l, scaled
                // so that x = t * len2 and no division is needed yet. If cur is the last sample, r
                // = 1 and the vertex is 3 away, then p = 0, v = 9 and x = 3, so t = 1/3 and the
                // step is 1 long.
                const double p = dot(delta, cur - l);
                const double v = p * p - ((cur - l).lengthSquared() - r2) * len2;
                double x = -1.0;
                if (v >= 0.0) {
                    const double lo = -p - std::sqrt(v), hi = -p + std::sqrt(v);
                    // Only roots from 0 to len2 lie between cur and the vertex; the nearer one
                    // wins, and -1 means that the sphere is not left on this stretch.
                    x = lo >= 0.0 && lo <= len2 ? lo : (hi >= 0.0 && hi <= len2 ? hi : -1.0);
                }
                if (x >= 0.0) {
                    cur = cur + delta * (x / len2);
                    pass.samples.push_back(cur);
                    pass.values.push_back(r);
                    if (c_.HasSizes)
                        r = interpolatedSize(w, d, x / len2);
                    // The target stays the same, so one long segment can receive many samples.
                    continue;
                }
            }
            // The target vertex is reached, as a sample when it lies at the
            // radius (or the radius is too small to step by).
            cur = n;
            visit(d);
            // A vertex passed without a hit leaves no sample: cur moves on to it while the sphere
            // stays around the last sample. Spacing is therefore measured straight across corners,
            // not along them.
            if (hit) {
                pass.samples.push_back(n);
                pass.values.push_back(r);
            }
            if (c_.HasSizes)
                r = double(c_.size(d));
            if (d == s) {
                pass.closed = true;
                break;
            }
            int j = -1;
            // The first pass asks the curve for the neighbour away from w; the second follows the
            // given route. In both a negative j means the chain has ended.
            if (!route)
                j = c_.nextPoint(d, w);
            else if (routeAt < route->size())
                j = (*route)[routeAt++];
            w = d;
            if (j < 0)
                break;
            d = j;
            if (!route)
                pass.vertices.push_back(j);
            if (pass.vertices.size() > c_.Points.size() + 1)
                break; // damaged links: never walk a chain twice
        }
        if (pass.samples.size() >= budget_)
            truncated = true;
        // The minimum keeps the unsigned budget from wrapping below zero. Once it is spent, a
        // later run returns a single sample, which resampleCurve discards.
        budget_ -= std::min(budget_, pass.samples.size());
        // On a closed chain the last sample either repeats the start or sits before a leftover
        // gap, so it is dropped and the loop closes from the one before.
        if (pass.closed) {
            pass.samples.pop_back();
            pass.values.pop_back();
        } else {
            // The last sample moves onto the vertex where the walk ended, so an open chain keeps
            // its length. For a straight chain of 10 and a spacing of 3 the samples are 0, 3, 6
            // and 10, the last one moved from 9.
            pass.samples.back() = dvec3(c_.point(w));
        }
        return pass;
    }

    // True once a pass stopped at the sample budget.
    bool truncated = false;

private:
    const Curve& c_;
    std::vector<char>& visited_;
    double spacing_;
    double tol2_;
    std::size_t budget_ = kMaxSamples;

    void visit(int p) { visited_[std::size_t(p)] = 1; }

    double interpolatedSize(int w, int d, double t) const
    {
        const int s = c_.segmentBetween(w, d);
        // Without a segment between the two points there is nothing to interpolate, so the
        // target's own size is used.
        if (s < 0)
            return double(c_.size(d));
        float s0, s1;
        c_.segmentSizes(s, s0, s1);
        return double(s0) + (double(s1) - double(s0)) * t;
    }
};

struct Samples {
    std::vector<vec3> points;
    std::vector<float> values;
};

Samples smoothed(const Pass& pass, int passes)
{
    Samples out;
    for (std::size_t i = 0; i < pass.samples.size(); ++i) {
        out.points.push_back(vec3(pass.samples[i]));
        out.values.push_back(float(pass.values[i]));
    }
    // Positions and values are smoothed separately but with the same pass count and closedness,
    // which keeps the ends of both fixed on an open chain.
    smoothSamplePositions(out.points, pass.closed, passes);
    smoothSampleValues(out.values, pass.closed, passes);
    return out;
}

// Each sample follows the pass that started nearest to it.
void blendTwoWay(Samples& f, const Samples& b)
{
    // The second pass runs the other way, so its last sample pairs with the first of f. With n = 3
    // and m = 5, f[0], f[1] and f[2] meet b[4], b[3] and b[2]; b[1] and b[0] are then appended.
    // With n larger, the first n - m samples of f stay as they are.
    const std::size_t n = f.points.size(), m = b.points.size();
    std::size_t bi = m;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = n - 1 - k;
        if (j >= m || bi == 0)
            continue;
        --bi;
        // Needs at least two samples in f, which resampleCurve ensures. The smooth step gives
        // weight 1 at the start of f, 0.5 in the middle and 0 at its end, where b takes over
        // completely.
        const float x = float(j) / float(n - 1);
        const float w = x * x * (3.0f - 2.0f * x);
        f.points[k] = b.points[bi] + (f.points[k] - b.points[bi]) * w;
        f.values[k] = b.values[bi] + (f.values[k] - b.values[bi]) * w;
    }
    for (std::size_t k = m > n ? m - n : 0; k > 0; --k) {
        f.points.push_back(b.points[k - 1]);
        f.values.push_back(b.values[k - 1]);
    }
}

} // namespace

// The caller owns the returned curve. A spacing of zero or less is replaced by the average segment
// length and handed back through the reference; spacings receives the smoothed values of open
// chains, and only with twoWay.
Curve* resampleCurve(const Curve& source, float& spacing, std::deque<float>& spacings, bool strongSmoothing,
                     bool twoWay, double tolerance)
{
    spacings.clear();
    Curve* result = new Curve();
    result->setHasSizes(source.HasSizes);
    if (source.Segments.empty())
        return result;
    // The return above for a curve without segments also protects this division. A length of 12
    // over 6 segments gives a spacing of 2.
    if (spacing <= 0.0f)
        spacing = float(source.totalLength()) / float(source.Segments.size());
    const int passes = strongSmoothing ? 100 : 20;
    std::vector<char> visited(source.Points.size(), 0);
    ChainResampler resampler(source, visited, double(spacing), tolerance * tolerance);
    for (int p = 0; p < int(source.Points.size()); ++p) {
        if (!(source.Points[std::size_t(p)].Flags & cpAlive) || visited[std::size_t(p)])
            continue;
        // A living point without a neighbour forms no chain and does not appear in the result.
        const int q = source.nextPoint(p, -1);
        visited[std::size_t(p)] = 1;
        if (q < 0)
            continue;
        // Walk away from q to the chain's end, or around to p.
        int prev = q, at = p, start = p, target = q;
        for (std::size_t guard = 0; guard <= source.Points.size(); ++guard) {
            // The start must be a chain end, or the part behind p would be lost. For a chain 1-0-2
            // with p = 0 and q = 1 the walk reaches 2, so the run starts there toward 0. Coming
            // back to p means a loop, and p and q stay the start and target.
            const int next = source.nextPoint(at, prev);
            if (next == p)
                break;
            if (next < 0) {
                start = at;
                target = prev;
                break;
            }
            prev = at;
            at = next;
        }
        const Pass first = resampler.run(start, target, nullptr);
        if (first.samples.size() < 2)
            continue;
        Samples final = smoothed(first, passes);
        // A closed chain has no ends to favour, so only open ones get a pass from the far end. It
        // follows the first pass's vertices in reverse, and the first always lists at least two.
        if (twoWay && !first.closed) {
            std::vector<int> route(first.vertices.rbegin(), first.vertices.rend());
            const Pass second = resampler.run(route[0], route[1], &route);
            if (second.samples.size() >= 2)
                blendTwoWay(final, smoothed(second, passes));
        }
        Curve* chain = source.HasSizes ? new Curve(final.points, final.values, {}, first.closed)
                                       : new Curve(final.points, first.closed, BoundsMode::BoxOnly);
        result->append(*chain);
        delete chain;
        if (twoWay && !first.closed)
            spacings.insert(spacings.end(), final.values.begin(), final.values.end());
    }
    if (resampler.truncated)
        logLine(QStringLiteral("A resampled curve is too fine: it stops at %1 samples.").arg(qulonglong(kMaxSamples)),
                LogLevel::Error);
    result->rebuild(BoundsMode::BoxOnly);
    result->copyPlacement(source);
    return result;
}

void smoothSamplePositions(std::vector<vec3>& samples, bool closed, int passes)
{
    const std::size_t n = samples.size();
    if (n < 2)
        return;
    ScratchLease<ScratchPad0> lease(n * sizeof(vec3));
    vec3* before = lease.as<vec3>();
    for (int pass = 0; pass < passes; ++pass) {
        // Every pass reads from this copy, so the result does not depend on the order in which
        // samples are moved.
        std::copy(samples.begin(), samples.end(), before);
        // The ends of an open chain stay fixed; a closed one wraps around to its other end.
        const std::size_t first = closed ? 0 : 1, end = closed ? n : n - 1;
        for (std::size_t i = first; i < end; ++i) {
            const vec3& prev = before[i == 0 ? n - 1 : i - 1];
            const vec3& next = before[i + 1 == n ? 0 : i + 1];
            const vec3 u = normalized(prev - next);
            // Only the part of the move along the line between the neighbours is used, which evens
            // out the spacing without flattening the shape. With neighbours at (0,0,0) and
            // (4,0,0), a sample at (1,1,0) goes to (1.5,1,0).
            const vec3 disp = u * dot(u, (prev + next) * 0.5f - before[i]);
            samples[i] += disp * 0.5f;
        }
    }
}

void smoothSampleValues(std::vector<float>& values, bool closed, int passes)
{
    const std::size_t n = values.size();
    if (n < 2)
        return;
    ScratchLease<ScratchPad0> lease(n * sizeof(float));
    float* before = lease.as<float>();
    for (int pass = 0; pass < passes; ++pass) {
        std::copy(values.begin(), values.end(), before);
        for (std::size_t i = 0; i < n; ++i) {
            const bool atEnd = i == 0 || i + 1 == n;
            const float prev = i == 0 ? (closed ? before[n - 1] : before[i]) : before[i - 1];
            const float next = i + 1 == n ? (closed ? before[0] : before[i]) : before[i + 1];
            if (!closed && atEnd)
                continue;
            // Half the old value and a quarter of each neighbour: 1 between 3 and 5 becomes 2.5.
            values[i] = (before[i] + (prev + next) * 0.5f) * 0.5f;
        }
    }
}

void Curve::smoothBrush(int pointCount, const std::vector<vec3>& stroke, float strength, float radius)
{
    // The count is clamped to the existing points, and the negated test below also turns away a
    // radius that is not a number.
    const std::size_t n = std::size_t(std::max(0, std::min(pointCount, int(Points.size()))));
    if (n == 0 || !(radius > 0.0f))
        return;
    ScratchLease<ScratchPad2> lease(n * sizeof(float));
    float* weight = lease.as<float>();
    std::fill(weight, weight + n, 0.0f);
    const float r2 = radius * radius;
    for (const vec3& s : stroke)
        for (std::size_t i = 0; i < n; ++i) {
            const float d2 = (point(int(i)) - s).lengthSquared();
            if (d2 < r2) {
                const float f = 1.0f - d2 / r2;
                // The weight falls smoothly to zero at the radius and adds up over all stroke
                // centres. With radius 2, distance 1 and strength 1, f is 0.75 and the centre adds
                // 0.5625 / 2, about 0.28.
                weight[i] += f * f * strength / radius;
            }
        }
    // All weights are complete before the first point moves, so a moved point cannot change them.
    // The cap at 1 stops a point at the average of its neighbours instead of letting it overshoot.
    for (std::size_t i = 0; i < n; ++i)
        if (weight[i] > 0.0f) {
            const vec3 p = point(int(i));
            setPoint(int(i), p + (neighbourAverage(int(i)) - p) * std::min(weight[i], 1.0f));
        }
}

} // namespace tam
