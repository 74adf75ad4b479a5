/*
 * Builds a pass descriptor from the view's settings, turning both face switches into bools.
 */
#include "Scene/RenderState.h"

#include "OpenGL/Rendering.h"

namespace tam {

TRenderState TRenderState::forView(int t, const Rendering& settings)
{
    TRenderState state(t);
    state.twoSided = settings.TwoSided != 0;
    state.backface = settings.Backface != 0;
    return state;
}

} // namespace tam
