// Rails: the track network of one World, a fixed table of directed track pieces. A piece is
// the stretch of track inside one tile, the tile triple (fr, md, to): it lies on the middle
// tile md, enters it over the edge shared with fr and leaves it over the edge shared with to.
// Every direction of travel is its own piece; a piece and its reverse (to, md, fr) make
// two-way track. Every query is a linear scan of the slots below m_cnt.
//
// The network itself is rails.cpp, its saved record rails_record.cpp; the end frames and
// points along a piece are rails_geometry.cpp; blocks and signals are rails_blocks.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/files.h"
#include "engine/matrix44.h"
#include "planet/worldparts.h"

constexpr int MAXRAILS = 3000;
constexpr size_t RAILS_RECORD_BYTES_PER_PIECE = 28;  // the saved record's bytes per slot
constexpr int MAXNUMBLOCKS = 800;  // the blocks the signals were planned for; more still work
constexpr uint16_t RA_NOBLOCK = 0xFFFF;
constexpr int c_railTrainLimit = 40;  // a World's trains
constexpr int c_railTileLimit = 18;   // pieces listed per tile
constexpr int c_railLinkLimit = 4;    // successors or predecessors listed per piece
constexpr int c_railOpposingLimit = 8;

// Attribute bits of a piece (m_attrib).
constexpr uint32_t RA_DELETED = 0x1;    // the slot is free
constexpr uint32_t RA_STRAIGHT = 0x2;   // exit edge = entry edge + 3 (mod cardinality)
constexpr uint32_t RA_LEFTTURN = 0x4;   // exit edge = entry edge + 4
constexpr uint32_t RA_RIGHTTURN = 0x8;  // exit edge = entry edge + 2
constexpr uint32_t RA_ONEWAY = 0x10;    // the reverse piece is absent
constexpr uint32_t RA_FENCED = 0x20;
constexpr uint32_t RA_BRIDGE = 0x40;           // instead of RA_FENCED over a tile below height 1
constexpr uint32_t RA_LOOPING = 0x80;          // loop-the-loop (world generation)
constexpr uint32_t RA_TOWER = 0x100;           // climbs into the launch tower; out of tile scans
constexpr uint32_t RA_TOWERTWIN = 0x200;       // a mark only
constexpr uint32_t RA_CONFLICT = 0x400;        // one-way with opposing one-way pieces (blinks)
constexpr uint32_t RA_SIGNAL = 0x800;          // a signal at the piece's end; blocks end here
constexpr uint32_t RA_GREEN = 0x1000;          // that signal shows go
constexpr uint32_t RA_SIGNALCHANGED = 0x2000;  // it changed colour in the last signal update
#define RA_TEST(attrib, bit) (((attrib) & (bit)) != 0)

// The frame at one end of a piece: X along the direction of travel, Z the track's up.
struct RailFrame {
  Quaternion orient;
  Vec3 pos;
  float one;  // always 1.0
};
static_assert(sizeof(RailFrame) == 32 && std::is_trivially_copyable_v<RailFrame>);

// Where one train stands, as the rails need it for occupancy: its current piece (m_src), its
// next piece (m_dst) and the progress between their middles (0 .. 1). A train aboard a rocket
// occupies nothing, but the track it left stays for its return: every piece on the middle
// tiles of its two pieces is kept.
struct RailTrainPlace {
  int32_t src;
  int32_t dst;
  float progress;
  int32_t aboard = 0;  // 1 while carried by a rocket
};

// What the rails ask of the rest of their World. The World fills these in once it has built
// its components; a Rails on its own (tests, tools) leaves them null.
struct RailsLinks {
  // World::SendEvent. Null: the event is dropped.
  void (*sendEvent)(void* owner, const char* text) = nullptr;
  void* eventOwner = nullptr;
  // Fills out[] with the trains of the World, at most max; returns how many. Installed by the Trains; while it is null no train stands anywhere, so
  // nothing is occupied and every signal with a block ahead shows go.
  int (*trainPlaces)(void* owner, RailTrainPlace* out, int max) = nullptr;
  void* trainsOwner = nullptr;
};

struct Rails {
  WorldParts* world;  // the Globe, Trees, Rocks and Cities of the same World
  RailsLinks m_links;
  int32_t m_cnt;          // one past the highest slot that is not free
  int32_t m_lastcreated;  // the piece keyboard extension continues from; -1 none
  int32_t m_lastremoved;  // the piece last removed by keyboard back-tracking; -1 none
  uint16_t m_blockcnt;
  uint8_t m_blocksdirty;  // the next Update renumbers the blocks
  // Bumped by every AddPiece and Remove, so a caller can tell whether the table changed.
  uint32_t m_changes;
  uint16_t m_blocks[MAXRAILS];    // block per piece; RA_NOBLOCK none
  int32_t m_follow[MAXRAILS][3];  // successor by its kind: [0] left, [1] straight, [2] right
  uint32_t m_attrib[MAXRAILS];
  int32_t m_frtile[MAXRAILS];  // the tile triple; all -1 in a freed slot
  int32_t m_mdtile[MAXRAILS];
  int32_t m_totile[MAXRAILS];
  RailFrame m_entryframes[MAXRAILS];  // at the fr|md edge; not saved
  RailFrame m_exitframes[MAXRAILS];   // at the md|to edge; not saved

  // Installs the Globe's tile-raise hook in `parts`; the World must not reset its parts
  // directory afterwards.
  explicit Rails(WorldParts* parts);
  ~Rails();
  Rails(const Rails&) = delete;
  Rails& operator=(const Rails&) = delete;

