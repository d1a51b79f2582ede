#version 330 core
// Self-lit: the colour as given.
in vec4 fColour;

out vec4 outColour;

void main() { outColour = fColour; }
