#version 330 core
// The core profile has no point size: every star becomes a small square, a little larger
// for the brighter ones, with a coordinate across it for the round falloff.
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform vec2 c_pointSize;  // a two-pixel step in clip units (x, y)

in vec4 vColour[];

out vec4 gColour;
out vec2 gCorner;

void main() {
  vec4 c = gl_in[0].gl_Position;
  if (c.w <= 0.0) return;
  float size = 0.7 + 1.6 * clamp(vColour[0].a, 0.0, 1.0);
  vec2 h = c_pointSize * size * c.w;
  const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
  for (int i = 0; i < 4; i++) {
    gColour = vColour[0];
    gCorner = corners[i];
    gl_Position = vec4(c.xy + corners[i] * h, c.zw);
    EmitVertex();
  }
  EndPrimitive();
}
