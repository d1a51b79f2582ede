// Depots: where new trains enter the track, at most 20 per World. A depot is built on a tile
// with one straight one-way piece: the main line through the tile stays, a one-way side
// track is laid round it through two neighbouring tiles (entry en, exit ex), and new trains
// appear on the exit tile. Depots have no per-step work.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"

struct World;

constexpr int MAXDEPOTS = 20;
constexpr size_t DEPOTS_RECORD_BYTES_PER_DEPOT = 280;
constexpr int DEPOTS_LIST_TRAINS = 40;  // names ListTrains may write

struct Depots {
  World* world;
  int32_t m_cnt;
  uint32_t m_attrib[MAXDEPOTS];  // bit 0: deleted (searches skip it; nothing sets it)
  int32_t m_fr[MAXDEPOTS];       // the straight main-line piece (fr, md, to) through md
  int32_t m_md[MAXDEPOTS];
  int32_t m_to[MAXDEPOTS];
  int32_t m_en[MAXDEPOTS];  // side track entry and exit tiles
  int32_t m_ex[MAXDEPOTS];
  FixedString m_name[MAXDEPOTS];  // "Depot%02d" with the number it was added as

  explicit Depots(World* w);
  ~Depots();
  Depots(const Depots&) = delete;
  Depots& operator=(const Depots&) = delete;

  int32_t Add(int32_t tile);  // depot number or -1
  // The construction on the piece (fr, md, to): the "traindepot" building's number, or -1.
  int32_t Build(int32_t fr, int32_t md, int32_t to, int32_t* en, int32_t* ex);
  int32_t ReleaseTrain(int32_t nr);  // the new train, or -1
  int32_t FindAtTile(int32_t tile) const;
  Vec3 GetPosition(int32_t nr) const;  // between the side track's tiles; zero for a bad number
  // The depot's name and the trains on its side track; "-" alone when there are none (and
  // for a bad number). names must hold DEPOTS_LIST_TRAINS entries.
  void ListTrains(int32_t nr, const char** name, const char* names[], int32_t* count) const;
  bool RemoveAt(int32_t tile);
  // The saved record; the bytes moved. A refused read returns 0 and leaves no depots.
  size_t Serialize(FileHandle file, bool writing);
  bool IsDepot(int32_t nr) const { return nr >= 0 && nr < m_cnt; }

 private:
  void Reset();
  bool TrainsOnSideTrack(int32_t nr) const;
};
