// The saved game: a new game saves, loads and saves again to the same bytes; every damaged
// or cut file is refused whole; a save that cannot complete leaves the old file as it was.
#include <dirent.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game_image.h"
#include "rockets_fixture.h"
#include "sim_fixture.h"
#include "tests/engine/log_capture.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads through stream buffer iterators, which skip no whitespace, and the empty braces stand for
// the end iterator. A file that cannot be opened gives an empty vector and no error, so a missing
// save shows up as a mismatch in the caller's comparison.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that truncates any existing file and is flushed and closed at the end
// of the statement, so the next call already finds the bytes on disk.
void FilePut(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Names that begin with a dot are left out, which drops the "." and ".." entries, so a folder
// holding just the save counts as 1. A folder that cannot be opened gives an empty list.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// rfind with position 0 can match at the very start of the line and nowhere else, so this is a
// prefix test. The comparison adds 0 or 1 to the count.
int SaveFailureLines(const LogCapture& log) {
  int n = 0;
  for (const std::string& l : log.lines) n += l.rfind("Failed to save game", 0) == 0;
  return n;
}

// One new game for the whole suite, and a user folder for its files.
class SavedGame : public NewGameImageSuite {
 protected:
  // Must stay declared before folders: members are destroyed in reverse order, so the scope that
  // points at this folder goes first. GoogleTest builds a new fixture object for each test, so a
  // test starts with a folder of its own.
  TempDir user{"qmsave"};
  std::unique_ptr<FileFoldersScope> folders;

  void SetUp() override {
    folders = std::make_unique<FileFoldersScope>(user.path(), TestProgramFolder());
  }

  // Offsets where one record or one array of the image ends and the next begins.
  static std::vector<size_t> Boundaries() {
    // The game header's inner offsets: 4 bytes of magic, 4 of version, a 256-byte name from 8 to
    // 264, then the planet flag at 264 and the moon flag at 268. Offset 0 stands for a file with
    // nothing in it.
    std::vector<size_t> at = {0, 4, 8, 264, 268, SOLARSYSTEM_HEADER_BYTES};
    // b is the running start of the current record. It has to advance by exactly what the writer
    // puts out, in the same order, or the offsets after it no longer fall on boundaries.
    size_t b = SOLARSYSTEM_HEADER_BYTES;
    for (World* w : game->m_wlds) {
      // Inside a world's header: after the magic, the version, the 256-byte name and the 8-byte
      // age. The placement matrix fills the rest.
      for (size_t h : {4, 8, 264, 272}) at.push_back(b + h);
      b += WORLD_HEADER_BYTES;
      at.push_back(b);
      // The sizes are taken from the live world because its tables grow with their counts. The
      // loop adds them up in saved order, so a new world record must also appear in
      // WorldRecordSizes at its place in the file.
      const std::array<size_t, WREC_COUNT> parts = WorldRecordSizes(*w);
      for (size_t p : parts) {
        at.push_back(b + 4);  // past each table's count
        b += p;
        at.push_back(b);
      }
    }
    const size_t ships = (size_t)game->m_rocketships.m_cnt;
    // With one ship the offsets are 4, 68, 416 and 424. A ship takes 412 bytes over all its field
    // arrays, of which the first 64 are its transform, and the trail ring opens with 8 bytes of
    // head and tail before its ages.
    for (size_t r : {size_t(4), 4 + 64 * ships, 4 + 412 * ships, 4 + 412 * ships + 8}) {
      at.push_back(b + r);  // the count, the transforms, the trail ring, its ages
    }
    b += 4 + 412 * ships + TRAJECTORIES_RECORD_BYTES;
    at.push_back(b);
    for (size_t e : {4, 8, 52}) at.push_back(b + e);  // the economy's head, tail, production
    // The end of the whole image. The users of this list keep offsets below the image size, so
    // here the cut test gets the file that lacks its last byte, and the failed-write test drops
    // the entry.
    at.push_back(image->size());
    return at;
  }
};

}  // namespace

TEST_F(SavedGame, SavesLoadsAndSavesAgainToTheSameBytes) {
  ASSERT_TRUE(SolarSystemSave(*game, "autosave.dat"));
  const std::vector<uint8_t> saved = FileBytes(user / "autosave.dat");
  // The file written through the shell's call is held against the image serialized in memory, so
  // the offsets worked out on the image also hold for files on disk.
  EXPECT_EQ(saved, *image);
  EXPECT_EQ(Listing(user.path()).size(), 1u);  // no temporary file is left
  // Stops the test before the fixed offsets below are read from a file too short to hold them.
  ASSERT_GT(saved.size(), SOLARSYSTEM_HEADER_BYTES);
  EXPECT_EQ(memcmp(saved.data(), "#Vyx", 4), 0);
  int32_t version, hasPlnt, hasMoon;
  memcpy(&version, &saved[4], 4);
  memcpy(&hasPlnt, &saved[264], 4);
  memcpy(&hasMoon, &saved[268], 4);
  EXPECT_EQ(version, 104);
  EXPECT_EQ(hasPlnt, 1);
  EXPECT_EQ(hasMoon, 1);

  // The returned solar system is owned by the caller, and a null return means the load was refused
  // or no file was there.
  std::unique_ptr<SolarSystem> back(SolarSystemLoad("autosave.dat"));
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->m_name.text, "Sol");
  EXPECT_EQ(GameImage(*back), saved);
  // This second save goes over an existing file, while the first one went into an empty folder, so
  // both ways of finishing a save are covered.
  ASSERT_TRUE(SolarSystemSave(*back, "autosave.dat"));
  EXPECT_EQ(FileBytes(user / "autosave.dat"), saved);
}

