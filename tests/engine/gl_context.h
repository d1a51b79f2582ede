// A real window with an OpenGL 3.3 core context (double buffer, depth 24, 4 samples) and the
// GL layer initialised, for tests and benchmarks that draw. Under Xvfb this is Mesa's
// llvmpipe; DISPLAY must name a running X server.
#pragma once
#include "engine/graphics.h"

#include <SDL.h>

struct GLContext {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

inline void GLContextDestroy(GLContext* gl) {
  GraphicsResetState();
  if (gl->context) SDL_GL_DeleteContext(gl->context);
  if (gl->window) SDL_DestroyWindow(gl->window);
  gl->context = nullptr;
  gl->window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// False (with the reason on stderr) when no window or context can be had.
inline bool GLContextCreate(GLContext* gl, int width = 1920, int height = 1080) {
  // Debian's GLEW is a GLX build.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
  gl->window = SDL_CreateWindow("Quellmoor test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                width, height, SDL_WINDOW_OPENGL);
  if (gl->window) gl->context = SDL_GL_CreateContext(gl->window);
  if (!gl->context || !GraphicsInit()) {
    fprintf(stderr, "GL context: %s\n", SDL_GetError());
    GLContextDestroy(gl);
    return false;
  }
  return true;
}

// A program that draws 2-D clip-space positions (attribute 0) in the colour held by the
// uniform block "CBColour" (one vec4), bound to binding point 0.
inline GraphicsId GLColourProgramCreate() {
  static const char vs[] =
      "#version 330 core\n"
      "layout(location = 0) in vec2 pos;\n"
      "void main() { gl_Position = vec4(pos, 0.5, 1.0); }\n";
  static const char fs[] =
      "#version 330 core\n"
      "layout(std140) uniform CBColour { vec4 colour; };\n"
      "out vec4 fragColour;\n"
      "void main() { fragColour = colour; }\n";
  GraphicsId shaders[2] = {ShaderCompile(SHADER_VERTEX, vs, int(sizeof vs - 1)),
                           ShaderCompile(SHADER_FRAGMENT, fs, int(sizeof fs - 1))};
  GraphicsId program = ProgramLink(2, shaders);
  ShaderDelete(shaders[0]);
  ShaderDelete(shaders[1]);
  if (program) ProgramBindBlock(program, "CBColour", 0);
  return program;
}

struct GLPixel {
  unsigned char r, g, b, a;
};

// One pixel of the back buffer (multisampled buffers are resolved by the read).
inline GLPixel GLPixelRead(int x, int y) {
  GLPixel p = {};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}
