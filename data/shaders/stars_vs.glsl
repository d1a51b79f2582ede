#version 330 core
// The star field: points on a sphere about the camera, turned with it but never moved.
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColour;

uniform mat4 c_matV;
uniform mat4 c_matP;
// Per world drawn in front of the sky: the unit direction from the camera to its centre and
// the cosine of the cone about it that its surface covers; a cosine above 1 hides nothing.
uniform vec4 c_hidden[2];

out vec4 vColour;

void main() {
  vColour = inColour;
  gl_Position = c_matP * (c_matV * inPos);
  // A star the surface will paint over is never rasterised: the geometry stage drops a point
  // with no positive w.
  vec3 d = normalize(inPos.xyz);
  for (int i = 0; i < 2; i++) {
    if (dot(d, c_hidden[i].xyz) > c_hidden[i].w) gl_Position = vec4(0.0, 0.0, 0.0, -1.0);
  }
}
