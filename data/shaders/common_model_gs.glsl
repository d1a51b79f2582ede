#version 330 core
// Flat shading: each triangle gets the normal of its own plane, computed in the world's
// space (counter-clockwise seen from outside, so the normal points out).
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;

in vec3 vPos[];
in vec4 vColour[];

out vec3 fNormal;
out vec4 fColour;
out vec3 fPos;

void main() {
  vec3 n = cross(vPos[1] - vPos[0], vPos[2] - vPos[0]);
  float len = length(n);
  n = len > 0.0 ? n / len : normalize(vPos[0] + vec3(0.0, 0.0, 1e-6));
  for (int i = 0; i < 3; i++) {
    fNormal = n;
    fColour = vColour[i];
    fPos = vPos[i];
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
