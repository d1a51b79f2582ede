#include "engine/frametimes.h"

#include "engine/graphics.h"

#include <cstdio>

static float samples[c_frameTimeSlots];  // seconds
static int head;                         // slot the next sample goes into
static int tail;                         // oldest sample; head == tail means empty
static char statsText[80];
static float points[2 * c_frameTimePointsMax];

// Each frame is a horizontal segment of this width in clip space, two to a sample.
static const float c_pointStep = 0.0025f;

static int SlotNext(int slot) { return (slot + 1) % c_frameTimeSlots; }
static int SlotPrev(int slot) { return (slot + c_frameTimeSlots - 1) % c_frameTimeSlots; }

void FrameTimeReset() { head = tail = 0; }

void FrameTimeAdd(float seconds) {
  samples[head] = seconds;
  head = SlotNext(head);
  if (head == tail) tail = SlotNext(tail);
}

int FrameTimeCount() { return (head - tail + c_frameTimeSlots) % c_frameTimeSlots; }

const char* FrameTimeStats() {
  float sum = 0.0f, high = 0.0f;
  int n = 0;
  for (int i = tail; i != head; i = SlotNext(i), n++) {
    sum += samples[i];
    if (samples[i] > high) high = samples[i];
  }
  float mean = n ? sum / float(n) : 0.0f;
  snprintf(statsText, sizeof statsText, "AVG: %.02fms HI: %.02fms", mean * 1000.0f, high * 1000.0f);
  return statsText;
}

int FrameTimePointsBuild(float* xy) {
  int count = 0;
  if (head == tail) return 0;
  // From the newest back to the one after the oldest. Height: -1 at 0 s, 0 at 1/30 s.
  for (int i = SlotPrev(head), k = 0; i != tail; i = SlotPrev(i), k++) {
    float y = 30.0f * samples[i] - 1.0f;
    xy[2 * count + 0] = 1.0f - float(2 * k) * c_pointStep;
    xy[2 * count + 1] = y;
    xy[2 * count + 2] = 1.0f - float(2 * k + 1) * c_pointStep;
    xy[2 * count + 3] = y;
    count += 2;
  }
  return count;
}

void FrameTimeDraw() {
  int count = FrameTimePointsBuild(points);
  if (count == 0) return;
  // Rebuilt in every frame it is shown: a debugging view, not worth a persistent buffer.
  GraphicsId vbuf = VBufferCreate(size_t(count) * 2 * sizeof(float), points, false);
  const VLayoutAttrib attrib = VLAYOUT_FLOAT2;
  GraphicsId layout = VLayoutCreate(vbuf, 2 * sizeof(float), 1, &attrib, 0, 0, 0);
  VLayoutBind(layout);
  VBufferBind(vbuf);
  glDrawArrays(GL_LINES, 0, count);
  VBufferDelete(vbuf);
  VLayoutDelete(layout);
}
