// Economy: the production statistics of the whole solar system. The industries of both worlds
// add their output to the current period's counters; every 256 steps the period closes into a
// ring of 2048 history entries (at most 2047 held), from which come the economy chart, the
// production and service scores posted every 2048 steps, and two achievements.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/files.h"
#include "sim/stations.h"

struct SolarSystem;

constexpr int32_t ECONOMY_HISTORY = 2048;  // ring slots; a power of two
constexpr int32_t ECONOMY_SCORE_ENTRIES = 50;
constexpr size_t ECONOMY_RECORD_BYTES = 90164;

struct Economy {
  SolarSystem* solarsystem;            // events go out through its planet World
  uint32_t m_production[NUMPRODUCTS];  // units since the last history entry
  uint32_t m_productionhistory[ECONOMY_HISTORY][NUMPRODUCTS];
  int32_t m_hist_head;         // oldest entry
  int32_t m_hist_tail;         // next entry to write; head == tail: empty
  int32_t m_score_production;  // last posted; not saved
  int32_t m_score_service;     // last posted; not saved

  explicit Economy(SolarSystem* ss);
  Economy(const Economy&) = delete;
  Economy& operator=(const Economy&) = delete;

  int32_t HistoryCount() const { return (m_hist_tail - m_hist_head) & (ECONOMY_HISTORY - 1); }
  void PushHistory();
  void PostScores();
  float GetProductionScore(int32_t n);
  // Chart data: numbuckets values of `compress` entries each (a power of two, 1..32), the
  // last one the newest complete group. Returns the largest value written.
  float GetHistory(int32_t numbuckets, int32_t compress, float* out, int32_t product) const;
  // The saved record; the bytes moved. A refused read returns 0 and leaves an empty history.
  size_t Serialize(FileHandle file, bool writing);

 private:
  void SendEvent(const char* text) const;
};
