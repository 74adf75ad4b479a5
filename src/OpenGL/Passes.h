#pragma once
#include "OpenGL/Shader.h"
#include "OpenGL/Texture.h"
#include "math/Matrix4.h"

#include <cstdint>
#include <vector>

namespace tam {

// Full-screen image passes. Each runs one built-in program over textures with
// a single draw into the frame buffer the caller has bound: none binds a frame
// buffer or sets the viewport. A target texture must be a colour attachment of
// the bound draw frame buffer; a null target means colour attachment 0. The
// programs take their corners from the vertex number, so a vertex array
// object must be bound.

// One triangle strip of four vertices with the current program.
void drawQuad();

// Copies the whole of from, a colour texture of the bound read frame buffer,
// onto the whole of to, one of the bound draw frame buffer.
void blitColor(Texture2D& from, Texture2D& to, GLenum filter = GL_NEAREST);

void applyShader(Shader* program, Texture2D* source, Texture2D* target);
void copyTexture(Texture2D* source, Texture2D* target);
// Grey copy: the brightest of red, green and blue on all three.
void copyTextureGreyMax(Texture2D* source, Texture2D* target);
// One to five sources. One source, or additive, adds onto the target by
// blending; otherwise the target is overwritten with the weighted sum.
void addTextures(const std::vector<Texture2D*>& sources, Texture2D* target, bool additive);
void mulTexture(Texture2D* source, const float value[4], Texture2D* target);
void thresholdTexture(Texture2D* source, float threshold, float multiplier, Texture2D* target);
void tonemapTexture(Texture2D* source, Texture2D* target, float exposure, float gamma);
// rgba: the channel weights, red in the lowest byte.
void chromaTexture(Texture2D* source, Texture2D* target, uint32_t rgba, float amount, const float center[2]);
void mixTexturesByDepth(Texture2D* input0, Texture2D* depth0, Texture2D* input1, Texture2D* depth1, float t,
                        Texture2D* target);
// Film noise from the global noise texture; target must not be null.
void addNoise(Texture2D* image, Texture2D* target, int frame, float amount);
// passes x (horizontal into temp, vertical back into image). Both textures
// must be attached to the bound draw frame buffer. Leaves the blur program current.
void blurTexture(Texture2D& image, Texture2D& temp, int passes);
void normalizeTexture(Texture2D& image, Texture2D& temp);
// Normals from the slope of the view distance, where the stencil is not 0
// (when the caller has the stencil test on). screenToView maps (0..1, 0..1,
// depth) to view space.
void normalsFromDepth(Texture2D& normals, Texture2D& temp, Texture2D* depth, const float screenToView[16]);
// Ambient occlusion on image in place. inverseProjection is the view's
// inverse projection and pixelScale the smaller of the viewport's width and
// height, both from the view's matrix set-up.
void ssao(Texture2D& image, Texture2D* depth, Texture2D* normal, Texture2D& temp, const float shade[4], float intensity,
          float time, float radius, int samples, const Matrix4& inverseProjection, double pixelScale);

// The matrix of the ambient-occlusion program: from (0..1, 0..1, depth) to
// view space, scaled by 1 / pixelScale; row vectors, as uploaded.
Matrix4 ssaoProjectionInverse(const Matrix4& inverseProjection, double pixelScale);

} // namespace tam
