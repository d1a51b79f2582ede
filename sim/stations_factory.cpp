// The industries: how a served station turns its stock into its product once per production
// round, the news it posts about starting, lacking input and running out of storage, and the
// taking of cargo that trains deliver. All arithmetic is single-precision float, rounded half
// away from zero (roundf): the edge values (500 in stock adds 4, 14 x 0.325 gives 5) depend
// on it.
#include <cmath>

#include "engine/log.h"
#include "sim/sim.h"
#include "sim/stations.h"
#include "sim/wld.h"

static constexpr float c_limit = (float)STOCKLIMIT;

// 1 with an empty store, falling to 0.25 as the store reaches its limit.
static float StoreRoom(int32_t stock) { return 1.0f - (float)stock / c_limit * 0.75f; }
// 0.25 with an empty input, rising to 1 at a full one.
static float InputPressure(int32_t stock) { return (float)stock / c_limit * 0.75f + 0.25f; }
static int32_t Round(float v) { return (int32_t)roundf(v); }

int32_t Stations::ProduceRaw(int32_t nr, int32_t p, int32_t rate) {
  int32_t& stock = m_inventory[nr][p];
  if (stock >= STOCKLIMIT) return 0;
  int32_t u = Round(StoreRoom(stock) * (float)rate);
  stock += u;
  AnnounceProductionStart(nr);
  return u;
}

int32_t Stations::ProduceFromOne(int32_t nr, int32_t in, int32_t out, int32_t rate) {
  int32_t* stock = m_inventory[nr];
  const int32_t x = stock[in];
  if (x == 0 || SA_TEST(m_attrib[nr], SA_OUTPUTFULL)) return 0;
  const float f = fminf(StoreRoom(stock[out]), InputPressure(x));
  int32_t u = Round((float)rate * f);
  if (u > x) u = x;
  stock[in] -= u;
  stock[out] += u;
  AnnounceProductionStart(nr);
  return u;
}

int32_t Stations::ProduceFromTwo(int32_t nr, int32_t a, int32_t b, int32_t out, int32_t rate) {
  int32_t* stock = m_inventory[nr];
  if (stock[a] < 1 || stock[b] < 1 || SA_TEST(m_attrib[nr], SA_OUTPUTFULL)) return 0;
  const int32_t n = stock[a] < stock[b] ? stock[a] : stock[b];
  const float f = fminf(StoreRoom(stock[out]), InputPressure(n));
  int32_t u = Round((float)rate * f);
  if (u > n) u = n;
  stock[a] -= u;
  stock[b] -= u;
  stock[out] += u;
  AnnounceProductionStart(nr);
  return u;
}

// Once per episode: the flag goes when the inputs are back (the caller clears it).
void Stations::LackOfInput(int32_t nr, const char* word, bool dueTo) {
  if (SA_TEST(m_attrib[nr], SA_LACKINPUT)) return;
  m_attrib[nr] |= SA_LACKINPUT;
  FixedString words, text;
  // Two exact texts: the food and crystal form says "to lack of", without "due".
  words.Format(dueTo ? "stopped_production_due_to_lack_of_%s" : "stopped_production_to_lack_of_%s",
               word);
  SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text, words.text));
}

// The university studies up to 45 moon crystals per round; nothing reaches the statistics.
int32_t Stations::Study(int32_t nr) {
  int32_t& n = m_inventory[nr][PR_MOONCRYSTAL];
  const int32_t take = n <= 45 ? n : 45;
  n -= take;
  if (take < 1) return 0;
  FixedString text;
  SendEvent(SimEvtIntStat(text, "s_crystals", take));
  if (!SA_TEST(m_attrib[nr], SA_STARTED)) {
    m_attrib[nr] |= SA_STARTED;
    SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text, "started_the_study_on_moon_crystals"));
  }
  return 0;
}

