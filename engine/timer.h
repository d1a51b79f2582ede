// The millisecond clock of the frame loop, over SDL's performance counter.
#pragma once

bool TimerInit();       // starts SDL's timer subsystem and takes the zero point; false on failure
double TimerGetMs();    // milliseconds since TimerInit, sub-millisecond resolution
// Waits until TimerGetMs has advanced by ms (nothing for 0 or less), sleeping rather than
// spinning; it wakes within about a tenth of a millisecond of the time on Linux.
void TimerSleepMs(double ms);
void TimerExit();
