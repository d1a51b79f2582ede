#include "sim/billows.h"

#include <cstring>

#include "engine/log.h"
#include "planet/record.h"

static int32_t RingNext(int32_t slot) { return slot + 1 == MAXBILLOWS ? 0 : slot + 1; }

static Matrix44 PuffTransform(Vec3 pos) {
  Matrix44 m = Matrix44::MakeScale({BILLOW_SCALE, BILLOW_SCALE, BILLOW_SCALE});
  m.SetTranslation(pos);
  return m;
}

Billows::Billows(World* owner) : world(owner), m_head(0), m_tail(0) {
  memset(m_age, 0, sizeof m_age);
  memset(m_pos, 0, sizeof m_pos);
  memset(m_vel, 0, sizeof m_vel);
  memset(m_trfs, 0, sizeof m_trfs);
}

Billows::~Billows() {
  LOGI("Cleaned up %d billows.", Count());
  m_head = m_tail = 0;
}

int32_t Billows::Count() const {
  return (m_tail - m_head + MAXBILLOWS) % MAXBILLOWS;
}

int32_t Billows::Add(Vec3 pos, Vec3 vel) {
  if (Count() == MAXBILLOWS - 1) return -1;
  int32_t slot = m_tail;
  m_age[slot] = 0.0f;
  m_pos[slot] = pos;
  m_vel[slot] = vel;
  m_trfs[slot] = PuffTransform(pos);
  m_tail = RingNext(m_tail);
  return slot;
}

int32_t Billows::GetTransforms(Matrix44* out) const {
  int32_t n = 0;
  for (int32_t s = m_head; s != m_tail; s = RingNext(s)) {
    out[n] = m_trfs[s];
    out[n].m[15] = m_age[s] / BILLOW_LIFETIME;
    n++;
  }
  return n;
}

void Billows::Update(float dt) {
  // Every puff ages at the same rate, so the oldest reaches the lifetime first: each puff
  // that reaches it retires one puff from the head. The bounds are those at the start.
  const int32_t head = m_head, tail = m_tail;
  for (int32_t s = head; s != tail; s = RingNext(s)) {
    m_age[s] += dt;
    m_pos[s] += m_vel[s] * dt;
    m_trfs[s].SetTranslation(m_pos[s]);
    if (m_age[s] >= BILLOW_LIFETIME) m_head = RingNext(m_head);
  }
}

// How far from the World's centre a puff may be, and how fast it may drift, in the World's
// own units (its globe's radius is 1): exhaust is emitted at a ship near the globe and drifts
// for less than two seconds.
static constexpr float c_billowReach = 100.0f;

// The first fault of the live puffs between head and tail as read, or null: an age within
// the lifetime, finite positions near the globe and finite velocities. The free slots are
// never read.
static const char* BillowsRecordFault(const Billows& b, int32_t head, int32_t tail,
                                      FixedString* text) {
  for (int32_t s = head; s != tail; s = RingNext(s)) {
    if (!(b.m_age[s] >= 0.0f && b.m_age[s] <= BILLOW_LIFETIME)) {
      return text->Format("m_age[%d] is outside 0..1.8 s", s);
    }
    if (!Vec3IsFinite(b.m_pos[s]) || !(b.m_pos[s].Length() <= c_billowReach)) {
      return text->Format("m_pos[%d] is not within 100 of the globe", s);
    }
    if (!Vec3IsFinite(b.m_vel[s]) || !(b.m_vel[s].Length() <= c_billowReach)) {
      return text->Format("m_vel[%d] is not a finite speed of up to 100", s);
    }
  }
  return nullptr;
}

size_t Billows::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "billows");
  int32_t head = m_head, tail = m_tail;
  io.Value(head, "written == sizeof(m_head)");
  io.Value(tail, "written == sizeof(m_tail)");
  io.Check(head >= 0 && head < MAXBILLOWS && tail >= 0 && tail < MAXBILLOWS,
           "ring position outside its 2048 slots");
  io.Raw(m_age, sizeof m_age, "written == 2048*sizeof(m_age[0])");
  io.Raw(m_pos, sizeof m_pos, "written == 2048*sizeof(m_pos[0])");
  io.Raw(m_vel, sizeof m_vel, "written == 2048*sizeof(m_vel[0])");
  if (!writing) {
    if (!io.failed) {
      FixedString text;
      const char* fault = BillowsRecordFault(*this, head, tail, &text);
      io.Check(fault == nullptr, fault);
    }
    if (io.failed) {
      m_head = m_tail = 0;
      return 0;
    }
    m_head = head;
    m_tail = tail;
    // Transforms are not saved: rebuild them, or the puffs read would draw degenerate until
    // they retire.
    for (int32_t s = 0; s < MAXBILLOWS; s++) m_trfs[s] = PuffTransform(m_pos[s]);
  }
  LOGI("Serialized %zu bytes for %d billows %s disk.", io.bytes, MAXBILLOWS,
       writing ? "to" : "from");
  return io.bytes;
}
