// The frame of the clay's painting, gradient and selection passes. They run
// over the vertex texels like the shaping brushes but leave the shape alone:
// the weight a pass gives a vertex goes to the w of its displacement, which
// the position pass never adds (and the clay's three-channel displacement
// target does not keep). PARAMETERS = (1 / r, falloff, strength); direction
// runs from the gradient's start (center) to its end.
#include "Clay/ClayBrush.glsl"
uniform vec3 PARAMETERS;
uniform vec3 direction;

// The texel's distance from the centre in radii.
float brushDistance()
{
    return length(fromCenter()) * PARAMETERS.x;
}

// The brush's falloff at the texel, times the strength.
float brushWeight()
{
    return falloff(brushDistance(), PARAMETERS.y) * PARAMETERS.z;
}

// Where the texel lies along the gradient: 0 at its start and before it, 1
// at its end and beyond; a gradient without length is 1 everywhere.
float gradientPosition()
{
    float l2 = dot(direction, direction);
    float t = l2 > 0.0 ? dot(fromCenter(), direction) / l2 : 1.0;
    return clamp(t, 0.0, 1.0);
}

// The gradient's position times the strength.
float gradientWeight()
{
    return gradientPosition() * PARAMETERS.z;
}

// The shape stays as it is.
void writeWeight(float w)
{
    oDisplacement = vec4(0.0, 0.0, 0.0, w);
}
