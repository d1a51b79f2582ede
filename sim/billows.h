// Billows: the smoke and steam puffs of one World, a ring of MAXBILLOWS slots. Rocket exhaust
// adds puffs; each drifts with its velocity and fades out after BILLOW_LIFETIME seconds. The
// drawing reads the transforms of the live puffs, oldest first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "engine/matrix44.h"

struct World;

constexpr int MAXBILLOWS = 2048;        // ring slots; at most MAXBILLOWS - 1 puffs live
constexpr float BILLOW_LIFETIME = 1.8f; // seconds until a puff retires
constexpr float BILLOW_SCALE = 0.1f;    // uniform scale of a puff's drawing transform

struct Billows {
  World* world;
  int32_t m_head;  // slot of the oldest live puff
  int32_t m_tail;  // slot the next puff takes; head == tail is an empty ring
  float m_age[MAXBILLOWS];  // seconds
  Vec3 m_pos[MAXBILLOWS];   // in the World's own frame (before its placement transform)
  Vec3 m_vel[MAXBILLOWS];   // per second
  Matrix44 m_trfs[MAXBILLOWS];  // scale BILLOW_SCALE, translation m_pos; rebuilt, not saved

  explicit Billows(World* owner);
  ~Billows();
  Billows(const Billows&) = delete;
  Billows& operator=(const Billows&) = delete;

  int32_t Add(Vec3 pos, Vec3 vel);  // the slot, or -1 when the ring is full
  int32_t Count() const;
  // Copies the live puffs' transforms, oldest first, into out (room for MAXBILLOWS), each with
  // element 15 replaced by its age / BILLOW_LIFETIME for the shader. Returns the count.
  int32_t GetTransforms(Matrix44* out) const;
  void Update(float dt);  // one simulation tick of dt seconds
  // Writes or reads the saved record (always 8 + MAXBILLOWS * 28 bytes). A refused read
  // returns 0 and leaves the ring empty.
  size_t Serialize(FileHandle file, bool writing);
};
