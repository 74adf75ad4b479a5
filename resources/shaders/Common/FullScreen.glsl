// Vertex stage of a full-screen pass: a four-vertex strip over the target,
// corner (i >> 1, i & 1); the fragment stage reads gl_FragCoord.
void main()
{
    vec2 corner = vec2(gl_VertexID >> 1, gl_VertexID & 1);
    gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
