// The planet dump reader on arbitrary text: it must refuse or accept, never read out of
// bounds, and never end the process.
#include <cstddef>
#include <cstdint>

#include "planet/planetdump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlanetDump dump;
  const char* reason = nullptr;
  PlanetDumpParse(reinterpret_cast<const char*>(data), size, &dump, &reason);
  return 0;
}
