// The light and the world being drawn, and how a colour leaves for the framebuffer: what the
// lit fragment stages share with the outlines' vertex stages (an outline is lit at its ends:
// along a line the light barely turns).
layout(std140) uniform CBMeshPerFramePS {
  vec3 lightDir;    // towards the light, unit length
  float radius;
  float clock;
  float haze;       // 1 while faces take their outlines' colour:
  float hazeGrey;   // their own colour times hazeScale plus this grey
  float hazeScale;
  float encode;     // 1: write sRGB bytes, the framebuffer's own encoding being off
};

// The colour as the framebuffer stores it: with `encode` set, a linear colour turned into
// sRGB here, as the framebuffer would have turned each of the pixel's samples. The curve
// 1.055 k^(1/2.4) - 0.055 is a sum of k, its square and fourth roots and their product,
// fitted over its range to within a hundredth of a level: a software renderer's powers cost
// more than the lighting, and each root it takes costs about as much as the whole sum.
vec4 MeshOut(vec4 c) {
  if (encode > 0.0) {
    vec3 k = clamp(c.rgb, 0.0, 1.0);
    vec3 r2 = sqrt(k), r4 = sqrt(r2);
    vec3 curve = 1.12267414 * r2 + 0.196138245 * r4 + 0.0813259378 * k - 0.335492182 * (r2 * r4) -
                 0.0646117860;
    c.rgb = mix(curve, k * 12.92, lessThan(k, vec3(0.0031308)));
  }
  return c;
}

// Sunlight: a soft wrap-around diffuse term (0..1) over a cool ambient, so the night side
// keeps its shapes.
float MeshDiffuse(vec3 normal) { return clamp(dot(normal, lightDir) * 0.8 + 0.2, 0.0, 1.0); }
vec3 MeshSunlight(float diffuse) {
  return vec3(0.22, 0.24, 0.32) + vec3(1.0, 0.97, 0.9) * diffuse * 0.95;
}

// How strongly water glints: the eighth power of the light's cosine d, as three squarings.
float MeshGlintWeight(float d) {
  float d2 = max(d, 0.0) * max(d, 0.0), d4 = d2 * d2;
  return d4 * d4;
}

// Outlines are lit as the surface they lie on, whose normal at p points away from the
// world's centre; a model's outlines darken where the light falls away.
float MeshOutlineDiffuse(vec3 p) { return MeshDiffuse(normalize(p + vec3(0.0, 0.0, 1e-6))); }
vec3 MeshOutlineShade(vec3 colour, float diffuse) { return colour * (0.3 + 0.6 * diffuse); }
