#version 330 core
#include "mesh_ps_head.glsl"
void main() { outColour = fColour; }
