#version 330 core
// Outlines: lit and encoded by their vertex stage (MeshOutlineColour).
in vec4 fColour;

out vec4 outColour;

void main() { outColour = fColour; }
