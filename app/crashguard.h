// The crash guard of the game frames. A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) on the main
// thread while a guarded frame runs, or a C++ exception leaving it, logs a crash report with
// the call stack, shows it in a box and ends the process with exit code 1. A fault anywhere else (start-up, menu frames, shut-down,
// another thread) takes the signal's default action, as if no guard were there.
#pragma once

// Installs the handlers on an alternate signal stack (so a stack overflow is caught too),
// readies the stack capture and marks the calling thread as the main thread. Once, at
// start-up.
void CrashGuardInstall();

// Runs body(context) under the guard and returns its result. Does not return after a crash.
bool CrashGuardRun(bool (*body)(void* context), void* context);
