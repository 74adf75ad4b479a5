/*
 * Multiplies one pose into its symmetric copies. The pose is carried into the frame's coordinates
 * and aligned there, the list grows by mirrors and then by rotations of what is already in it, and
 * the copies are carried back to the world at the end. Mirroring and turning act about the frame's
 * origin, so both must come before that last step.
 */
#include "Interaction/Symmetry.h"

#include "math/Frames.h"
#include "math/Rotation.h"

namespace tam {

namespace {

const dvec3 kAxes[3] = {dvec3(1, 0, 0), dvec3(0, 1, 0), dvec3(0, 0, 1)};

bool anyRotationAxis(const SymmetrySwitches& s)
{
    return s.Rotation[0] || s.Rotation[1] || s.Rotation[2];
}

// The reference frame the pose is aligned to; later axes (Z, then X, then Y)
// override earlier ones.
Matrix3<double> alignmentFrame(const mat34& local, const SymmetrySwitches& s, bool snapAxes, bool alignToAxes)
{
    Matrix3<double> R;
    const dvec3 o = local.origin();
    const dvec3 Z = local.zAxis();
    for (int k : {2, 0, 1}) {
        if (!s.Rotation[k])
            continue;
        const dvec3& A = kAxes[k];
        // What remains of the origin is the direction from the axis out to the pose.
        dvec3 r = o;
        r[k] = 0;
        if (snapAxes) {
            r = normalized(r);
            R = Matrix3<double>(cross(A, r), A, r);
        } else if (alignToAxes) {
            // Of the radial and the tangential direction, the one less parallel to Z is used,
            // since a direction close to Z would hardly fix a turn about it.
            const dvec3 t = cross(A, r);
            R = std::abs(dot(Z, t)) > std::abs(dot(Z, r)) ? frameFromVectorsZ(r, Z, false, false)
                                                          : frameFromVectorsZ(t, Z, false, false);
        }
    }
    return R;
}

mat34 alignedPose(mat34 local, double determinant, const SymmetrySwitches& s, bool snapAxes, bool alignToAxes)
{
    if (anyRotationAxis(s) && alignToAxes) {
        Matrix3<double> R = alignmentFrame(local, s, snapAxes, alignToAxes);
        // A mirroring frame leaves the pose left-handed, so the reference is given the same
        // handedness.
        if (determinant < 0)
            R.setRow(0, -R.row(0));
        local.setLinear(snapRotation(local.linear(), R));
    } else if (snapAxes) {
        local.setLinear(snapRotation(local.linear(), Matrix3<double>()));
    }
    return local;
}

void appendMirrors(std::vector<mat34>& copies, const SymmetrySwitches& s)
{
    for (int k = 0; k < 3; ++k) {
        if (!s.Mirror[k])
            continue;
        const size_t n = copies.size();
        for (size_t i = 0; i < n; ++i) {
            mat34 m = copies[i];
            // Negates coordinate k of the three axes and of the origin. Mirrors in X, Y and Z
            // together give 8 copies.
            for (int axis = 0; axis < 4; ++axis)
                m.m[3 * axis + k] = -m.m[3 * axis + k];
            copies.push_back(m);
        }
    }
}

void appendRotations(std::vector<mat34>& copies, const SymmetrySwitches& s)
{
    if (s.Rotations <= 1)
        return;
    const double angle = 2.0 * kPi / s.Rotations;
    for (int k = 0; k < 3; ++k) {
        if (!s.Rotation[k])
            continue;
        const Matrix3<double> turn = rotationAboutAxis(kAxes[k], std::sin(angle), std::cos(angle));
        const size_t n = copies.size();
        size_t previous = 0;
        // Each pass turns the batch made by the pass before. With 2 copies and 3 rotations, pass 1
        // adds entries 2 and 3, pass 2 adds 4 and 5.
        for (int pass = 1; pass < s.Rotations; ++pass) {
            const size_t start = copies.size();
            for (size_t i = previous; i < previous + n; ++i)
                copies.push_back(rotateTransform(copies[i], turn));
            previous = start;
        }
    }
}

} // namespace

void symmetryCopies(const mat34& pose, const mat34& frame, const SymmetrySwitches& symmetry, std::vector<mat34>& copies,
                    bool snapAxes, bool alignToAxes)
{
    // The list is emptied before the pose and the frame are read, so neither may be an element of
    // it.
    copies.clear();
    mat34 toFrame;
    if (!invertTransform(frame, toFrame)) {
        copies.push_back(pose);
        return;
    }
    const double d = determinant3x3(frame);
    copies.push_back(alignedPose(composeTransforms(pose, toFrame), d, symmetry, snapAxes, alignToAxes));
    appendMirrors(copies, symmetry);
    appendRotations(copies, symmetry);
    for (mat34& m : copies)
        m = composeTransforms(m, frame);
}

} // namespace tam
