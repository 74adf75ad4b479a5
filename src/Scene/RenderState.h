#pragma once

namespace tam {

// Render types of the scene passes.
enum RenderType : int {
    rtPBR = 0,         // opaque scene pass of the physically based style
    rtTRANSPARENT = 1, // see-through scene pass of the physically based style
    rtPLAIN = 6,       // the single scene pass of every other style
    rtCOLOR = 7,       // per-vertex colour pass (the axis cube)
    rtDEPTH = 8,       // depth peeling
};

// The render-pass descriptor every element draw receives.
struct TRenderState {
    int type = rtPLAIN;
    bool twoSided = true;
    bool backface = false;
    // Front and back faces exchanged (a flipped material or a mirroring transform).
    bool mirrored = false;

    TRenderState() = default;
    explicit TRenderState(int t) : type(t) { }
    TRenderState(int t, bool twoSided_, bool backface_, bool mirrored_)
        : type(t), twoSided(twoSided_), backface(backface_), mirrored(mirrored_)
    {
    }
};

} // namespace tam
