// Trajectories: the dashed trails the rockets leave behind, one ring of MAXTRAJECT slots for
// all ships. A segment is added whenever a ship has moved a little, ages once per tick and
// leaves the ring TRAJECTORY_LIFETIME seconds after it was added. Ages fall from head to tail.
// The drawing copies the segments into a vertex buffer as separate lines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/matrix44.h"

constexpr int MAXTRAJECT = 2048;  // ring slots; one always stays free, so 2047 segments at most
constexpr float TRAJECTORY_LIFETIME = 75.0f;  // seconds
constexpr uint32_t TRAJECTORY_COLOUR = 0xFF00FFFFu;  // bytes in memory FF FF 00 FF: opaque yellow
// The saved record, whatever the number of segments: head, tail, every age, every segment.
constexpr size_t TRAJECTORIES_RECORD_BYTES = 8 + MAXTRAJECT * 4 + MAXTRAJECT * 24;
static_assert(TRAJECTORIES_RECORD_BYTES == 57352);

struct TrajectorySegment {
  Vec3 from, to;  // solar-system coordinates
};
static_assert(sizeof(TrajectorySegment) == 24);

// One line vertex as the drawing maps it: position and colour.
struct TrajectoryVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(TrajectoryVertex) == 16);

struct Trajectories {
  int32_t m_head;  // slot of the oldest segment
  int32_t m_tail;  // slot the next segment takes; head == tail is an empty ring
  float m_age[MAXTRAJECT];  // seconds since each segment was added
  TrajectorySegment m_pos[MAXTRAJECT];

  Trajectories();  // empty, every age and segment zero
  ~Trajectories();
  Trajectories(const Trajectories&) = delete;
  Trajectories& operator=(const Trajectories&) = delete;

  int32_t Add(Vec3 from, Vec3 to);  // the slot, or -1 when 2047 are held (the segment is dropped)
  int32_t Count() const;            // 0..2047
  // Writes the segments, oldest first, as two vertices each (from, to) into out, which has
  // room for 2 x Count() vertices. Returns the vertex count.
  int32_t FillVertices(TrajectoryVertex* out) const;
  void Update(float dt);  // ages every segment, drops the expired ones at the head
  void Clear();           // empty ring
  // Writes or reads the record (TRAJECTORIES_RECORD_BYTES). A read refuses a head or tail
  // outside 0..2047, a cut record and what RecordFault finds: it returns 0 and leaves the
  // ring empty.
  size_t Serialize(FileHandle file, bool writing);
  // The first fault of the ring, or null: the held segments' ages within the lifetime and
  // their points finite and within 200 of the solar system's centre (the free slots are
  // never read). The reason may be formatted into text.
  const char* RecordFault(FixedString* text) const;
};
