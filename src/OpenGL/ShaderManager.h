#pragma once
#include "OpenGL/Shader.h"
#include "memory/Shared.h"
#include "memory/Singleton.h"

#include <string>
#include <unordered_map>

namespace tam {

// A built-in GLSL file (":/shaders/...") with its shared pieces in place. A
// file that cannot be read stays empty, so that it still makes no program.
std::string readBuiltInShader(const std::string& file);

// The process-wide table of GLSL programs: every built-in program, made from
// the GLSL files of the built-in resources (":/shaders/..."), reachable by a
// named member, and a cache of every program ever made, keyed by its
// comment-free source and define lists, so that equal requests share one
// program. Making a program creates only the object: it compiles on its
// first enable(). Used on the GUI thread only.
class ShaderManager : public Singleton<ShaderManager> {
public:
    std::unordered_map<std::string, Shared<Shader>> cache;

    // The built-in programs in table order (see ShaderTable.h). A member whose
    // file is not among the resources is null and must not be enabled.
    Shader* ShaderSkyBox = nullptr;
    Shader* ShaderCopySkyBox = nullptr;
    Shader* ShaderFilterSkyBox = nullptr;
    Shader* ShaderFillVec4 = nullptr;
    Shader* ShaderDrawLetter = nullptr;
    Shader* ShaderColor = nullptr;
    Shader* ShaderDrawSegment = nullptr;
    Shader* ShaderDrawCircle = nullptr;
    Shader* ShaderDrawCube = nullptr;
    Shader* ShaderFilterMul = nullptr;
    Shader* ShaderFilterAdd = nullptr;
    Shader* ShaderFilterMix = nullptr;
    Shader* ShaderFilterMixDepth = nullptr;
    Shader* ShaderFilterAdd2 = nullptr;
    Shader* ShaderFilterAdd3 = nullptr;
    Shader* ShaderFilterAdd4 = nullptr;
    Shader* ShaderFilterAdd5 = nullptr;
    Shader* ShaderFilterAdd2MipMaps = nullptr;
    Shader* ShaderFilterAddMipMaps = nullptr;
    Shader* ShaderFilterThreshold = nullptr;
    Shader* ShaderFilterThresholdMul = nullptr;
    Shader* ShaderFilterChroma = nullptr;
    Shader* ShaderFilterBlur = nullptr;
    Shader* ShaderFilterGaussianBlur = nullptr;
    Shader* ShaderFilterBlurFloat = nullptr;
    Shader* ShaderFilterBlurVec3 = nullptr;
    Shader* ShaderFilterMinPowerOf2 = nullptr;
    Shader* ShaderFilterMaxPowerOf2 = nullptr;
    Shader* ShaderFilterMin = nullptr;
    Shader* ShaderFilterMax = nullptr;
    Shader* ShaderFilterMinMax = nullptr;
    Shader* ShaderParabola = nullptr;
    Shader* ShaderSphere = nullptr;
    Shader* ShaderChamfer = nullptr;
    Shader* ShaderNoise = nullptr;
    Shader* ShaderCopy = nullptr;
    Shader* ShaderCopyGreyMax = nullptr;
    Shader* ShaderMirrorVertical = nullptr;
    Shader* ShaderFogOrthogonal = nullptr;
    Shader* ShaderEdgeDetection = nullptr;
    Shader* ShaderSimpleEdgeDetection = nullptr;
    Shader* ShaderNormals = nullptr;
    Shader* ShaderMesh = nullptr;
    Shader* ShaderMeshColor = nullptr;
    Shader* ShaderLightning = nullptr;
    Shader* ShaderCurveColor = nullptr;
    Shader* ShaderCurveRenderPBR = nullptr;
    Shader* ShaderCurveRender = nullptr;
    Shader* ShaderCurveSnakeRenderPBR = nullptr;
    Shader* ShaderCurveSnakeRender = nullptr;
    Shader* ShaderBezierMeshSimple = nullptr;
    Shader* ShaderClayRenderCurve = nullptr;
    Shader* ShaderClayFacesNormal = nullptr;
    Shader* ShaderClayVertsNormals = nullptr;
    Shader* ShaderClayDeform = nullptr;
    Shader* ShaderClaySmooth = nullptr;
    Shader* ShaderClayPosition = nullptr;
    Shader* ShaderClayPositionBlend = nullptr;
    Shader* ShaderClayDeformVolume = nullptr;
    Shader* ShaderClayTwist = nullptr;
    Shader* ShaderClayPinch = nullptr;
    Shader* ShaderClayAddSub = nullptr;
    Shader* ShaderClayAddContinuous = nullptr;
    Shader* ShaderClayCrease = nullptr;
    Shader* ShaderClayAddSubDir = nullptr;
    Shader* ShaderClayAddSubStamp = nullptr;
    Shader* ShaderClaySubPlane = nullptr;
    Shader* ShaderClayPaint = nullptr;
    Shader* ShaderClayPaintPatch = nullptr;
    Shader* ShaderClayPaintComponent = nullptr;
    Shader* ShaderClayGradient = nullptr;
    Shader* ShaderClayGradientPatch = nullptr;
    Shader* ShaderClayGradientComponent = nullptr;
    Shader* ShaderClaySelect = nullptr;
    Shader* ShaderClaySelectGradient = nullptr;
    Shader* ShaderClothElongations = nullptr;
    Shader* ShaderClothSimulation = nullptr;
    Shader* ShaderMeshRenderPBR = nullptr;
    Shader* ShaderMeshRenderMeshPBR = nullptr;
    Shader* ShaderMeshRenderMeshTex = nullptr;
    Shader* ShaderMeshRender = nullptr;
    Shader* ShaderMeshRenderBack = nullptr;
    Shader* ShaderMeshRenderFast = nullptr;
    Shader* ShaderMeshSnakeRenderPBR = nullptr;
    Shader* ShaderMeshSnakeRenderMeshPBR = nullptr;
    Shader* ShaderMeshSnakeRenderMeshTex = nullptr;
    Shader* ShaderMeshSnakeRender = nullptr;
    Shader* ShaderMeshSnakeRenderBack = nullptr;
    Shader* ShaderMeshSnakeRenderFast = nullptr;
    Shader* ShaderClayRenderPBR = nullptr;
    Shader* ShaderClayRenderMeshPBR = nullptr;
    Shader* ShaderClayRenderMeshTex = nullptr;
    Shader* ShaderClayRender = nullptr;
    Shader* ShaderClayRenderBack = nullptr;
    Shader* ShaderClayRenderFast = nullptr;
    Shader* ShaderClaySnakeRenderPBR = nullptr;
    Shader* ShaderClaySnakeRenderMeshPBR = nullptr;
    Shader* ShaderClaySnakeRenderMeshTex = nullptr;
    Shader* ShaderClaySnakeRender = nullptr;
    Shader* ShaderClaySnakeRenderBack = nullptr;
    Shader* ShaderClaySnakeRenderFast = nullptr;
    Shader* ShaderMeshRenderPaint = nullptr;
    Shader* ShaderMeshDepthPeel = nullptr;
    Shader* ShaderSpriteRenderAnimatedPBR = nullptr;
    Shader* ShaderSpriteRenderPBR = nullptr;
    Shader* ShaderSpriteRender = nullptr;
    Shader* ShaderSpriteRenderBack = nullptr;
    Shader* ShaderSpriteRenderFast = nullptr;
    Shader* ShaderSpriteSnakeRenderAnimatedPBR = nullptr;
    Shader* ShaderSpriteSnakeRenderPBR = nullptr;
    Shader* ShaderSpriteSnakeRender = nullptr;
    Shader* ShaderSpriteSnakeRenderBack = nullptr;
    Shader* ShaderSpriteSnakeRenderFast = nullptr;
    Shader* ShaderAnimatedSpriteRenderNoiseAlpha = nullptr;
    Shader* ShaderAnimatedDecalRender = nullptr;
    Shader* ShaderDecalRender = nullptr;
    Shader* ShaderNormalize = nullptr;
    Shader* ShaderTonemap = nullptr;
    Shader* ShaderCompositPBR = nullptr;
    Shader* ShaderCompositPBRGlow = nullptr;
    Shader* ShaderCompositPBRMaterial = nullptr;
    Shader* ShaderCompositPBRMaterialGlow = nullptr;
    Shader* ShaderCompositFlat = nullptr;
    Shader* ShaderCompositFlatBack = nullptr;
    Shader* ShaderCompositIDs = nullptr;
    Shader* ShaderCompositShaded = nullptr;
    Shader* ShaderCompositShadedBack = nullptr;
    Shader* ShaderCompositMatCap = nullptr;
    Shader* ShaderCompositMatCapBack = nullptr;
    Shader* ShaderCompositNormals = nullptr;
    Shader* ShaderDepthMapOrthogonal = nullptr;
    Shader* ShaderDepthMapPerspective = nullptr;
    Shader* ShaderSSAO = nullptr;
    Shader* ShaderGrowIDs = nullptr;
    Shader* ShaderContour = nullptr;
    Shader* ShaderContourWire = nullptr;
    Shader* ShaderFillSelection = nullptr;
    Shader* ShaderContourSelection = nullptr;
    Shader* ShaderContourSelectionWire = nullptr;
    Shader* ShaderMixRefract = nullptr;
    Shader* ShaderMixRefractTestOpaque = nullptr;
    Shader* ShaderPoint = nullptr;

    // A program from one resource file holding both sections. The include
    // lines of built-in files are resolved here, before the define lists
    // reach the program; `get` takes its text as it is.
    Shared<Shader> load(const std::string& file, const std::string& vertexDefines, const std::string& fragmentDefines);
    // A program from a vertex file followed by a fragment file.
    Shared<Shader> load(const std::string& vertexFile, const std::string& fragmentFile,
                        const std::string& vertexDefines, const std::string& fragmentDefines);
    // The cached program for a source text, made on the first request; an
    // empty handle for an empty source. User texts come this way and are
    // taken as written: no include line is resolved in them.
    Shared<Shader> get(const std::string& source, const std::string& vertexDefines, const std::string& fragmentDefines);
    static std::string stripComments(const std::string& text);
    // Deletes the GPU objects of every cached program (the context must be
    // current for them to go); the programs stay and compile again on use.
    void releaseGL();

private:
    friend class Singleton<ShaderManager>;
    ShaderManager();
};

} // namespace tam
