#include "engine/depthread.h"

#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/window.h"

#include <cstring>

static GLuint buffers[2];
static int current;  // the buffer the next request fills

// Both buffers start out holding the far plane, so the first collect, which maps a buffer no
// request has filled, gives 1.0 rather than whatever the driver left there.
void DepthReadInit() {
  const float far = 1.0f;
  if (buffers[0]) DepthReadExit();
  glGenBuffers(2, buffers);
  for (GLuint b : buffers) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, b);
    glBufferData(GL_PIXEL_PACK_BUFFER, sizeof far, &far, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    LOGI("Created pbo with id 0x%x for depth buffer reads.", b);
  }
  current = 0;
}

void DepthReadFinish() {
  for (GLuint b : buffers) WindowPixelReadFinish(b);
}

void DepthReadExit() {
  DepthReadFinish();  // no read may wait for a deleted buffer
  glDeleteBuffers(2, buffers);
  buffers[0] = buffers[1] = 0;
}

void DepthReadRequest(int x, int y, bool alpha) {
  // Without a pack buffer bound, glReadPixels would write through the null offset.
  if (!buffers[current]) return;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[current]);
  glBufferData(GL_PIXEL_PACK_BUFFER, 4, nullptr, GL_STREAM_READ);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  WindowPixelRead(x, y, !alpha, buffers[current]);
  current = 1 - current;
}

float DepthReadCollect(bool alpha) {
  if (!buffers[current]) return 1.0f;
  WindowPixelReadFinish(buffers[current]);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[current]);
  const unsigned char* src =
      static_cast<const unsigned char*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
  float value = 1.0f;
  if (ASSERT(src)) {
    if (alpha) {
      value = float(src[3]) / 255.0f;
    } else {
      memcpy(&value, src, sizeof value);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return value;
}
