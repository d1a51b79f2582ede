// The saved game: the solar system's header, the worlds, the rockets with their trails and
// the economy, in that order, and nothing after. Saving builds the whole image in memory and replaces the
// old file in one step; loading refuses anything it cannot trust, whole.
#include <cstring>
#include <vector>

#include "engine/log.h"
#include "planet/record.h"
#include "sim/solarsys.h"

static const char SOLARSYSTEM_MAGIC[4] = {'#', 'V', 'y', 'x'};
static_assert(sizeof SOLARSYSTEM_MAGIC + sizeof(int32_t) + sizeof(FixedString) +
                      2 * sizeof(int32_t) == SOLARSYSTEM_HEADER_BYTES,
              "the saved game's header is 272 bytes");

// Magic, version, name and which worlds follow. A read refuses a header that does not fit
// this solar system and keeps nothing of it; the name is returned for the caller to take
// once the whole file is read.
static bool SolarSystemHeaderSerialize(SolarSystem& ss, RecordIo& io, FixedString* name) {
  char magic[4];
  memcpy(magic, SOLARSYSTEM_MAGIC, sizeof magic);
  int32_t version = ss.m_version;
  *name = ss.m_name;
  io.Raw(magic, sizeof magic, "written == 4*sizeof(magic[0])");
  io.Value(version, "written == sizeof(m_version)");
  io.Value(*name, "written == sizeof(m_name)");
  if (io.reading() && !io.failed) {
    if (memcmp(magic, SOLARSYSTEM_MAGIC, sizeof magic) != 0) {
      LOGE("Invalid or corrupt saved game.");
      return false;
    }
    if (version != SOLARSYSTEM_VERSION) {
      LOGE("Incompatible saved game. Expected version %d, got version %d", SOLARSYSTEM_VERSION,
           version);
      return false;
    }
  }
  int32_t hasPlnt = ss.m_wlds[WORLD_PLANET] ? 1 : 0;
  int32_t hasMoon = ss.m_wlds[WORLD_MOON] ? 1 : 0;
  const int32_t wantMoon = hasMoon;
  io.Value(hasPlnt, "written == sizeof(has_plnt)");
  io.Value(hasMoon, "written == sizeof(has_moon)");
  io.Check(FixedStringIsSound(*name), "the game's name is not a sound text");
  io.Check(hasPlnt == 1, "the game has no planet");
  io.Check(hasMoon == wantMoon, "the game's moon does not match");
  return !io.failed;
}

size_t SolarSystem::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "game");
  FixedString name;
  if (!SolarSystemHeaderSerialize(*this, io, &name)) return 0;
  size_t total = io.bytes;
  // Each record must move; the first that does not ends the whole read or write, since
  // every later record would be read from, or written after, the wrong place.
  const uint32_t failures = RecordWriteFailures();
  auto moved = [&](size_t n) {
    total += n;
    return n > 0 && RecordWriteFailures() == failures;
  };
  bool ok = true;
  for (World* w : m_wlds) {
    if (w && ok) ok = moved(w->Serialize(file, writing));
  }
  ok = ok && moved(m_rocketships.Serialize(file, writing));
  ok = ok && moved(m_economy.Serialize(file, writing));
  // The ships name tiles and trains of both worlds: checked once everything is in.
  if (ok && !writing) ok = m_rocketships.LoadCheck();
  if (ok && !writing) {
    uint8_t extra;
    if (FileRead(file, &extra, 1) != 0) {
      LOGE("Saved game goes on after its economy record.");
      ok = false;
    }
  }
  // The failing record has said why; the caller says what becomes of the file.
  if (!ok) return 0;
  if (!writing) m_name = name;
  LOGI("Serialized solar system '%s' version %d %s disk as %zu bytes.", m_name.text, m_version,
       writing ? "to" : "from", total);
  return total;
}

bool SolarSystemSave(SolarSystem& ss, const char* fileName) {
  FileHandle image = FileOpenMemory();
  const size_t total = image ? ss.Serialize(image, true) : 0;
  const size_t size = FileSize(image);
  std::vector<uint8_t> bytes(total > 0 && total == size ? size : 0);
  const bool whole = !bytes.empty() && FileReadAt(image, 0, bytes.data(), size) == size;
  FileClose(image);
  if (!whole) {
    LOGE("Failed to save game %s: the game could not be written out whole.", fileName);
    return false;
  }
  FixedString failure;
  if (!FileWriteAtomic(fileName, true, bytes.data(), bytes.size(), &failure)) {
    LOGE("Failed to save game %s: %s", fileName, failure.text);
    return false;
  }
  return true;
}

SolarSystem* SolarSystemLoad(const char* fileName) {
  FileHandle file = FileOpenRead(fileName, true);
  if (!file) {
    LOGI("No saved game present.");
    return nullptr;
  }
  SolarSystem* ss = new SolarSystem("Sol", true);
  const size_t n = ss->Serialize(file, false);
  FileClose(file);
  if (n == 0) {
    delete ss;
    return nullptr;
  }
  return ss;
}