TEST_F(SavedGame, LoadWithoutAFileSaysSo) {
  LogCapture log;
  EXPECT_EQ(SolarSystemLoad("autosave.dat"), nullptr);
  EXPECT_TRUE(log.Saw("No saved game present."));
}

// A file cut anywhere, at a record or array boundary or one byte either side, is refused.
TEST_F(SavedGame, RefusesEveryCutFile) {
  std::vector<size_t> cuts;
  for (size_t b : Boundaries()) {
    // For b = 0 the subtraction wraps to the largest size_t, which the size check below drops.
    // Boundary 4 gives cuts 3, 4 and 5. Neighbouring boundaries may give the same cut twice, which
    // costs time but changes no result.
    for (size_t c : {b - 1, b, b + 1}) {
      if (c < image->size()) cuts.push_back(c);
    }
  }
  // Every read starts by emptying what it reads into: one solar system takes them all.
  SolarSystem fresh("Sol", true);
  MemFile m;
  for (size_t cut : cuts) {
    m.Set(std::vector<uint8_t>(image->begin(), image->begin() + (ptrdiff_t)cut));
    LogCapture log;
    // Serialize returns the number of bytes it handled when the whole game was taken and 0 when it
    // was refused, so 0 is the sole passing value for a cut file.
    EXPECT_EQ(fresh.Serialize(m.Handle(), false), 0u) << "cut at " << cut << " of " << image->size();
  }
}

TEST_F(SavedGame, RefusesDamagedFiles) {
  const size_t planet = SOLARSYSTEM_HEADER_BYTES;
  // The economy is the last record, so its start is counted back from the end of the image. The
  // trail and rocket records before it are found the same way, without adding up the worlds.
  const size_t economy = image->size() - ECONOMY_RECORD_BYTES;
  // The offsets below leave room for a single ship. With two, the field arrays would be twice as
  // long and the edits would land in other fields.
  ASSERT_EQ(game->m_rocketships.m_cnt, 1);
  // The one ship's record: each field's array for all ships in turn (here one).
  const size_t rockets = economy - TRAJECTORIES_RECORD_BYTES - 4 - ROCKETSHIPS_RECORD_BYTES_PER_SHIP;
  // The 4 skips the count and the 64 the transform. Four 4-byte fields (two altitudes, two speeds)
  // then lead to the world of departure. The pad lies 8 bytes further on, past the two world
  // indices.
  const size_t shipWorldFrom = rockets + 4 + 64 + 4 * 4, shipPadFrom = shipWorldFrom + 8;
  // Ten 4-byte fields follow the transform, then the two 12-byte inject and eject vectors, then
  // the stage. The payload is 8 bytes on because the stage time sits between them.
  const size_t shipStage = rockets + 4 + 64 + 10 * 4 + 2 * 12, shipPayload = shipStage + 8;
  const size_t ring = economy - TRAJECTORIES_RECORD_BYTES;
  // The returned lambda outlives this call, so it captures the offset and the value by copy. The
  // table calls it later, on the vector it is handed.
  auto poke32 = [](size_t at, int32_t v) {
    return [=](std::vector<uint8_t>& b) { memcpy(&b[at], &v, 4); };
  };
  // In the name rows, byte 8 of the file holds the length and the text starts at byte 9. "Sol"
  // fills 9 to 11, so writing to 8 + 1 + 3 = 12 overwrites its terminator, while 255 at byte 8
  // claims more text than is stored. The count, stage and head rows use values one step outside
  // the accepted range, such as 3 for 0..2 and 2048 for 0..2047.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* line;
  } cases[] = {
      {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "ends early"},
      {"game magic", [](std::vector<uint8_t>& b) { b[1] = 'W'; }, "Invalid or corrupt saved game."},
      {"game version", poke32(4, 103), "Incompatible saved game. Expected version 104, got version 103"},
      {"world magic", [&](std::vector<uint8_t>& b) { b[planet] = 'x'; }, "Invalid or corrupt saved game."},
      {"world version", poke32(planet + 4, 105), "Expected version 104, got version 105"},
      {"no planet", poke32(264, 0), "the game has no planet"},
      {"two planets", poke32(264, 2), "the game has no planet"},
      {"no moon", poke32(268, 0), "the game's moon does not match"},
      {"moon flag 2", poke32(268, 2), "the game's moon does not match"},
      {"unterminated name", [](std::vector<uint8_t>& b) { b[8 + 1 + 3] = 'x'; },
       "the game's name is not a sound text"},
      {"name longer than its text", [](std::vector<uint8_t>& b) { b[8] = 255; },
       "the game's name is not a sound text"},
      {"rocket count -1", poke32(rockets, -1), "the rocketship count is outside 0..2"},
      {"rocket count 3", poke32(rockets, 3), "the rocketship count is outside 0..2"},
      {"ship stage 10", poke32(shipStage, 10), "a stage outside 0..9"},
      {"ship payload 40", poke32(shipPayload, 40), "a payload that is no planet train"},
      {"ship from world 2", poke32(shipWorldFrom, 2), "world indices other than 0 and 1"},
      {"ship pad off the tower", poke32(shipPadFrom, 0), "a departure pad that is no launch tower"},
      {"trail head 2048", poke32(ring, 2048), "m_head >= 0 && m_head < MAXTRAJECT"},
      {"economy head 2048", poke32(economy, 2048), "the history head is outside 0..2047"},
      {"one trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); },
       "goes on after its economy record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The edit goes into a separate vector because the image is shared by the whole suite, and
    // each row has to start from sound bytes with one damage in them.
    std::vector<uint8_t> bad = BytesEdit(*image, c.edit);
    LogCapture log;
    EXPECT_EQ(GameRead(bad), 0u);
    // The log text is checked as well as the result, since a load could return 0 for some other
    // reason and leave the check under test unproved.
    EXPECT_TRUE(log.Saw(c.line)) << c.line;
  }
}

