// The processor the game runs on, as the first lines of every log show it: its vendor and
// which of the wide vector extensions it has. Read with the CPUID instruction.
#pragma once

struct CpuInfo {
  char vendor[13];  // the 12 characters of leaf 0 and a NUL; empty where CPUID is missing
  bool avx;         // leaf 1, ECX bit 28
  bool avx2;        // leaf 7 sub-leaf 0, EBX bit 5
  bool avx512f;     // leaf 7 sub-leaf 0, EBX bit 16: the AVX-512 foundation
};

CpuInfo CpuInfoRead();
// Logs "CPU Vendor <vendor>" and "AVX[x] AVX2[x] AVX512[ ]" ('x' present, blank missing).
void MainCpuLog();
