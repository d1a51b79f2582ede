#include "engine/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// How many of the whole pages inside [block, block + bytes) are mapped, without touching them.
static size_t MemoryResidentPages(const char* block, size_t bytes, size_t* pages) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (uintptr_t(block) + page - 1) & ~(page - 1);
  const uintptr_t to = (uintptr_t(block) + bytes) & ~(page - 1);
  *pages = (to - from) / page;
  std::vector<unsigned char> resident(*pages);
  if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return 0;
  size_t count = 0;
  for (unsigned char r : resident) count += r & 1;
  return count;
}

// Whether the system hands out huge pages to a mapping that asks for them.
static bool MemoryHugePagesOnRequest() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(in, line) && line.find("[never]") == std::string::npos;
}

// The kilobytes of huge pages in the mapping of /proc/self/smaps that holds `at`; -1 when no
// mapping holds it.
static long MemoryHugeKilobytesAt(const void* at) {
  std::ifstream in("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = uintptr_t(at) >= from && uintptr_t(at) < to;
      continue;
    }
    long kb = 0;
    if (inside && sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// What is wrong with the large block taken after the warming, empty when nothing is: it lies
// on pages that are already mapped, so its first writes fault nothing; where the system gives
// out huge pages on request, they are huge pages, so the warming took a few faults of 2 MB
// each. Without the warming the block would extend the heap onto fresh pages.
static std::string MemoryWarmBlockFault() {
  MemoryKeepLargeBlocks();
  MemoryWarmStart(size_t(48) << 20);
  MemoryWarmEnd();
  const size_t bytes = size_t(32) << 20;
  char* block = static_cast<char*>(malloc(bytes));
  if (!block) return "no block";
  size_t pages = 0;
  const size_t resident = MemoryResidentPages(block, bytes, &pages);
  std::string fault;
  if (resident != pages) {
    fault = std::to_string(resident) + " of the block's " + std::to_string(pages) +
            " pages mapped";
  } else if (MemoryHugePagesOnRequest() && MemoryHugeKilobytesAt(block + bytes / 2) < 2048) {
    fault = "no huge page in its mapping";
  }
  free(block);
  return fault;
}

// In a process of its own (the threadsafe style starts the test program anew for it): the
// blocks earlier tests of the same process freed would be free room the block might take
// instead. Sanitizer builds bring their own allocator, which neither keeps large blocks in
// the heap nor hands a freed block out again at once.
TEST(MemoryWarm, NextLargeBlockLandsOnMappedPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string fault = MemoryWarmBlockFault();
        fprintf(stderr, "%s\n", fault.c_str());
        _exit(fault.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