// Chosen by the output product, not the kind: the spaceport takes the crystal branch and the
// moon base the food branch, and each reports its lack of input once and never converts.
int32_t Stations::Produce(int32_t nr) {
  const int32_t* stock = m_inventory[nr];
  const int32_t p = GetOutputProduct(nr);
  switch (p) {
    case -1: return Study(nr);
    case PR_LUMBER:
    case PR_COAL:
    case PR_IRONORE:
    case PR_COPPERORE:
    case PR_GRAIN:
    case PR_MOONROCK: return ProduceRaw(nr, p, 6);
    case PR_METAL:
      if (stock[PR_COAL] >= 1 && (stock[PR_COPPERORE] > 0 || stock[PR_IRONORE] > 0)) {
        m_attrib[nr] &= ~SA_LACKINPUT;
        int32_t u = ProduceFromTwo(nr, PR_COAL, PR_IRONORE, PR_METAL, 14);
        return u + ProduceFromTwo(nr, PR_COAL, PR_COPPERORE, PR_METAL, 14);
      }
      LackOfInput(nr, stock[PR_COAL] < 1 ? "coal" : "ore", true);
      return 0;
    case PR_FOOD:
      if (stock[PR_GRAIN] > 0) {
        m_attrib[nr] &= ~SA_LACKINPUT;
        return ProduceFromOne(nr, PR_GRAIN, PR_FOOD, 6);
      }
      LackOfInput(nr, productNames[PR_GRAIN], false);
      return 0;
    case PR_GOODS: {
      int32_t u = ProduceFromOne(nr, PR_LUMBER, PR_GOODS, 16);
      return u + ProduceFromOne(nr, PR_METAL, PR_GOODS, 16);
    }
    case PR_MOONCRYSTAL:
      if (stock[PR_FOOD] >= 1 && stock[PR_MOONROCK] >= 1) {
        m_attrib[nr] &= ~SA_LACKINPUT;
        return ProduceFromTwo(nr, PR_FOOD, PR_MOONROCK, PR_MOONCRYSTAL, 16);
      }
      LackOfInput(nr, productNames[stock[PR_FOOD] < 1 ? PR_FOOD : PR_MOONROCK], false);
      return 0;
    default: return 0;  // passengers: nothing
  }
}

void Stations::AnnounceProductionStart(int32_t nr) {
  if (SA_TEST(m_attrib[nr], SA_STARTED)) return;
  FixedString text;
  SendEvent(SimEvtNewsflash(text, 2, m_name[nr].text, "started_production"));
  m_attrib[nr] |= SA_STARTED;
}

// A flag and its message follow a stock over the limit; falling below clears it silently.
void Stations::CheckStorage(int32_t nr) {
  FixedString text;
  const int32_t p = GetOutputProduct(nr);
  if (p >= 0) {
    if (m_inventory[nr][p] < STOCKLIMIT) {
      m_attrib[nr] &= ~SA_OUTPUTFULL;
    } else if (!SA_TEST(m_attrib[nr], SA_OUTPUTFULL)) {
      m_attrib[nr] |= SA_OUTPUTFULL;
      SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text,
                                "stopped_production_due_to_lack_of_storage"));
    }
  }
  int32_t k = 0;
  for (int32_t q = 0; q < NUMPRODUCTS; q++) {
    if (!(m_source[nr] & (1u << q))) continue;
    const uint32_t bit = SA_INPUTFULL << k++;
    if (m_inventory[nr][q] < STOCKLIMIT) {
      m_attrib[nr] &= ~bit;
    } else if (!SA_TEST(m_attrib[nr], bit)) {
      m_attrib[nr] |= bit;
      FixedString words;
      words.Format("stopped_accepting_%s", productNames[q]);
      SendEvent(SimEvtNewsflash(text, 1, m_name[nr].text, words.text));
    }
  }
}

// Delivered cargo has no upper limit; only the loading side stops at the store limit. A
// demolished station takes nothing, and what it refuses stays aboard.
int32_t Stations::AcceptCargo(int32_t nr, int32_t p, int32_t units) {
  if (!IsStation(nr) || p < 0 || p >= NUMPRODUCTS) {
    LOGE("Station %d does not accept source product %d", nr, p);
    return 0;
  }
  if (SA_TEST(m_attrib[nr], SA_DELETED)) return 0;
  if (!(m_source[nr] & (1u << p))) {
    LOGE("Station %d (%s) does not accept source product %d (%s)", nr, m_name[nr].text, p,
         productNames[p]);
    return 0;
  }
  m_inventory[nr][p] += units;
  return units;
}
