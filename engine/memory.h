// How the process's heap treats large blocks. A new game builds each world's surface, its
// topology and its files in blocks of several megabytes, and saving and loading move images
// as large. Left to itself the C library maps each such block fresh and unmaps it when freed,
// moving its threshold for that as the program runs; every build then pays for faulting and
// zeroing its pages again, and how much depends on what ran before. Keeping large blocks on
// the heap makes the second build cost what the first did, or less.
#pragma once
#include <cstddef>

// Call once at start-up, before any large allocation.
void MemoryKeepLargeBlocks();

// Faults in `bytes` of heap on a thread of its own and hands them back to the heap, so that
// the large blocks allocated next land on pages that are already there. The first write to a
// fresh page is expensive where the page tables are shadowed (a virtual machine: tens of
// microseconds a page), and a software renderer writes every byte of the window's
// multisampled buffers as it creates them; warmed while the main thread loads libraries and
// opens the display, they cost the window nothing. Where the system offers huge pages on
// request, the warmed span asks for them, so it is mapped in a few hundred faults rather than
// tens of thousands. Call after MemoryKeepLargeBlocks and before
// those allocations; nothing is warmed when the blocks cannot be had.
void MemoryWarmStart(size_t bytes);
// Waits for the warming thread, if one runs. Call before the process ends, and before
// anything forks (a message box on X11 does): a child forked while the thread holds the
// allocator's lock would wait on it for ever.
void MemoryWarmEnd();
// Whether the warming thread still runs.
bool MemoryWarmRunning();
