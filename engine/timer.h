// The millisecond clock of the frame loop, over SDL's performance counter.
#pragma once

bool TimerInit();       // starts SDL's timer subsystem and takes the zero point; false on failure
double TimerGetMs();    // milliseconds since TimerInit, sub-millisecond resolution
void TimerExit();