  // -- Network (rails.cpp). Piece and tile numbers are i32; -1 means none or failure.
  int32_t AddPiece(int32_t fr, int32_t md, int32_t to);
  int32_t AddTwinPieces(int32_t fr, int32_t md, int32_t to);  // the first piece's number
  // Keyboard extension from m_lastcreated: exactly one key is 1, the others 0. Returns the
  // piece to continue from, or -1; the caller stores a result >= 0 in m_lastcreated.
  int32_t Extend(int32_t left, int32_t right, int32_t forward, int32_t back);
  void ClearTileForTrack(int32_t tile);  // fells the trees, removes rocks and the city
  // Frees one piece; its tile loses "rails" and "junction" when no piece is left on it.
  void Remove(int32_t nr);
  // Pieces on the tile that no train occupies and none aboard a rocket keeps; the count.
  int32_t RemoveAtTile(int32_t tile);
  int32_t RemoveAll();
  void UpdateTile(int32_t tile);  // junction and disjoint flags, fences and signals
  int32_t Find(int32_t fr, int32_t md, int32_t to) const;  // -1 in an argument matches any
  int32_t GetSuccessors(int32_t nr, int32_t* out, int32_t max) const;
  int32_t GetPredecessors(int32_t nr, int32_t* out, int32_t max) const;
  int32_t GetOpposingPieces(int32_t nr, int32_t* out, int32_t max) const;
  void UpdateConflictFlag(int32_t nr);
  int32_t GetPiecesOnTile(int32_t tile, int32_t* out, int32_t max, bool straightOnly,
                          bool onePerPair) const;
  bool HasOneWayFrom(int32_t a, int32_t b) const;  // a one-way piece on a entering from b
  bool HasOneWayTo(int32_t a, int32_t b) const;    // a one-way piece on a leaving towards b
  int32_t CountByAttrib(uint32_t mask, uint32_t value) const;
  int32_t CountTrainsOn(int32_t nr) const;  // trains on the piece or its twin, none aboard
  bool IsKeptForRocket(int32_t nr) const;   // on a middle tile of a train aboard a rocket
  // The saved record; the bytes moved. A refused read returns 0 and leaves the table empty.
  size_t Serialize(FileHandle file, bool writing);
  bool IsPiece(int32_t nr) const {
    return nr >= 0 && nr < m_cnt && !RA_TEST(m_attrib[nr], RA_DELETED);
  }

  // -- Geometry (rails_geometry.cpp). Positions in the globe's coordinates.
  bool ComputeEdgeFrame(int32_t tile, int32_t edge, Quaternion* q, Vec3* p) const;
  void ComputeEndFrames(int32_t nr);
  void UpdateFramesAroundTile(int32_t tile);
  bool GetEndFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1) const;
  Vec3 PositionAt(int32_t nr, float t) const;  // t 0 at the entry edge, 1 at the exit edge
  bool LoopingSegmentFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1,
                            int32_t part) const;
  bool TowerSegmentFrames(int32_t nr, Quaternion* q0, Vec3* p0, Quaternion* q1, Vec3* p1,
                          int32_t part) const;
  // The track carried on a rocket whose transform is shipTrf: three frames along its X axis.
  void RocketTrackFrames(const Matrix44& shipTrf, Quaternion* q0, Vec3* p0, Quaternion* q1,
                         Vec3* p1, Quaternion* q2, Vec3* p2) const;

  // -- Blocks and signals (rails_blocks.cpp).
  int32_t ComputeBlocks();
  int32_t FloodBlock(int32_t nr, uint16_t block);
  int32_t UpdateSignals();
  void Update();  // once per tick, after the trains moved

 private:
  // Pieces ordered by middle tile, then slot: the tile index a block flood walks.
  struct FloodScratch {
    int64_t keys[MAXRAILS];
    int32_t order[MAXRAILS];  // the pieces by middle tile, then slot
    int32_t count;
    int32_t listed[MAXRAILS];     // per tile the pieces a flood lists there, in slot order
    int32_t tileBegin[MAXRAILS];  // per piece: its middle tile's run in `listed`
    int32_t tileEnd[MAXRAILS];
    struct Frame {
      int32_t nr;
      int32_t at;  // next position in `listed` of the same-tile scan
      int32_t end;
      bool disjoint;  // the middle tile is "disjoint"
    } stack[MAXRAILS];
  };
  FloodScratch m_flood;

  void SlotsFree(int32_t from);  // from that slot up: free, no tiles, no links
  uint64_t TileAttrib(int32_t tile) const;
  void TileAttribSet(int32_t tile, uint64_t bits, bool on);
  bool TileIs(int32_t tile, uint64_t bits) const { return (TileAttrib(tile) & bits) != 0; }
  uint32_t KindOf(int32_t md, int32_t e0, int32_t e1) const;
  int32_t FollowSlotOf(int32_t nr) const;
  int32_t SlotReusable() const;    // the first freed slot below m_cnt; -1 for none
  void FollowsLink(int32_t slot);  // its follow links and its predecessors' links to it
  bool PieceIsPossible(int32_t fr, int32_t md, int32_t to) const;
  void TileRefresh(int32_t tile);
  void TileShape(const Globe& g, int32_t tile, bool* junction, bool* disjoint) const;
  bool RemoveSlot(int32_t nr);
  void SendEvent(const char* text);
  int32_t TrainPlacesGet(RailTrainPlace* out) const;
  void FloodIndexBuild();
  void FloodFramePush(int32_t depth, int32_t nr);
  int32_t FloodFirstSuccessor(int32_t nr) const;
  int32_t FloodSpread(int32_t nr, uint16_t block);
};
