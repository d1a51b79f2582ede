#version 330 core
// Self-lit: the colour as given.
#include "mesh_ps_head.glsl"

void main() { outColour = MeshOut(fColour); }
