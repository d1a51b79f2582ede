// The window's multisampled picture. The game draws into a framebuffer of its own with four
// samples a pixel; the window's buffers hold one. A swap resolves the whole picture into the
// back buffer; a swap of a rectangle resolves that rectangle alone. On a software renderer
// the resolve of four samples a pixel is most of what showing a frame costs, and the driver
// would resolve a multisampled window whole at every swap, however little of it changed.
#include "engine/window.h"

#include "engine/graphics.h"
#include "engine/log.h"

#include <SDL.h>

constexpr int c_windowSamples = 4;

// Every id is 0 while there is no target; then the game draws into the window's own buffers.
struct WindowTarget {
  GLuint frame;          // four samples: bound for drawing between swaps
  GLuint colour, depth;  // its renderbuffers
  GLuint probe, probeColour, probeDepth;  // one pixel: what pixel reads resolve into
  GLuint whole, wholeColour;  // colour of the target's size for reads of rectangles; made
                              // at the first such read (tests read whole pictures)
  int width, height;          // drawable pixels the target is allocated for
};

static WindowTarget target;

// The reads of single pixels waiting for the frame to be drawn, oldest first; buffer 0: none.
struct WindowPixelPending {
  int x, y;
  bool depth;
  GLuint buffer;
};
constexpr int c_windowPixelReads = 2;
static WindowPixelPending pixelReads[c_windowPixelReads];

static void TargetFramesDelete(GLuint* frames, int frameCount, GLuint* buffers, int bufferCount) {
  glDeleteFramebuffers(frameCount, frames);
  glDeleteRenderbuffers(bufferCount, buffers);
  for (int i = 0; i < frameCount; i++) frames[i] = 0;
  for (int i = 0; i < bufferCount; i++) buffers[i] = 0;
}

static void TargetWholeDelete() {
  TargetFramesDelete(&target.whole, 1, &target.wholeColour, 1);
}

static void TargetDelete() {
  if (target.frame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint frames[2] = {target.frame, target.probe};
    GLuint buffers[4] = {target.colour, target.depth, target.probeColour, target.probeDepth};
    TargetFramesDelete(frames, 2, buffers, 4);
    TargetWholeDelete();
  }
  target = WindowTarget{};
}

// Makes `frame` a framebuffer of a new colour renderbuffer and, when `depth` is not null, a
// new depth renderbuffer, with that many samples (0: one a pixel); false when it is
// incomplete. Leaves `frame` bound.
static bool TargetFrameMake(GLuint& frame, GLuint& colour, GLuint* depth, int samples, int width,
                            int height) {
  const GLenum colourFormat = WindowFramebufferSRGB() ? GL_SRGB8_ALPHA8 : GL_RGBA8;
  if (!frame) glGenFramebuffers(1, &frame);
  if (!colour) glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colourFormat, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  if (depth) {
    if (!*depth) glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                     height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool WindowTargetFit() {
  SDL_Window* window = WindowGetHandle();
  if (!window || !SDL_GL_GetCurrentContext() || !glBlitFramebuffer) return false;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (target.frame && width == target.width && height == target.height) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.frame);
    return true;
  }
  if (target.whole) TargetWholeDelete();
  const bool made =
      (target.probe ||
       TargetFrameMake(target.probe, target.probeColour, &target.probeDepth, 0, 1, 1)) &&
      TargetFrameMake(target.frame, target.colour, &target.depth, c_windowSamples, width, height);
  if (!made) {
    LOGE("No %dx%d drawing target with %d samples; the game draws without multisampling.", width,
         height, c_windowSamples);
    TargetDelete();
    return false;
  }
  target.width = width;
  target.height = height;
  return true;
}

void WindowTargetExit() {
  if (SDL_GL_GetCurrentContext()) TargetDelete();
  target = WindowTarget{};
  for (WindowPixelPending& read : pixelReads) read = WindowPixelPending{};
}

