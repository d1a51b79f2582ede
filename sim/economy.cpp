/*
 * Collects production per product, closes each period into a ring of history entries, and derives
 * scores, achievements and chart values from that ring. PushHistory is the step that moves the
 * running counters into the ring; GetProductionScore looks back from the tail, while GetHistory
 * walks forward in aligned groups. Events leave through the planet World and are dropped when
 * there is none. Serialize takes over the ring positions only after the whole record has been
 * accepted.
 */
#include "sim/economy.h"

#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"
#include "planet/record.h"
#include "sim/sim.h"
#include "sim/solarsys.h"

// The mask also wraps an index that has gone below zero: (0 - 1) & 2047 is 2047.
static constexpr int32_t c_ringMask = ECONOMY_HISTORY - 1;  // the ring index modulo 2048

Economy::Economy(SolarSystem* ss)
    : solarsystem(ss), m_hist_head(0), m_hist_tail(0), m_score_production(0), m_score_service(0) {
  memset(m_production, 0, sizeof m_production);
  memset(m_productionhistory, 0, sizeof m_productionhistory);
}

void Economy::SendEvent(const char* text) const {
  World* planet = solarsystem ? solarsystem->GetWorld(WORLD_PLANET) : nullptr;
  if (planet) planet->SendEvent(text);
}

void Economy::PushHistory() {
  // The counters must be copied before they are cleared for the next period.
  memcpy(m_productionhistory[m_hist_tail], m_production, sizeof m_production);
  memset(m_production, 0, sizeof m_production);
  m_hist_tail = (m_hist_tail + 1) & c_ringMask;
  // A full ring gives up its oldest entry, so head == tail can only mean empty. With head 0 and
  // tail 2047, the tail wraps to 0 and the head moves to 1.
  if (m_hist_tail == m_hist_head) m_hist_head = (m_hist_head + 1) & c_ringMask;
}

float Economy::GetProductionScore(int32_t n) {
  // This also keeps n from being zero in the division below.
  if (n < 1 || HistoryCount() < n) return 0.0f;
  uint32_t sums[NUMPRODUCTS] = {};
  for (int32_t i = 1; i <= n; i++) {
    const uint32_t* entry = m_productionhistory[(m_hist_tail - i) & c_ringMask];
    for (int32_t p = 1; p < NUMPRODUCTS; p++) sums[p] += entry[p];
  }
  bool full = true;
  uint32_t total = 0;
  for (int32_t p = 1; p < NUMPRODUCTS; p++) {
    // Product 0 counts neither here nor in the total. Each other product needs 4 units over the n
    // entries together, not in each entry.
    full = full && sums[p] >= 4;
    total += sums[p];
  }
  if (full) {
    FixedString text;
    SendEvent(SimEvtAchievement(text, "a_fulleconomy"));
  }
  // The division is done in integers, so 149 units over 50 entries score 2. The achievement event
  // above goes out on every call that meets its condition.
  return (float)(total / (uint32_t)n);
}

void Economy::PostScores() {
  FixedString text;
  // Until ECONOMY_SCORE_ENTRIES entries are held, the score posted is 0.
  m_score_production = (int32_t)GetProductionScore(ECONOMY_SCORE_ENTRIES);
  SendEvent(SimEvtScore(text, "lb_production", m_score_production));
  World* planet = solarsystem ? solarsystem->GetWorld(WORLD_PLANET) : nullptr;
  m_score_service = planet ? planet->m_stations.m_service : 0;
  SendEvent(SimEvtScore(text, "lb_service", m_score_service));
  if (m_score_service >= 100) SendEvent(SimEvtAchievement(text, "a_universalservice"));
}

// The groups start at the head rounded down to a multiple of compress, so after the ring
// wrapped up to 2 x compress - 2 of the newest entries may fall after the last bucket.
float Economy::GetHistory(int32_t numbuckets, int32_t compress, float* out, int32_t product) const {
  if (!ASSERT(compress >= 1 && compress <= 32 && (compress & (compress - 1)) == 0,
              "compress >= 1 && compress <= 32") ||
      !ASSERT(product >= 0 && product < NUMPRODUCTS, "product %d", product)) {
    return 0.0f;
  }
  if (numbuckets < 1) return 0.0f;
  const int32_t count = HistoryCount();
  // Clearing the low bits works only for a power of two: head 5 with compress 4 gives base 4.
  // Groups thus keep to fixed ring slots while the head moves on.
  const int32_t base = m_hist_head & ~(compress - 1);
  // With 10 entries, compress 4 and 3 buckets, off starts at 8 - 12 = -4: the first bucket has no
  // history and stays 0, the others cover offsets 0..3 and 4..7.
  int32_t off = (count & ~(compress - 1)) - numbuckets * compress;
  float largest = 0.0f;
  for (int32_t b = 0; b < numbuckets; b++, off += compress) {
    float value = 0.0f;
    if (off >= 0) {
      uint32_t sum = 0;
      for (int32_t j = 0; j < compress; j++) {
        sum += m_productionhistory[(base + off + j) & c_ringMask][product];
      }
      // Dividing by the group size gives an average per entry, which keeps charts of different
      // compress on one scale.
      value = (float)sum / (float)compress;
      if (value > largest) largest = value;
    }
    out[b] = value;
  }
  return largest;
}

size_t Economy::Serialize(FileHandle file, bool writing) {
  RecordIo io(file, writing, "economy");
  int32_t head = m_hist_head, tail = m_hist_tail;
  io.Value(head, "written == sizeof(m_hist_head)");
  io.Value(tail, "written == sizeof(m_hist_tail)");
  // The ring is written at the tail: an index outside it would write outside the history.
  io.Check(head >= 0 && head < ECONOMY_HISTORY, "the history head is outside 0..2047");
  io.Check(tail >= 0 && tail < ECONOMY_HISTORY, "the history tail is outside 0..2047");
  // The counters are read into a copy, so m_production is replaced only when the rest of the
  // record is accepted too.
  uint32_t production[NUMPRODUCTS];
  memcpy(production, m_production, sizeof production);
  io.Raw(production, sizeof production, "written == NUMPRODUCTS*sizeof(m_production[0])");
  // Read in place only once everything before it is sound; a refused read keeps nothing.
  if (io.reading() && !io.failed) io.Expect(sizeof m_productionhistory);
  if (io.writing || !io.failed) {
    io.Raw(m_productionhistory, sizeof m_productionhistory,
           "written == 2048*sizeof(m_productionhistory[0])");
  }
  if (io.reading()) {
    if (io.failed) {
      // The history may already be partly overwritten, so counters, entries and positions are all
      // cleared together.
      memset(m_production, 0, sizeof m_production);
      memset(m_productionhistory, 0, sizeof m_productionhistory);
      m_hist_head = m_hist_tail = 0;
      return 0;
    }
    m_hist_head = head;
    m_hist_tail = tail;
    memcpy(m_production, production, sizeof production);
    // The scores are not in the record, so they stay 0 until the next PostScores.
    m_score_production = m_score_service = 0;
  }
  LOGI("Serialized %zu bytes for economy %s disk.", io.bytes, writing ? "to" : "from");
  return io.bytes;
}
