// The frame-time graph, a debugging aid: a ring of the last frame times, a one-line summary
// of their mean and peak, and a line graph of the history over the game view.
#pragma once

constexpr int c_frameTimeSlots = 400;  // ring slots; it holds at most one less
// Points the graph can have: two per held sample.
constexpr int c_frameTimePointsMax = 2 * (c_frameTimeSlots - 1);

void FrameTimeReset();
void FrameTimeAdd(float seconds);
int FrameTimeCount();  // samples held
// "AVG: %.02fms HI: %.02fms" over every held sample; valid until the next call.
const char* FrameTimeStats();
// Fills xy (room for c_frameTimePointsMax points, two floats each) with the graph's line
// segments in clip space, newest sample at the right edge; returns the number of points. The
// oldest held sample is not drawn, so one sample gives none.
int FrameTimePointsBuild(float* xy);
// Draws the graph as lines. The caller has made its program current with an identity
// transform and a colour.
void FrameTimeDraw();
