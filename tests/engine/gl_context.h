// The game's window with its OpenGL 3.3 core context (drawing into the window's target: depth
// 24, 4 samples) and the GL layer initialised, for tests and benchmarks that draw. Under Xvfb this is Mesa's
// llvmpipe; DISPLAY must name a running X server.
#pragma once
#include "engine/graphics.h"
#include "engine/window.h"

#include <SDL.h>

struct GLContext {
  bool open = false;
};

// False when no window or context can be had (the window module logs why).
inline bool GLContextCreate(GLContext* gl, int width = 1920, int height = 1080) {
  // Debian's GLEW is a GLX build. An X server now and then resets a new connection that
  // follows closely on a closed one (SDL then reports "x11 not available"), so try again.
  bool video = false;
  for (int attempt = 0; attempt < 5 && !video; attempt++) {
    if (attempt) SDL_Delay(100);
    video = WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "Quellmoor test");
  }
  if (!video) return false;
  gl->open = WindowCreate(width, height, 0) && GraphicsInit();
  if (!gl->open) WindowExit();
  return gl->open;
}

// One window and context for a whole process of benchmarks, made at the first call and sized
// as each call asks. Every file's benchmarks share it: a second GLContextCreate starts SDL's
// video anew, which takes the first window and its context away from under the benchmarks
// that made them. False when no window or context can be had.
inline bool GLContextShared(int width, int height) {
  static GLContext gl;
  static bool tried = false;
  if (!tried) {
    tried = true;
    return GLContextCreate(&gl, width, height);
  }
  return gl.open && WindowCreate(width, height, 0);
}

inline void GLContextDestroy(GLContext* gl) {
  if (!gl->open) return;
  GraphicsResetState();
  WindowExit();
  gl->open = false;
}

// A program that draws in the colour held by the uniform block "CBColour" (one vec4), bound
// to binding point 0. The default vertex stage takes 2-D clip-space positions (attribute 0).
inline GraphicsId GLColourProgramCreate(const char* vertexSource = nullptr) {
  static const char vsPlain[] =
      "#version 330 core\n"
      "layout(location = 0) in vec2 pos;\n"
      "void main() { gl_Position = vec4(pos, 0.5, 1.0); }\n";
  static const char fs[] =
      "#version 330 core\n"
      "layout(std140) uniform CBColour { vec4 colour; };\n"
      "out vec4 fragColour;\n"
      "void main() { fragColour = colour; }\n";
  const char* vs = vertexSource ? vertexSource : vsPlain;
  GraphicsId shaders[2] = {ShaderCompile(SHADER_VERTEX, vs, -1),
                           ShaderCompile(SHADER_FRAGMENT, fs, int(sizeof fs - 1))};
  GraphicsId program = ProgramLink(2, shaders);
  ShaderDelete(shaders[0]);
  ShaderDelete(shaders[1]);
  if (program) ProgramBindBlock(program, "CBColour", 0);
  return program;
}

// While it lives, only the events `keep` passes reach SDL's queue (what waits there already is
// dropped): a test that drives the game's input keeps out what the shared X server sends.
struct WindowEventFilterScope {
  explicit WindowEventFilterScope(SDL_EventFilter keep) { SDL_SetEventFilter(keep, nullptr); }
  ~WindowEventFilterScope() { SDL_SetEventFilter(nullptr, nullptr); }
  WindowEventFilterScope(const WindowEventFilterScope&) = delete;
  WindowEventFilterScope& operator=(const WindowEventFilterScope&) = delete;
};

struct GLPixel {
  unsigned char r, g, b, a;
};

// A rectangle of the picture drawn so far, resolved, in bytes of `format` (GL_RGBA or GL_RGB),
// rows from the bottom.
inline void GLFrameRead(int x, int y, int w, int h, GLenum format, void* pixels) {
  WindowReadResolve(x, y, w, h);
  glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, pixels);
}

// One pixel of the picture drawn so far.
inline GLPixel GLPixelRead(int x, int y) {
  GLPixel p = {};
  GLFrameRead(x, y, 1, 1, GL_RGBA, &p);
  return p;
}
