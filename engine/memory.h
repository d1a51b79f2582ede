// How the process's heap treats large blocks. A new game builds each world's surface, its
// topology and its files in blocks of several megabytes, and saving and loading move images
// as large. Left to itself the C library maps each such block fresh and unmaps it when freed,
// moving its threshold for that as the program runs; every build then pays for faulting and
// zeroing its pages again, and how much depends on what ran before. Keeping large blocks on
// the heap makes the second build cost what the first did, or less.
#pragma once

// Call once at start-up, before any large allocation.
void MemoryKeepLargeBlocks();
