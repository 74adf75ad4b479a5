uniform sampler2D iNoise;
uniform samplerCube iCubeMap;

uniform float iTime;
uniform vec2 iResolution;
uniform vec3 iMouse;
uniform vec2 iFOVLens;

// Screen space is the unit cube: x, y and depth from 0 to 1.
uniform mat4 iViewToScreen;
uniform mat4 iScreenToView;
uniform mat4 iWorldToScreen;
uniform mat4 iScreenToWorld;
uniform mat3 iWorldToScreenRotation;
uniform mat3 iScreenToWorldRotation;
