#include "app/cpuinfo.h"

#include <cstring>

#include "engine/log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

CpuInfo CpuInfoRead() {
  CpuInfo info{};
  unsigned maxLeaf = 0, a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &maxLeaf, &b, &c, &d)) return info;
  // The vendor text is spread over EBX, EDX and ECX, in that order.
  memcpy(info.vendor, &b, 4);
  memcpy(info.vendor + 4, &d, 4);
  memcpy(info.vendor + 8, &c, 4);
  if (maxLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) info.avx = (c >> 28) & 1;
  // __get_cpuid_count refuses a leaf above the maximum itself.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    info.avx2 = (b >> 5) & 1;
    info.avx512f = (b >> 16) & 1;
  }
  return info;
}
#else
CpuInfo CpuInfoRead() { return CpuInfo{}; }
#endif

void MainCpuLog() {
  CpuInfo info = CpuInfoRead();
  LOGI("CPU Vendor %s", info.vendor[0] ? info.vendor : "unknown");
  LOGI("AVX[%c] AVX2[%c] AVX512[%c]", info.avx ? 'x' : ' ', info.avx2 ? 'x' : ' ',
       info.avx512f ? 'x' : ' ');
}
