// A frame of an animated image whose alpha is dithered by the noise texture:
// each pixel is either drawn opaque or left out.
##VERTEX
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;
uniform mat4 ProjectionModelViewMatrix;
out vec2 uv;
void main()
{
    uv = texcoord;
    gl_Position = ProjectionModelViewMatrix * vec4(position, 1.0);
}
##FRAGMENT
in vec2 uv;
uniform sampler3D Image;
uniform sampler2D Noise;
uniform float layer;
uniform vec4 color;
out vec4 FragColor;
void main()
{
    vec4 c = texture(Image, vec3(uv, layer));
    float threshold = 0.5 + 0.5 * texelFetch(Noise, ivec2(gl_FragCoord.xy) % 512, 0).r;
    if (c.a <= threshold)
        discard;
    FragColor = vec4(c.rgb, 1.0) * color;
}
