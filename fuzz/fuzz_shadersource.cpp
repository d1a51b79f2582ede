// The shader file expansion on arbitrary text: include lines naming anything (the game's own
// shader heads among them) must be refused or expanded without reading outside the input,
// and the result must stay within its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/files.h"
#include "engine/shadersource.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool folders = FileSetFolders("/nonexistent", QM_TEST_DATA_DIR "/..");
  (void)folders;
  FuzzQuiet();
  std::string out;
  const char* text = reinterpret_cast<const char*>(data);
  if (ShaderSourceExpand(text, size, "fuzz.glsl", "data/shaders", "#define OUTLINE\n", &out) &&
      out.size() > c_shaderSourceLimit)
    abort();
  return 0;
}