// Copies a rectangle between framebuffers, to x, y in the destination, with the sRGB
// conversion off: the samples are averaged as the bytes they are, as the driver resolves a
// multisampled window.
static void TargetBlit(GLuint from, GLuint to, const int rect[4], int x, int y, GLbitfield mask) {
  const GLboolean sRGB = glIsEnabled(GL_FRAMEBUFFER_SRGB);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (sRGB) glDisable(GL_FRAMEBUFFER_SRGB);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3], x, y, x + rect[2],
                    y + rect[3], mask, GL_NEAREST);
  if (sRGB) glEnable(GL_FRAMEBUFFER_SRGB);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// The rectangle x, y, w, h clipped to the target; false when nothing of it is left.
static bool TargetClip(int rect[4]) {
  if (rect[0] < 0) rect[2] += rect[0], rect[0] = 0;
  if (rect[1] < 0) rect[3] += rect[1], rect[1] = 0;
  if (rect[0] + rect[2] > target.width) rect[2] = target.width - rect[0];
  if (rect[1] + rect[3] > target.height) rect[3] = target.height - rect[1];
  return rect[2] > 0 && rect[3] > 0;
}

void WindowReadResolve(int x, int y, int w, int h) {
  int rect[4] = {x, y, w, h};
  if (!target.frame || !TargetClip(rect)) return;
  if (!target.whole &&
      !TargetFrameMake(target.whole, target.wholeColour, nullptr, 0, target.width,
                       target.height)) {
    LOGE("No %dx%d buffer to read the picture from.", target.width, target.height);
    TargetWholeDelete();
    glBindFramebuffer(GL_FRAMEBUFFER, target.frame);
    return;
  }
  TargetBlit(target.frame, target.whole, rect, rect[0], rect[1], GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.frame);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.whole);
}

// The read into its pack buffer: from the window's own buffers at x, y without a target,
// else from the probe, into which the target's pixel is resolved first.
static void PixelReadDo(WindowPixelPending& read) {
  if (!read.buffer) return;
  int x = read.x, y = read.y;
  if (target.frame) {
    int rect[4] = {x, y, 1, 1};
    if (TargetClip(rect))
      TargetBlit(target.frame, target.probe, rect, 0, 0,
                 read.depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.probe);
    x = y = 0;
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, read.buffer);
  if (read.depth)
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  else
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  WindowTargetBind();
  read.buffer = 0;
}

void WindowPixelRead(int x, int y, bool depth, unsigned buffer) {
  WindowPixelPending read = {x, y, depth, GLuint(buffer)};
  if (!target.frame) {
    PixelReadDo(read);
    return;
  }
  int slot = 0;
  while (slot < c_windowPixelReads - 1 && pixelReads[slot].buffer &&
         pixelReads[slot].buffer != read.buffer)
    slot++;
  if (pixelReads[slot].buffer && pixelReads[slot].buffer != read.buffer) {
    PixelReadDo(pixelReads[0]);  // all taken: the oldest is done now
    for (int i = 0; i + 1 < c_windowPixelReads; i++) pixelReads[i] = pixelReads[i + 1];
  }
  pixelReads[slot] = read;
}

void WindowPixelReadFinish(unsigned buffer) {
  for (WindowPixelPending& read : pixelReads)
    if (buffer && read.buffer == buffer) PixelReadDo(read);
}

void WindowTargetResolve(const int* rect) {
  if (!target.frame) return;
  int r[4] = {0, 0, target.width, target.height};
  if (rect) r[0] = rect[0], r[1] = rect[1], r[2] = rect[2], r[3] = rect[3];
  if (TargetClip(r)) TargetBlit(target.frame, 0, r, r[0], r[1], GL_COLOR_BUFFER_BIT);
  for (WindowPixelPending& read : pixelReads) PixelReadDo(read);
}

void WindowTargetBind() {
  if (target.frame) glBindFramebuffer(GL_FRAMEBUFFER, target.frame);
}
