// What the player sees when something goes wrong: a box for a failed assertion (the game goes
// on) and the crash report of a game frame (the game ends).
#pragma once

constexpr int CRASHTEXT_SIZE = 4096;  // at most 4095 characters and a NUL

extern char crashText[CRASHTEXT_SIZE];

// Installs MainAssertHook as the assertion hook; the calling thread is the one whose
// assertions show a box.
void MainReportsInstall();
// Shows "Assertion failed:\n<condition>\n<file>(<line>)" once per file and line in a run, and
// only on the main thread; every failure is logged by the assertion itself.
void MainAssertHook(const char* condition, const char* file, int line);
// The crash box, titled with the support address; once it is closed the text is appended to
// the log file, which is flushed.
void MainShowCrash(const char* text);
