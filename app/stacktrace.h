// The call stack of a crash, as text a player can send in and a developer can read back with
// `addr2line -f -C -e quellmoor OFFSET`: one line per frame, innermost first, with the
// function's name where the symbol table has it and the module-relative address always.
#pragma once
#include <cstddef>

constexpr int STACKTRACE_FRAMES = 64;

// Loads what the capture needs (the unwinder, the name buffer) ahead of time, so nothing is
// loaded or allocated while a fault is handled. Once, at start-up.
void StackTracePrime();
// Inside a fault's signal handler (async-signal-safe once primed): the faulting instruction
// from the signal's context, then the callers found by unwinding through the signal frame.
void StackTraceCaptureSignal(const void* ucontext);
// The calling code's own stack (after an exception, say).
void StackTraceCaptureHere();
// Writes the captured frames as lines "#N name+0xOFF (module+0xADDR)\n" into out, as much as
// fits in capacity - 1 characters and a NUL; returns the length.
size_t StackTraceFormat(char* out, size_t capacity);
