/*
 * Keeps line segments in a ring between m_head and m_tail until they grow too old. Add writes at
 * the tail and Update retires from the head, while FillVertices and RecordFault walk the span
 * between; each walk ends only by meeting the tail, so both indices must stay inside the arrays.
 * Emptying the ring just makes the indices equal, so old data stays in the slots and Serialize
 * writes it along with the rest.
 */
#include "sim/trajectories.h"

#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"
#include "planet/record.h"

static int32_t RingNext(int32_t slot) { return slot + 1 == MAXTRAJECT ? 0 : slot + 1; }

Trajectories::Trajectories() : m_head(0), m_tail(0) {
  memset(m_age, 0, sizeof m_age);
  memset(m_pos, 0, sizeof m_pos);
}

Trajectories::~Trajectories() {
  LOGI("Cleaned up %d trajectories.", Count());
  m_head = m_tail = 0;
}

// Adding MAXTRAJECT keeps the remainder from going negative once the tail has wrapped: head 2040
// and tail 5 give 13.
int32_t Trajectories::Count() const { return (m_tail - m_head + MAXTRAJECT) % MAXTRAJECT; }

int32_t Trajectories::Add(Vec3 from, Vec3 to) {
  // One more segment would bring the tail round to the head, and a full ring would read as empty.
  if (Count() == MAXTRAJECT - 1) return -1;
  int32_t slot = m_tail;
  m_tail = RingNext(m_tail);
  m_pos[slot] = {from, to};
  m_age[slot] = 0.0f;
  return slot;
}

int32_t Trajectories::FillVertices(TrajectoryVertex* out) const {
  int32_t n = 0;
  for (int32_t s = m_head; s != m_tail; s = RingNext(s)) {
    const TrajectorySegment& seg = m_pos[s];
    out[n++] = {seg.from.x, seg.from.y, seg.from.z, TRAJECTORY_COLOUR};
    out[n++] = {seg.to.x, seg.to.y, seg.to.z, TRAJECTORY_COLOUR};
  }
  return n;
}

void Trajectories::Update(float dt) {
  // Ages fall from head to tail, so each segment that expires retires one of the oldest.
  for (int32_t s = m_head, tail = m_tail; s != tail; s = RingNext(s)) {
    // The walk keeps its own slot, so moving m_head below does not disturb it.
    m_age[s] += dt;
    if (m_age[s] >= TRAJECTORY_LIFETIME) m_head = RingNext(m_head);
  }
}

void Trajectories::Clear() { m_head = m_tail = 0; }

// How far from the solar system's centre a trail point may lie: a ship flies between worlds
// placed at most 100 from it, and circles them close by.
static constexpr float c_trailReach = 200.0f;

static bool TrailPointSound(Vec3 p) { return Vec3IsFinite(p) && p.Length() <= c_trailReach; }

const char* Trajectories::RecordFault(FixedString* text) const {
  const Trajectories& t = *this;
  if (m_head < 0 || m_head >= MAXTRAJECT || m_tail < 0 || m_tail >= MAXTRAJECT) {
    return "m_head or m_tail is outside 0..2047";
  }
  for (int32_t s = m_head; s != m_tail; s = RingNext(s)) {
    // Written as a negated range so that a NaN age, which fails both comparisons, counts as a
    // fault.
    if (!(t.m_age[s] >= 0.0f && t.m_age[s] <= TRAJECTORY_LIFETIME)) {
      return text->Format("m_age[%d] is outside 0..75 s", s);
    }
    if (!TrailPointSound(t.m_pos[s].from) || !TrailPointSound(t.m_pos[s].to)) {
      return text->Format("m_pos[%d] is not within 200 of the centre", s);
    }
  }
  return nullptr;
}

size_t Trajectories::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "trajectories");
  // Read into locals so that unchecked indices never reach the ring.
  int32_t head = m_head, tail = m_tail;
  io.Value(head, "written == sizeof(m_head)");
  io.Value(tail, "written == sizeof(m_tail)");
  io.Check(head >= 0 && head < MAXTRAJECT, "m_head >= 0 && m_head < MAXTRAJECT");
  io.Check(tail >= 0 && tail < MAXTRAJECT, "m_tail >= 0 && m_tail < MAXTRAJECT");
  io.Raw(m_age, sizeof m_age, "written == 2048*sizeof(m_age[0])");
  io.Raw(m_pos, sizeof m_pos, "written == 2048*sizeof(m_pos[0])");
  if (!writing) {
    if (!io.failed) {
      m_head = head;
      m_tail = tail;
      FixedString text;
      const char* fault = RecordFault(&text);
      io.Check(fault == nullptr, fault);
    }
    if (io.failed) {
      Clear();
      return 0;
    }
  }
  LOGI("Serialized %zu bytes for %d trajectories %s disk.", io.bytes, MAXTRAJECT,
       writing ? "to" : "from");
  return io.bytes;
}
