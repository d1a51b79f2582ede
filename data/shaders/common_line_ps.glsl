#version 330 core
// Outlines of instanced models: darker than the faces and lit the same way.
layout(std140) uniform CBMeshPerFramePS {
  vec3 lightDir;
  float radius;
  float clock;
  float framePad0;
  float framePad1;
  float framePad2;
};

in vec3 fNormal;
in vec4 fColour;
in vec3 fPos;

out vec4 outColour;

void main() {
  float d = clamp(dot(normalize(fNormal), normalize(lightDir)) * 0.8 + 0.2, 0.0, 1.0);
  outColour = vec4(fColour.rgb * (0.3 + 0.6 * d), fColour.a);
}
