// The layer targets written by the fragment stages of the element programs:
// 0 the object, draw, item and element ids, 1 the component, patch and face
// ids, 2 the view-space normal (facing the viewer on the side seen) with the
// render flags as the bits of w; the physically based programs also 3
// roughness and metalness (0..1), 4 albedo and alpha, 5 glow light and
// thickness (the composition and transparency passes read these targets with
// exactly this meaning).
uniform ivec4 ObjectItemsElement;
#ifdef RENDER_BACK
uniform vec2 RenderFlags;
#else
uniform float RenderFlags;
#endif
layout(location = 0) out ivec4 oIDs0;
layout(location = 1) out ivec4 oIDs1;
layout(location = 2) out vec4 oNormal;
#ifdef RENDER_PBR
layout(location = 3) out vec2 oRoughMetal;
layout(location = 4) out vec4 oColorAlpha;
layout(location = 5) out vec4 oLightThick;
#endif

// The value of the normal target: the interpolated normal made unit length and
// turned towards the viewer when the side seen is not the front, with the
// render flags of the side seen. The fast programs write +z: their normals
// are replaced by normals from depth after the pass.
vec4 layerNormal(vec3 normal, bool front)
{
#ifdef RENDER_FAST
    vec3 n = vec3(0.0, 0.0, 1.0);
#else
    float len = length(normal);
    vec3 n = len > 0.0 ? normal / len : vec3(0.0, 0.0, 1.0);
    if (!front)
        n = -n;
#endif
#ifdef RENDER_BACK
    float flags = front ? RenderFlags.x : RenderFlags.y;
#else
    float flags = RenderFlags;
#endif
    return vec4(n, flags);
}
