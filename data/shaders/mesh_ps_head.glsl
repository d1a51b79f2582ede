// What the lit mesh fragment stages share: the light, the position in the world's space and
// the colour, and the normal to light them by. Compiled with OUTLINE for the outline programs.
layout(std140) uniform CBMeshPerFramePS {
  vec3 lightDir;    // towards the light, unit length
  float radius;
  float clock;
  float haze;       // 1 while faces take their outlines' colour:
  float hazeGrey;   // their own colour times hazeScale plus this grey
  float hazeScale;
  float encode;     // 1: write sRGB bytes, the framebuffer's own encoding being off
};

in vec3 fPos;
in vec4 fColour;

out vec4 outColour;

// The colour as the framebuffer stores it: with `encode` set, a linear colour turned into
// sRGB here, as the framebuffer would have turned each of the pixel's samples. The curve
// 1.055 k^(1/2.4) - 0.055 is taken from k's square, fourth and eighth roots, fitted over its
// range to within a hundredth of a level: a software renderer's square roots are cheap where
// its powers cost more than the lighting.
vec4 MeshOut(vec4 c) {
  if (encode > 0.0) {
    vec3 k = clamp(c.rgb, 0.0, 1.0);
    vec3 r2 = sqrt(k), r4 = sqrt(r2), r8 = sqrt(r4);
    vec3 curve = 0.642366666 * r2 + 0.712109286 * r4 - 0.336869456 * r8 - 0.0175633971 * k;
    c.rgb = mix(curve, k * 12.92, lessThan(k, vec3(0.0031308)));
  }
  return c;
}

// Outlines are lit as the surface they lie on, whose normal points away from the world's
// centre. Faces are shaded flat: the normal of the triangle's own plane, from how the
// position changes across the screen, turned to point out of the side that winds
// counter-clockwise.
vec3 MeshNormal() {
  vec3 radial = normalize(fPos + vec3(0.0, 0.0, 1e-6));
#ifdef OUTLINE
  return radial;
#else
  vec3 n = cross(dFdx(fPos), dFdy(fPos));
  float len = length(n);
  if (!(len > 0.0)) return radial;
  return (gl_FrontFacing ? n : -n) / len;
#endif
}
