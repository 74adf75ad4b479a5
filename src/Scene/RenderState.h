#pragma once

namespace tam {

class Rendering;

// Render types of the scene passes.
enum RenderType : int {
    rtPBR = 0,         // opaque scene pass of the physically based style
    rtTRANSPARENT = 1, // see-through scene pass of the physically based style
    rtPAINT = 3,       // paint pass: material, colour and light only
    rtPAINT_ALT = 4,   // the paint pass's second number, drawn as rtPAINT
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

    // A pass of type t that culls back faces and has no back-face programs.
    static TRenderState oneSided(int t)
    {
        TRenderState state(t);
        state.twoSided = false;
        return state;
    }
    // A pass of type t with the view settings' face handling.
    static TRenderState forView(int t, const Rendering& settings);
};

} // namespace tam
