// The processor lines at the top of every log, checked against what the kernel says of the
// same processor.
#include "app/cpuinfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>


namespace {

// The value of the first "key : value" line of /proc/cpuinfo with that key, or "".
std::string CpuInfoField(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    size_t colon = line.find(':');
    return colon == std::string::npos ? "" : line.substr(colon + 2);
  }
  return "";
}

bool KernelFlag(const std::string& flag) {
  std::istringstream flags(CpuInfoField("flags"));
  for (std::string word; flags >> word;)
    if (word == flag) return true;
  return false;
}

TEST(CpuInfo, VendorAndVectorExtensionsAgreeWithTheKernel) {
  std::string vendor = CpuInfoField("vendor_id");
  if (vendor.empty()) GTEST_SKIP() << "no x86 vendor in /proc/cpuinfo";
  CpuInfo info = CpuInfoRead();
  EXPECT_EQ(std::string(info.vendor), vendor);
  EXPECT_EQ(info.avx, KernelFlag("avx"));
  EXPECT_EQ(info.avx2, KernelFlag("avx2"));
  EXPECT_EQ(info.avx512f, KernelFlag("avx512f"));
}

}  // namespace