// The World header as it lies in the file, so that a damage names its field.
struct WorldHeaderBytes {
  char magic[4];
  int32_t version;
  FixedString name;
  double age;
  Matrix44 trf;
};
// Padding would shift the offsets that the edits take with offsetof. There is none: the age falls
// at 264, a multiple of 8, and the matrix at 272, for 336 bytes in all.
static_assert(sizeof(WorldHeaderBytes) == WORLD_HEADER_BYTES);

// A World header holds what the game writes: a finite age from 0 up and the placement the
// solar system gives the world (the planet a rigid frame of scale 1, the moon of scale 0.5,
// both near the centre). Anything else is refused with a line naming the record and field.
TEST_F(SavedGame, RefusesWorldHeadersTheGameCannotWrite) {
  const size_t planet = SOLARSYSTEM_HEADER_BYTES;
  // The moon's record follows the planet's directly. The planet's length depends on its tables, so
  // it is measured by writing the planet to memory once more.
  const size_t moon = planet + RecordBytes([&](FileHandle f) {
                                 game->m_wlds[WORLD_PLANET]->Serialize(f, true);
                               }).size();
  const double nan = std::nan(""), inf = INFINITY;
  // Builds an edit that overwrites the age of the world whose record starts at the given offset.
  // All 8 bytes are replaced, so NaN and infinity arrive bit for bit.
  auto age = [](size_t world, double v) {
    return [=](std::vector<uint8_t>& b) {
      memcpy(&b[world + offsetof(WorldHeaderBytes, age)], &v, 8);
    };
  };
  // Element e of the placement matrix (column-major: 12..14 the translation).
  auto trf = [](size_t world, int e, float v) {
    return [=](std::vector<uint8_t>& b) {
      memcpy(&b[world + offsetof(WorldHeaderBytes, trf) + 4 * (size_t)e], &v, 4);
    };
  };
  // Capturing the reference parameter by copy copies the matrix itself, so the edit stays valid
  // whatever later happens to the argument.
  auto trfAll = [](size_t world, const Matrix44& m) {
    return [=](std::vector<uint8_t>& b) {
      memcpy(&b[world + offsetof(WorldHeaderBytes, trf)], &m, 64);
    };
  };
  Matrix44 zero, allNan;
  for (float& e : zero.m) e = 0.0f;
  for (float& e : allNan.m) e = std::nanf("");
  Matrix44 identity;
  identity.MakeIdentity();
  Matrix44 turned = Matrix44::MakeRotation({0.0f, 0.0f, 1.0f}, 0.5f);  // a rigid frame
  // A uniform scale of 2 keeps the axes at right angles, so a loader has to measure their length
  // to notice it.
  Matrix44 twice = Matrix44::MakeScale({2.0f, 2.0f, 2.0f});
  // Several rows sit just past a limit: an age of -1e-9 against 0, 1.000001e12 against 1e12, a
  // translation of 100.01 against 100. On an unturned planet, -1 in element 0 leaves the axes at
  // unit length and square to each other but makes the frame left-handed, and 0.01 in element 4
  // tilts the y axis towards x. Elements 3 and 15 belong to the bottom row, which is 0, 0, 0, 1 in
  // a rigid frame.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> edit;
    const char* field;
  } rows[] = {
      {"planet m_age NaN", age(planet, nan), "m_age"},
      {"planet m_age -1e308", age(planet, -1e308), "m_age"},
      {"planet m_age just below 0", age(planet, -1e-9), "m_age"},
      {"planet m_age infinite", age(planet, inf), "m_age"},
      {"planet m_age beyond 1e12 s", age(planet, 1.000001e12), "m_age"},
      {"moon m_age NaN", age(moon, nan), "m_age"},
      {"planet m_trf NaN", trfAll(planet, allNan), "m_trf"},
      {"planet m_trf x axis NaN", trf(planet, 0, std::nanf("")), "m_trf"},
      {"planet m_trf translation infinite", trf(planet, 13, INFINITY), "m_trf"},
      {"planet m_trf all zero", trfAll(planet, zero), "m_trf"},
      {"planet m_trf scale 2", trfAll(planet, twice), "m_trf"},
      {"planet m_trf mirrored", trf(planet, 0, -1.0f), "m_trf"},
      {"planet m_trf sheared", trf(planet, 4, 0.01f), "m_trf"},
      {"planet m_trf bottom row", trf(planet, 3, 0.5f), "m_trf"},
      {"planet m_trf w 0", trf(planet, 15, 0.0f), "m_trf"},
      {"planet m_trf beyond 100", trf(planet, 12, 100.01f), "m_trf"},
      {"moon m_trf translation infinite", trf(moon, 12, INFINITY), "m_trf"},
      {"moon m_trf all zero", trfAll(moon, zero), "m_trf"},
      {"moon m_trf at the planet's scale", trfAll(moon, identity), "m_trf"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log;
    EXPECT_EQ(GameRead(BytesEdit(*image, row.edit)), 0u);
    EXPECT_TRUE(log.Saw(std::string("Refused saved world record: ") + row.field)) << row.field;
  }
  // Placements the game could make are taken: a turned planet, a planet age of 0.
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  // The counterpart to the refusals: without it, a loader that took nothing but the exact matrix
  // the game starts with, or that turned down an age of exactly 0, would pass every row above.
  for (const Edit& edit : {Edit(trfAll(planet, turned)), Edit(age(planet, 0.0))}) {
    LogCapture log;
    // A return equal to the image's size shows that the reader went through to the end of the
    // file.
    EXPECT_EQ(GameRead(BytesEdit(*image, edit)), image->size());
  }
}

