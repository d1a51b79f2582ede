#version 330 core
// Self-lit: the colour as given.
in vec3 fNormal;
in vec4 fColour;
in vec3 fPos;

out vec4 outColour;

void main() { outColour = fColour; }
