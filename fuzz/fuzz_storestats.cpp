// The store's file reader on arbitrary bytes: every line must be refused or read without
// touching memory outside the input, and whatever it keeps must be a value of its tables.
#include <cstddef>
#include <cstdint>

#include "engine/store.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzQuiet();
  StoreShutdown();
  StoreLoadText(reinterpret_cast<const char*>(data), size);
  uint64_t sum = 0;  // wraps freely: it only keeps the reads from being dropped
  for (const char* name : storeStatNames) {
    int32_t v = 0;
    StoreGetStat(name, &v);
    sum += uint64_t(v);
  }
  for (const char* name : storeAchievementNames) {
    bool achieved = false;
    int64_t when = 0;
    StoreGetAchievement(name, &achieved, &when);
    if (when < 0) __builtin_trap();  // a time before the epoch is refused
    sum += uint64_t(when);
  }
  volatile uint64_t sink = sum;
  (void)sink;
  return 0;
}