// The acceptance case: a real autosave.dat whose planet placement is NaN is refused whole by
// the loader the shell calls, which then keeps the file aside and starts a new game.
TEST_F(SavedGame, RefusesASaveWhosePlanetPlacementIsNaN) {
  std::vector<uint8_t> bad = *image;
  const float nan = std::nanf("");
  // Replaces the 16 matrix elements of the planet, whose header comes straight after the game's,
  // so the rest of the file stays as the game wrote it.
  for (int e = 0; e < 16; e++) {
    memcpy(&bad[SOLARSYSTEM_HEADER_BYTES + offsetof(WorldHeaderBytes, trf) + 4 * (size_t)e], &nan,
           4);
  }
  FilePut(user / "autosave.dat", bad);
  LogCapture log;
  EXPECT_EQ(SolarSystemLoad("autosave.dat"), nullptr);
  EXPECT_TRUE(log.Saw("Refused saved world record: m_trf is not a rigid frame of scale 1"));
  // The loader itself has to leave the refused file as it is, because the caller still needs it
  // there to put aside.
  EXPECT_EQ(FileBytes(user / "autosave.dat"), bad);
}

// A refused load through the shell's call leaves the game in memory and on disk untouched.
TEST_F(SavedGame, RefusedLoadChangesNothingOutsideIt) {
  std::vector<uint8_t> bad = *image;
  // Losing just the tail leaves the start of the file sound, so the loader has already read good
  // records by the time it has to refuse.
  bad.resize(bad.size() - 100);
  FilePut(user / "autosave.dat", bad);
  EXPECT_EQ(SolarSystemLoad("autosave.dat"), nullptr);
  // Writing the live game out again and comparing it with the suite's image would expose state
  // that a half-finished load had leaked into it.
  EXPECT_EQ(GameImage(*game), *image);
  EXPECT_EQ(FileBytes(user / "autosave.dat"), bad);
}

