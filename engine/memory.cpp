#include "engine/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "engine/concurrent.h"

// Blocks up to this size come from the heap and go back to it; a freed top of the heap is
// returned to the system only past twice that. The largest block a game uses (the biggest
// world's surface model) is about 20 MB.
constexpr int c_memoryMapThreshold = 64 << 20;

void MemoryKeepLargeBlocks() {
  // Setting the thresholds also stops the library from moving them on its own.
  mallopt(M_MMAP_THRESHOLD, c_memoryMapThreshold);
  mallopt(M_TRIM_THRESHOLD, 2 * c_memoryMapThreshold);
}

// The warmed heap is taken in pieces below the map threshold, so that each comes from the
// heap (and goes back to it) rather than from a mapping of its own. Taken one after another
// they lie side by side, and freed they join into one free stretch again.
constexpr size_t c_memoryWarmPiece = 16 << 20;
constexpr int c_memoryWarmPiecesMost = 16;
constexpr size_t c_memoryPageBytes = 4096;
constexpr uintptr_t c_memoryHugePageBytes = uintptr_t(2) << 20;

struct MemoryWarm {
  char* pieces[c_memoryWarmPiecesMost];
  int count;
};

static MemoryWarm memoryWarm;
static Thread* memoryWarmThread;

// Writes one byte of every page, then frees the pieces: from then on the heap hands out
// pages that are already mapped. The writes go through a volatile pointer, since stores to a
// block that is freed next may otherwise be dropped by the compiler.
static int MemoryWarmRun(void* data) {
  MemoryWarm* warm = static_cast<MemoryWarm*>(data);
  for (int i = 0; i < warm->count; i++) {
    volatile char* piece = warm->pieces[i];
    for (size_t at = 0; at < c_memoryWarmPiece; at += c_memoryPageBytes) piece[at] = 0;
  }
  for (int i = 0; i < warm->count; i++) free(warm->pieces[i]);
  return 0;
}

// Asks the system for huge pages over the whole pages of the pieces' span: one fault then
// maps 2 MB instead of 4 KB, and a virtual machine, where each fault costs tens of
// microseconds, maps the window's buffers in a few milliseconds rather than hundreds. The span
// may take in blocks of the heap between the pieces; that costs them nothing. Where the system
// offers no huge pages the advice is refused, and the pages stay small.
static void MemoryWarmAdviseHuge(const MemoryWarm& warm) {
  uintptr_t from = UINTPTR_MAX, to = 0;
  for (int i = 0; i < warm.count; i++) {
    const uintptr_t at = uintptr_t(warm.pieces[i]);
    if (at < from) from = at;
    if (at + c_memoryWarmPiece > to) to = at + c_memoryWarmPiece;
  }
  from = (from + c_memoryHugePageBytes - 1) & ~(c_memoryHugePageBytes - 1);
  to &= ~(c_memoryHugePageBytes - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void MemoryWarmStart(size_t bytes) {
  if (memoryWarmThread) return;
  MemoryWarm& warm = memoryWarm;
  warm.count = 0;
  // Taken here, on the calling thread: a block taken on another thread would come from that
  // thread's own arena, which the main thread's allocations never draw on.
  while (warm.count < c_memoryWarmPiecesMost && size_t(warm.count) * c_memoryWarmPiece < bytes) {
    char* piece = static_cast<char*>(malloc(c_memoryWarmPiece));
    if (!piece) break;
    warm.pieces[warm.count++] = piece;
  }
  if (warm.count == 0) return;
  MemoryWarmAdviseHuge(warm);
  memoryWarmThread = new Thread(MemoryWarmRun, "memorywarm", &warm);
  if (memoryWarmThread->m_thread) return;
  delete memoryWarmThread;  // no thread: the pieces go back cold
  memoryWarmThread = nullptr;
  for (int i = 0; i < warm.count; i++) free(warm.pieces[i]);
  warm.count = 0;
}

bool MemoryWarmRunning() { return memoryWarmThread != nullptr; }

void MemoryWarmEnd() {
  delete memoryWarmThread;  // waits for the thread to return
  memoryWarmThread = nullptr;
  memoryWarm.count = 0;
}
