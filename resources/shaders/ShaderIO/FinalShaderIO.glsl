// What an image shader layer reads and writes. It runs on the composed
// image: after the contours and transparency, or at the very end of the frame.

// Inputs.
uniform sampler2D iImage;
uniform sampler2D iDepth;
#include "ShaderIO/LayerInputs.glsl"

// Output.
layout(location = 0) out vec4 oColor;