// Writes that fail at each record boundary, a read-only folder and a missing folder: one
// line, at most one assertion, the old save byte for byte, and no temporary file.
TEST_F(SavedGame, FailedSaveKeepsTheOldFile) {
  // The filler differs from a real save from its first byte on and has its own length, so a partly
  // replaced file cannot be mistaken for the old one.
  const std::vector<uint8_t> old(5000, 0x5A);
  std::vector<size_t> limits;
  for (size_t b : Boundaries()) {
    // A limit at the full image size would let the whole game through and the save would succeed,
    // so that boundary is dropped. Limit 0 stays in and makes the very first byte fail.
    if (b < image->size()) limits.push_back(b);
  }
  for (size_t limit : limits) {
    SCOPED_TRACE(testing::Message() << "writes fail from byte " << limit);
    FilePut(user / "autosave.dat", old);
    LogCapture log;
    {
      // The limit has a block of its own so that it ends before the next round, whose FilePut must
      // write all 5000 bytes. The log capture sits outside the block so that its lines can still
      // be counted afterwards.
      FileSizeLimit full(limit);
      EXPECT_FALSE(SolarSystemSave(*game, "autosave.dat"));
    }
    EXPECT_EQ(SaveFailureLines(log), 1);
    EXPECT_LE(log.asserts.size(), 1u);
    EXPECT_EQ(FileBytes(user / "autosave.dat"), old);
    // The one entry is the old save, so a count of 2 would mean that a temporary file was left
    // behind.
    EXPECT_EQ(Listing(user.path()).size(), 1u);
  }

  FilePut(user / "autosave.dat", old);
  // Sets a known mode first: the owner may write, everyone else may just list and enter.
  ASSERT_EQ(chmod(user.path().c_str(), 0755), 0);
  // The callback hands back its verdict as a number instead of using EXPECT macros: 0 when the
  // save failed, logged one failure line and raised no assertion, and 1 otherwise. The conditional
  // applies to the whole chain of && terms.
  const int child = RunWithReadOnlyFolder(user.path(), [&] {
    LogCapture log;
    bool saved = SolarSystemSave(*game, "autosave.dat");
    return !saved && SaveFailureLines(log) == 1 && log.asserts.empty() ? 0 : 1;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(FileBytes(user / "autosave.dat"), old);
  EXPECT_EQ(Listing(user.path()).size(), 1u);

  // From here on saves go to a folder that was not created, while the checks below still read the
  // old file through its own path.
  FileFoldersScope missing(user / "gone", TestProgramFolder());
  LogCapture log;
  EXPECT_FALSE(SolarSystemSave(*game, "autosave.dat"));
  EXPECT_EQ(SaveFailureLines(log), 1);
  EXPECT_TRUE(log.asserts.empty());
  EXPECT_EQ(FileBytes(user / "autosave.dat"), old);
}

// A game saved with a train aboard a rocket in mid-transfer, its trail and exhaust puffs in
// the air, loads to the same bytes and flies on exactly as the game that was never saved.
TEST_F(RocketsFixture, GameSavedInMidFlightFliesOnAsTheUnsavedOne) {
  ASSERT_EQ(TrainToSpaceport(), 0);
  ASSERT_TRUE(TickUntil([&] { return rs->m_stage[0] == RS_TRANSFER; }, 240 * 200));
  // Waits until the transfer is well under way, so the saved stage time is not at its starting
  // value and the trail and puffs checked below have had time to form.
  ASSERT_TRUE(TickUntil([&] { return rs->m_stagetime[0] > 0.5f; }, 240));
  // The payload is a train index, so 0 means that the first train is aboard.
  ASSERT_EQ(rs->m_payload[0], 0);
  // Equal head and tail would mean an empty ring, and the save would then prove nothing about the
  // trail.
  ASSERT_NE(rs->m_trajectories.m_head, rs->m_trajectories.m_tail);
  ASSERT_GT(planet->m_billows.Count() + moon->m_billows.Count(), 0);

  const std::vector<uint8_t> image = GameImage(*ss);
  MemFile m;
  m.Set(image);
  auto copy = std::make_unique<SolarSystem>("Sol", true);
  ASSERT_EQ(copy->Serialize(m.Handle(), false), image.size());
  EXPECT_EQ(GameImage(*copy), image);

  Packet copyOut;
  // The copy gets its own event packet, so its events do not mix with those of the original, which
  // go to the fixture's.
  SimSetEventQueue(&copyOut, copy.get());
  const Rocketships& back = copy->m_rocketships;
  // Both games take the same step before the path requests are served, so neither gets its routes
  // a tick ahead of the other. The packets are emptied in each round because nothing here reads
  // them and 5000 ticks of events would pile up.
  for (int i = 0; i < 5000; i++) {
    ss->Update(1, kDt);
    copy->Update(1, kDt);
    PathingServeNow();
    out.Reset();
    copyOut.Reset();
  }
  // Makes sure that the flight reached another stage, since two games both stuck in the transfer
  // would also compare equal.
  EXPECT_NE(rs->m_stage[0], RS_TRANSFER);  // it flew on
  EXPECT_EQ(back.m_stage[0], rs->m_stage[0]);
  // Compared as raw bytes because the two flights must agree to the last bit. A float comparison
  // would take 0.0 and -0.0 as equal.
  EXPECT_EQ(memcmp(&back.m_stagetime[0], &rs->m_stagetime[0], sizeof(float)), 0);
  EXPECT_EQ(memcmp(&back.m_trfs[0], &rs->m_trfs[0], sizeof(Matrix44)), 0);
  EXPECT_EQ(back.m_payload[0], rs->m_payload[0]);
}

namespace {

// Where each record of a World starts inside a saved game's image that begins at `at`.
struct WorldRecordStarts {
  size_t rails, trains, billows, stations, depots;
};

// Walks the world in its saved order and measures each record by writing it to memory. The world
// must not have ticked since the image was made, or the sizes and therefore the starts may no
// longer match it.
WorldRecordStarts WorldRecordsAt(World& w, size_t at) {
  auto size = [](auto&& write) { return RecordBytes(write).size(); };
  WorldRecordStarts s;
  at += WORLD_HEADER_BYTES;
  at += size([&](FileHandle f) { w.m_buildings.Serialize(f, true); });
  at += size([&](FileHandle f) { w.m_items.Serialize(f, true); });
  at += size([&](FileHandle f) { w.m_globe.Serialize(f, true); });
  at += size([&](FileHandle f) { w.m_rocks.Serialize(f, true); });
  s.rails = at;
  s.trains = s.rails + size([&](FileHandle f) { w.m_rails.Serialize(f, true); });
  s.billows = s.trains + size([&](FileHandle f) { w.m_trains.Serialize(f, true); });
  s.stations = s.billows + size([&](FileHandle f) { w.m_billows.Serialize(f, true); });
  s.depots = s.stations + size([&](FileHandle f) { w.m_stations.Serialize(f, true); });
  return s;
}

// The offset of entry `entry` of field `field` in a table record: `head` bytes before the
// arrays, then each field's array of `cnt` entries in saved order (`sizes`, one per field).
size_t TableFieldAt(size_t start, size_t head, int32_t cnt, std::initializer_list<size_t> sizes,
                    size_t field, int32_t entry) {
  // Steps over whole arrays until it reaches the wanted field, then over the entries before the
  // wanted one. With a head of 4, two entries and sizes 64, 4, 4, entry 1 of field 1 is at 4 + 2 *
  // 64 + 1 * 4 = 136 from the start. A field number past the list gives the end of the arrays.
  size_t at = start + head;
  size_t i = 0;
  for (size_t s : sizes) {
    if (i++ == field) return at + s * (size_t)entry;
    at += s * (size_t)cnt;
  }
  return at;
}

}  // namespace

// A real game in mid-flight (track, trains with routes, stations, a depot, a train aboard a
// rocket in transfer, its trail and exhaust in the air) damaged one field at a time, out of
// range by one or not finite: every load is refused with the record and the field named.
TEST_F(RocketsFixture, RefusesPlayedGamesDamagedInAnyField) {
  ASSERT_EQ(TrainToSpaceport(), 0);
  ASSERT_TRUE(TickUntil([&] { return rs->m_stage[0] == RS_TRANSFER; }, 240 * 200));
  ASSERT_TRUE(TickUntil([&] { return rs->m_stagetime[0] > 0.5f; }, 240));
  // The table below damages entry 0 of the depots and stations and the head entries of the rings,
  // so they have to exist. Otherwise an edit would land in a neighbouring record.
  ASSERT_GT(planet->m_depots.m_cnt, 0);
  ASSERT_GT(planet->m_stations.m_cnt, 0);
  ASSERT_NE(rs->m_trajectories.m_head, rs->m_trajectories.m_tail);
  // Exhaust may hang over either world, so the puff rows aim at one that has some. Their offsets
  // are worked out separately for that reason.
  World* puffs = planet->m_billows.Count() > 0 ? planet : moon;
  ASSERT_GT(puffs->m_billows.Count(), 0);
  const std::vector<uint8_t> image = GameImage(*ss);
  {
    // The undamaged image must load first. Otherwise a refusal further down could not be put down
    // to the damaged field.
    MemFile m;
    m.Set(image);
    SolarSystem back("Sol", true);
    ASSERT_EQ(back.Serialize(m.Handle(), false), image.size());
  }

  const WorldRecordStarts p = WorldRecordsAt(*planet, SOLARSYSTEM_HEADER_BYTES);
  // Worlds are saved back to back, planet first, then the rocket record and the trail. Each start
  // is the one before it plus the measured length.
  const size_t moonAt = SOLARSYSTEM_HEADER_BYTES + WorldBytes(*planet).size();
  const WorldRecordStarts b =
      WorldRecordsAt(*puffs, puffs == planet ? SOLARSYSTEM_HEADER_BYTES : moonAt);
  const size_t ships = moonAt + WorldBytes(*moon).size();
  const size_t trail = ships + 4 + ROCKETSHIPS_RECORD_BYTES_PER_SHIP * (size_t)rs->m_cnt;
  const int32_t sz = planet->m_globe.m_sz;
  const Trains& T = planet->m_trains;
  const Stations& S = planet->m_stations;
  const Depots& D = planet->m_depots;
  const Rails& R = planet->m_rails;
  const Rocketships& Q = *rs;
  // The sizes must stand in the order in which the trains are saved, because the field number is a
  // position in this list. A field added to the record has to be added here, and the numbers after
  // it move up by one. The extra bytes reach inside an entry: train(9, 2) skips the 2-byte type of
  // the first route stop and hits its station.
  auto train = [&](size_t field, size_t extra = 0) {
    return TableFieldAt(p.trains, 4, T.m_cnt,
                        {sizeof T.m_name[0],
                         sizeof T.m_attrib[0],
                         sizeof T.m_stage[0],
                         sizeof T.m_src[0],
                         sizeof T.m_dst[0],
                         sizeof T.m_progress[0],
                         sizeof T.m_speed[0],
                         sizeof T.m_tgtspeed[0],
                         sizeof T.m_routelen[0],
                         sizeof T.m_routes[0],
                         sizeof T.m_cargo[0],
                         sizeof T.m_routeidx[0],
                         sizeof T.m_routelastvisit[0],
                         sizeof T.m_loaddelay[0],
                         sizeof T.m_unloaddelay[0],
                         sizeof T.m_maintdelay[0],
                         sizeof T.m_pathlen[0],
                         sizeof T.m_path[0],
                         sizeof T.m_pathgoal[0],
                         sizeof T.m_pathRequested[0],
                         sizeof T.m_pathFormulated[0],
                         sizeof T.m_pathCosts[0],
                         sizeof T.m_coolOffPeriod[0]},
                        field, 0) +
           extra;
  };
  auto station = [&](size_t field, size_t extra = 0) {
    return TableFieldAt(p.stations, 8, S.m_cnt,
                        {sizeof S.m_attrib[0], sizeof S.m_source[0], sizeof S.m_output[0],
                         sizeof S.m_loc[0], sizeof S.m_platform[0], sizeof S.m_name[0],
                         sizeof S.m_numfeeds[0], sizeof S.m_feeds[0], sizeof S.m_inventory[0],
                         sizeof S.m_connections[0], sizeof S.m_numconnections[0]},
                        field, 0) +
           extra;
  };
  auto depot = [&](size_t field) {
    return TableFieldAt(p.depots, 4, D.m_cnt,
                        {sizeof D.m_attrib[0], sizeof D.m_fr[0], sizeof D.m_md[0], sizeof D.m_to[0],
                         sizeof D.m_en[0], sizeof D.m_ex[0], sizeof D.m_name[0]},
                        field, 0);
  };
  // The head is 12 bytes here: the count, then m_lastcreated at 4 and m_lastremoved at 8, which
  // two rows damage directly.
  auto piece = [&](size_t field, size_t extra = 0) {
    return TableFieldAt(p.rails, 12, R.m_cnt,
                        {sizeof R.m_attrib[0], sizeof R.m_frtile[0], sizeof R.m_mdtile[0],
                         sizeof R.m_totile[0], sizeof R.m_follow[0]},
                        field, 0) +
           extra;
  };
  // ship(0, 4 * 13) reaches element 13 of the transform, the y translation, and ship(18, 8) the
  // third float of m_ping.
  auto ship = [&](size_t field, size_t extra = 0) {
    return TableFieldAt(
               ships, 4, Q.m_cnt,
               {sizeof Q.m_trfs[0], sizeof Q.m_altport_fr[0], sizeof Q.m_altport_to[0],
                sizeof Q.m_ospeed[0], sizeof Q.m_vspeed[0], sizeof Q.m_wld_fr[0],
                sizeof Q.m_wld_to[0], sizeof Q.m_loc_fr[0], sizeof Q.m_loc_to[0],
                sizeof Q.m_lat_fr[0], sizeof Q.m_lat_to[0], sizeof Q.m_inject[0],
                sizeof Q.m_eject[0], sizeof Q.m_stage[0], sizeof Q.m_stagetime[0],
                sizeof Q.m_payload[0], sizeof Q.m_name[0], sizeof Q.m_ticks[0], sizeof Q.m_ping[0]},
               field, 0) +
           extra;
  };
  const size_t puffHead = (size_t)puffs->m_billows.m_head;
  // A ring is saved with all its slots, whatever number is in use, so the array lengths come from
  // MAXBILLOWS and not from a count. The 8 bytes are head and tail. With the head at 3, its age
  // lies 8 + 4 * 3 = 20 bytes into the record.
  const size_t puffAge = b.billows + 8 + 4 * puffHead;
  const size_t puffPos = b.billows + 8 + 4 * MAXBILLOWS + 12 * puffHead;
  // Velocities come after 4 bytes of age and 12 of position for each slot, hence 16 * MAXBILLOWS.
  const size_t puffVel = b.billows + 8 + 16 * MAXBILLOWS + 12 * puffHead;
  const size_t trailHead = (size_t)Q.m_trajectories.m_head;
  const size_t trailAge = trail + 8 + 4 * trailHead;
  // The trail ring has the same layout, but a position entry takes 24 bytes.
  const size_t trailPos = trail + 8 + 4 * MAXTRAJECT + 24 * trailHead;

  const float nan = std::nanf(""), inf = INFINITY;
  const double dnan = std::nan("");
  // A tile beside nothing of the depot's: the first tile not next to its md.
  int32_t far = 0;
  while (far == D.m_md[0] || planet->m_globe.FindEdge(D.m_md[0], far) >= 0) far++;
  struct Row {
    const char* what;
    size_t at;
    std::vector<uint8_t> value;
    const char* line;
  };
  // The pointers refer to the parameter, which lives until the vector has copied its bytes. These
  // helpers also fix the width of each edit, so that a 2-byte route field does not spill into the
  // one beside it.
  auto i32 = [](int32_t v) { return std::vector<uint8_t>((uint8_t*)&v, (uint8_t*)&v + 4); };
  auto i16 = [](int16_t v) { return std::vector<uint8_t>((uint8_t*)&v, (uint8_t*)&v + 2); };
  auto f32 = [](float v) { return std::vector<uint8_t>((uint8_t*)&v, (uint8_t*)&v + 4); };
  auto f64 = [](double v) { return std::vector<uint8_t>((uint8_t*)&v, (uint8_t*)&v + 8); };
  // Many values are taken from the live game so that they are wrong for this very save: R.m_cnt is
  // one past the last piece, the first tile put in m_totile makes two tiles of a piece equal, and
  // ^ 1 flips one bit, so the result differs from whatever was stored. The name rows write a
  // single byte, the length. The trail age is 1 % over its lifetime.
  const Row rows[] = {
      {"rails m_lastcreated", p.rails + 4, i32(R.m_cnt), "rails record: m_lastcreated"},
      {"rails m_lastremoved", p.rails + 8, i32(MAXRAILS), "rails record: m_lastremoved"},
      {"rails m_attrib", piece(0), i32((int32_t)(R.m_attrib[0] | 0x4000)),
       "rails record: m_attrib"},
      {"rails m_mdtile", piece(2), i32(sz), "rails record: the tiles of piece 0"},
      {"rails m_totile", piece(3), i32(R.m_frtile[0]), "rails record: the tiles of piece 0"},
      {"rails m_follow", piece(4), i32(MAXRAILS), "rails record: m_follow[0] of piece 0"},
      {"trains m_name", train(0), {255}, "trains record: m_name of train 0"},
      {"trains m_attrib", train(1), i32(0x1), "trains record: m_attrib of train 0"},
      {"trains m_stage", train(2), i32(TS_COUNT), "trains record: m_stage of train 0"},
      {"trains m_src", train(3), i32(MAXRAILS), "trains record: m_src of train 0"},
      {"trains m_dst", train(4), i32(R.m_cnt), "trains record: m_dst of train 0"},
      {"trains m_progress", train(5), f32(nan), "trains record: m_progress of train 0"},
      {"trains m_speed", train(6), f32(inf), "trains record: m_speed of train 0"},
      {"trains m_tgtspeed", train(7), f32(nan), "trains record: m_tgtspeed of train 0"},
      {"trains m_routelen", train(8), i32(MAXROUTELEN + 1), "trains record: m_routelen of train 0"},
      {"trains m_routes type", train(9), i16(2), "trains record: m_routes[0] of train 0"},
      {"trains m_routes station", train(9, 2), i16(MAXSTATIONS),
       "trains record: m_routes[0] of train 0"},
      {"trains m_cargo", train(10), i32(-1), "trains record: m_cargo[0][0] of train 0"},
      {"trains m_routeidx", train(11), i32(MAXROUTELEN), "trains record: m_routeidx of train 0"},
      {"trains m_routelastvisit", train(12), f64(dnan),
       "trains record: m_routelastvisit[0] of train 0"},
      {"trains m_loaddelay", train(13), f32(nan), "trains record: m_loaddelay of train 0"},
      {"trains m_unloaddelay", train(14), f32(inf), "trains record: m_unloaddelay of train 0"},
      {"trains m_maintdelay", train(15), f32(-inf), "trains record: m_maintdelay of train 0"},
      {"trains m_pathlen", train(16), i32(MAXPATHLEN + 1), "trains record: m_pathlen of train 0"},
      {"trains m_pathgoal", train(18), i32(sz), "trains record: m_pathgoal of train 0"},
      {"trains m_pathRequested", train(19), i32(2), "trains record: m_pathRequested of train 0"},
      {"trains m_pathFormulated", train(20), i32(-1), "trains record: m_pathFormulated of train 0"},
      {"trains m_coolOffPeriod", train(22), f32(nan), "trains record: m_coolOffPeriod of train 0"},
      {"billows m_head", b.billows, i32(MAXBILLOWS), "billows record: ring position"},
      {"billows m_age", puffAge, f32(nan), "billows record: m_age["},
      {"billows m_pos", puffPos, f32(inf), "billows record: m_pos["},
      {"billows m_vel", puffVel + 4, f32(nan), "billows record: m_vel["},
      {"stations m_attrib no kind", station(0), i32(0), "stations record: m_attrib of station 0"},
      {"stations m_attrib two kinds", station(0), i32(0x3),
       "stations record: m_attrib of station 0"},
      {"stations m_source", station(1), i32((int32_t)(S.m_source[0] ^ 1)),
       "stations record: m_source of station 0"},
      {"stations m_output", station(2), i32((int32_t)(S.m_output[0] ^ 1)),
       "stations record: m_output of station 0"},
      {"stations m_loc", station(3), i32(sz), "stations record: m_loc of station 0"},
      {"stations m_loc without the bit", station(3), i32(far),
       "stations record: m_loc of station 0"},
      {"stations m_name", station(5), {255}, "stations record: m_name of station 0"},
      {"stations m_numfeeds", station(6), i32(MAXFEEDS + 1),
       "stations record: m_numfeeds of station 0"},
      {"stations m_inventory", station(8), i32(-1), "stations record: m_inventory[0] of station 0"},
      {"stations m_numconnections", station(10), i32(MAXCONNECTIONS + 1),
       "stations record: m_numconnections of station 0"},
      {"depots m_attrib", depot(0), i32(2), "depots record: m_attrib of depot 0"},
      {"depots m_fr", depot(1), i32(far), "depots record: m_fr of depot 0"},
      {"depots m_md", depot(2), i32(sz), "depots record: m_md of depot 0"},
      {"depots m_ex", depot(5), i32(D.m_fr[0]), "depots record: m_ex of depot 0"},
      {"ship m_trfs scale", ship(0), f32(2.0f), "rocketships record: m_trfs"},
      {"ship m_trfs translation", ship(0, 4 * 13), f32(nan), "rocketships record: m_trfs"},
      {"ship m_altport_fr", ship(1), f32(nan), "rocketships record: m_altport_fr"},
      {"ship m_ospeed", ship(3), f32(inf), "rocketships record: m_ospeed"},
      {"ship m_wld_to", ship(6), i32(2), "rocketships record: m_wld_fr and m_wld_to"},
      {"ship m_loc_to", ship(8), i32(-2), "rocketships record: m_loc_to"},
      {"ship m_lat_to", ship(10), f32(nan), "rocketships record: m_lat_to"},
      {"ship m_inject", ship(11), f32(inf), "rocketships record: m_inject"},
      {"ship m_stage", ship(13), i32(RS_COUNT), "rocketships record: m_stage"},
      {"ship m_stagetime", ship(14), f32(-1.0f), "rocketships record: m_stagetime"},
      {"ship m_payload", ship(15), i32(T.m_cnt), "rocketships record: m_payload"},
      {"ship m_ping", ship(18, 8), f32(nan), "rocketships record: m_ping"},
      {"trajectories m_age", trailAge, f32(TRAJECTORY_LIFETIME * 1.01f),
       "trajectories record: m_age["},
      {"trajectories m_pos", trailPos, f32(nan), "trajectories record: m_pos["},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> bad = image;
    // Guards the memcpy below: a wrong offset from the tables above should stop the test, not
    // write past the vector.
    ASSERT_LE(row.at + row.value.size(), bad.size());
    memcpy(&bad[row.at], row.value.data(), row.value.size());
    MemFile m;
    m.Set(bad);
    // A new solar system for each row keeps the remains of one refused load out of the next.
    SolarSystem fresh("Sol", true);
    LogCapture log;
    EXPECT_EQ(fresh.Serialize(m.Handle(), false), 0u);
    EXPECT_TRUE(log.Saw(std::string("Refused saved ") + row.line)) << row.line;
  }
}

// Every stage of a round trip is a game the game may write: in each stage of the rocket and
// of its passenger, and every few seconds between, the game saves, loads whole into a new
// solar system and saves again to the same bytes, until the train has rolled off at home.
TEST_F(RocketsFixture, EveryStageOfARoundTripSavesAndLoadsBack) {
  ASSERT_EQ(TrainToSpaceport(), 0);
  // An ASSERT inside a lambda leaves just the lambda, which is why the call below is wrapped to
  // stop the whole test on failure.
  auto savesAndLoadsBack = [&] {
    const std::vector<uint8_t> image = GameImage(*ss);
    MemFile m;
    m.Set(image);
    SolarSystem back("Sol", true);
    ASSERT_EQ(back.Serialize(m.Handle(), false), image.size());
    EXPECT_EQ(GameImage(back), image);
  };
  std::set<std::pair<int32_t, int32_t>> seen;  // (ship stage, train stage)
  bool flown = false;
  // The tick limit ends a flight that gets stuck. The checks after the loop then report it, since
  // running out of ticks is no failure in itself.
  for (int32_t tick = 0; tick < 240 * 900; tick++) {
    const std::pair<int32_t, int32_t> stages{rs->m_stage[0], planet->m_trains.m_stage[0]};
    // The insert comes first in the condition, so a new pair of stages is recorded even on a tick
    // that would save anyway. It reports true the first time a pair is seen. Tick 0 saves in any
    // case, and the modulus adds at most 109 saves over the 216000 ticks.
    if (seen.insert(stages).second || tick % 1999 == 0) {
      SCOPED_TRACE(testing::Message() << "ship stage " << stages.first << ", train stage "
                                      << stages.second << ", tick " << tick);
      ASSERT_NO_FATAL_FAILURE(savesAndLoadsBack());
    }
    // Stays set once the turnaround has been seen, because that stage is over by the time the
    // rocket waits again.
    flown = flown || rs->m_stage[0] == RS_TURNAROUND;
    // Waiting alone does not mean the trip is over, since the rocket also waits before it leaves.
    // The trip ends when it has turned around, is waiting again, and the train is neither aboard
    // nor still rolling off.
    if (flown && rs->m_stage[0] == RS_WAIT && stages.second != TS_ONROCKET &&
        stages.second != TS_ROLLOFF) {
      break;
    }
    Tick();
  }
  EXPECT_TRUE(flown);
  EXPECT_TRUE(seen.count({RS_LANDED, TS_ONROCKET}));
  // The roll-off may be met while the ship still counts as landed or once it is waiting, so either
  // pair will do.
  EXPECT_TRUE(seen.count({RS_WAIT, TS_ROLLOFF}) || seen.count({RS_LANDED, TS_ROLLOFF}));
}
