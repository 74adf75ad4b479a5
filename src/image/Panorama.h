#pragma once

namespace tam {

// Conversion of an equirectangular panorama (three floats per texel, first
// row first) into the faces of a cube map, faces in the order +X, -X, +Y, -Y,
// +Z, -Z of the cube-map targets. A cube-map direction (X, Y, Z) is the
// panorama direction (a, b, z) = (-X, Z, -Y): row y of the panorama lies at
// latitude (0.5 - y / height) x 180 degrees of z, so with the file's rows
// turned over on loading the top of the file is up (+Y); column x lies at
// longitude (0.25 - x / width) x 360 degrees.

// The panorama direction (a, b, z) of texel (row, column) of a face of n x n
// texels; z is the latitude axis, atan2(b, a) the longitude.
void cubeFaceDirection(int face, int row, int column, int n, double& a, double& b, double& z);

// The panorama position (column x, row y, in texels, not wrapped) seen in
// direction (a, b, z) on a panorama of width x height texels.
void panoramaPosition(double a, double b, double z, int width, int height, double& x, double& y);

// Fills out with n x n RGB float texels of one face, row by row, sampling
// the panorama bilinearly (wrapping around in both directions).
void panoramaToCubeFace(const float* panorama, int width, int height, int face, int n, float* out);

} // namespace tam
