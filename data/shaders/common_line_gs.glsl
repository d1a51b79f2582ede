#version 330 core
// Outlines: a line is lit as the surface it lies on, whose normal points away from the
// world's centre. Lines are pulled a little towards the viewer so they win over the faces
// they outline.
layout(lines) in;
layout(line_strip, max_vertices = 2) out;

in vec3 vPos[];
in vec4 vColour[];

out vec3 fNormal;
out vec4 fColour;
out vec3 fPos;

void main() {
  for (int i = 0; i < 2; i++) {
    fNormal = normalize(vPos[i] + vec3(0.0, 0.0, 1e-6));
    fColour = vColour[i];
    fPos = vPos[i];
    vec4 p = gl_in[i].gl_Position;
    p.z -= 0.00002 * p.w;
    gl_Position = p;
    EmitVertex();
  }
  EndPrimitive();
}
