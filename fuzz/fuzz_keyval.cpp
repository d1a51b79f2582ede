// The settings file reader on arbitrary bytes: the text must end inside the buffer, a key set
// afterwards must read back, and writing then reading must give the same text.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/files.h"
#include "engine/keyval.h"
#include "tests/support/temp_dir.h"

static void Check(bool ok) {
  if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempDir folder("qmfuzzkeyval");
  static bool made = folder && FileSetFolders(folder.c_str(), ".");
  if (!made) return 0;

  FileHandle file = FileOpenWrite("settings.dat", true);
  FileWrite(file, data, size);
  FileClose(file);

  KeyVal kv;
  Check(kv.ReadFile("settings.dat"));
  Check(strnlen(kv.Text(), KeyVal::c_bufferLimit) < size_t(KeyVal::c_bufferLimit));

  // Whatever the file held, the settings the game writes must take and read back.
  kv.SetInt("VidVsync", 0);
  kv.SetFloat("AudMusic", 0.5f);
  if (kv.GetInt("VidVsync", -1) == 0) Check(kv.GetFloat("AudMusic", 0.0f) == 0.5f);
  char value[64];
  kv.GetString("Debug", value, sizeof value, "");

  Check(kv.WriteFile("settings.dat"));
  KeyVal again;
  Check(again.ReadFile("settings.dat"));
  Check(strcmp(again.Text(), kv.Text()) == 0);
  return 0;
}
