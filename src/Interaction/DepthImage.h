#pragma once
// A read-back depth image (row-major floats, 1.0 for the background) turned
// into a brush alpha image.

namespace tam {

// Crops the image in place to the rows and columns its covered pixels span
// and maps their depths to alpha: 1 at the nearest covered point, 0 at the
// farthest and at the background. The cropped image is written from the
// start of the buffer and width and height become its size. An image with
// no covered pixel, or whose covered pixels all lie at one depth, is left
// as it is.
void cropDepthImage(float* depth, int& width, int& height);

} // namespace tam
