// Tutor: the tutorial's script of 15 steps on the tutorial world. Each step shows a prompt,
// waits for a condition in the planet World and, after a short pause, goes on to the next;
// some steps build track, a depot, two industries and a train's route themselves. Where they
// build is the tutorial world's layout (sim/tutor_layout.h).
//
// The Tutor talks to the visualisation only through the World's events ("soundeffect",
// "overlay", "show...", "tutorial", "achievement"); the one thing it reads from the
// visualisation, the camera, comes through its links. It runs once per frame after the
// visualisation, with the simulated seconds of that frame.
//
// A set-up that fails (a depot, train or industry that could not be made) is reported by an
// assertion and the script goes on: every action on a missing number is skipped, and a
// condition on a train or station that does not exist does not hold.
#pragma once
#include <cstdint>

#include "engine/matrix44.h"
#include "sim/tutor_layout.h"

struct World;

constexpr int32_t TUTOR_STEPS = 15;
// The camera faces a point when the cosine between its Z axis and the direction from the
// point to the camera is above this.
constexpr float TUTOR_FACING_COSINE = 0.9992f;

// What the Tutor asks of the visualisation. Null: there is no camera, so it faces nothing.
struct TutorLinks {
  // The camera's camera-to-world matrix in the planet's coordinates; false when there is none.
  bool (*cameraMatrix)(void* owner, Matrix44* out) = nullptr;
  void* owner = nullptr;
};

struct Tutor {
  int32_t m_step;        // 0 .. 14; -1 before the first update and after the last step
  float m_timeInStep;    // seconds since the step began
  float m_countdown;     // seconds until the next step; below 0 while the condition is awaited
  int32_t m_depot;       // what the depot step made; -1 when it could not
  int32_t m_smelter;     // station numbers
  int32_t m_warehouse;
  TutorLinks m_links;
  TutorLayout m_layout;  // TUTOR_LAYOUT; a tool trying other layouts replaces it

  Tutor();

  // Enters step s; any s without a prompt (15 or more, or negative) ends the tutorial.
  void SetStep(World* w, int32_t s);
  const char* GetPrompt() const;  // the current step's prompt; null when no step runs
  // One frame of dt simulated seconds against the planet World.
  void Update(World* w, float dt);
  bool ConditionHolds(const World& w) const;  // the current step's condition
};

// The prompts by step and the pause after each step's condition holds (seconds).
extern const char* const tutorPrompts[TUTOR_STEPS];
extern const float tutorPauses[TUTOR_STEPS];
