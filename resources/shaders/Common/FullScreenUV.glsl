// Vertex stage of a full-screen pass that hands the target's texture
// coordinates (0..1) to the fragment stage as uv.
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    uv = corner;
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
