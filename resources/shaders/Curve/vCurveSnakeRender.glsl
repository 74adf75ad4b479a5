// Vertex stage of the snake-bent curve programs (fragment stage:
// fCurveRender): each copy of the curve bent along the axis curve.
##VERTEX
layout(location = 0) in vec3 Position;
out vec3 vNormal; // written by the bending, not read by the curve's fragments
#include "Common/ViewMatrices.glsl"
#include "Common/SnakeBend.glsl"
void main()
{
    snakeVertex(Position, vec3(0.0, 0.0, 1.0));
}
