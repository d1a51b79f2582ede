#include "sim/tutor.h"

#include <cstring>

#include "engine/fixedstring.h"
#include "engine/log.h"
#include "sim/sim.h"
#include "sim/wld.h"

const char* const tutorPrompts[TUTOR_STEPS] = {
    "Hold SHIFT, and drag\nmouse from A to B.",
    "Hold SHIFT, and drag\nmouse from B to C.",
    ("You can also extend the last section\nusing the cursor-keys.\nPress LEFT-ARROW to extend "
     "to the left."),
    "Press UP-ARROW to extend straight\nahead.",
    "Press RIGHT-ARROW to extend to\nthe right.",
    "Press DOWN-ARROW to back track\nby removing the last section.",
    "Use mouse to drag the globe and\nbring the train depot into view.",
    "A train wants to leave the depot.\nLay tracks from the train depot\nto the smelter.",
    "Lay tracks from the smelter to\nthe warehouse.",
    "Lay tracks to loop back from the\nwarehouse to the train depot.",
    "Let's deploy a second train.\nClick on the train depot and\npress the NEW TRAIN button.",
    "Assign the first stop for the new train\nby clicking ADD and then clicking the\nsmelter.",
    "Add the warehouse as the second stop.\n",
    "Press DEPART to send the train on its way.\n",
    "You have now learned how to do\nbasic track building.\nTime for a proper game!",
};

const float tutorPauses[TUTOR_STEPS] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.7f, 0.2f, 0.1f,
                                        0.1f, 0.1f, 0.5f, 0.2f, 0.2f, 0.2f, 5.0f};

// The conditions name the world's first trains and stations: the script makes them first on
// the tutorial world (train 0 leaves the depot, stations 0 and 1 are the two industries, the
// player buys train 1).
constexpr int32_t c_tutorFirstTrain = 0;
constexpr int32_t c_tutorBoughtTrain = 1;
constexpr int32_t c_tutorFirstStation = 0;
constexpr int32_t c_tutorSecondStation = 1;
constexpr float c_tutorLastStepSeconds = 4.0f;

Tutor::Tutor()
    : m_step(-1), m_timeInStep(-1.0f), m_countdown(0.0f), m_depot(-1), m_smelter(-1),
      m_warehouse(-1), m_layout(TUTOR_LAYOUT) {}

const char* Tutor::GetPrompt() const {
  return m_step >= 0 && m_step < TUTOR_STEPS ? tutorPrompts[m_step] : nullptr;
}


// The track the player is to join: one piece and its extensions, each result becoming the
// piece the next continues from. The tile under the piece is cleared as the player's
// track clears it.
static void TutorLayScripted(const TutorLayout& layout, World* w) {
  Rails& rails = w->m_rails;
  const TutorPiece& p = layout.scripted;
  rails.m_lastcreated = rails.AddPiece(p.fr, p.md, p.to);
  if (rails.m_lastcreated < 0) return;
  rails.ClearTileForTrack(p.md);
  for (const char* c = TUTOR_SCRIPT_TURNS; *c; c++) {
    rails.m_lastcreated =
        rails.Extend(*c == 'l' ? 1 : 0, *c == 'r' ? 1 : 0, *c == 'f' ? 1 : 0, *c == 'b' ? 1 : 0);
  }
}

// A fresh start for the second half: the depot with its first train, the two industries and
// the train's route between them. Whatever could not be made is reported and left out.
static void TutorBuildDepot(Tutor* t, World* w) {
  Rails& rails = w->m_rails;
  rails.RemoveAll();
  const TutorPiece& p = t->m_layout.depotPiece;
  rails.AddPiece(p.fr, p.md, p.to);
  const int32_t depot = w->m_depots.Add(p.md);
  ASSERT(depot >= 0);
  const int32_t train = depot >= 0 ? w->m_depots.ReleaseTrain(depot) : -1;
  const int32_t f0 = w->m_stations.AddStation(SK_SMELTER, t->m_layout.smelterTile);
  ASSERT(f0 >= 0);
  const int32_t f1 = w->m_stations.AddStation(SK_WAREHOUSE, t->m_layout.warehouseTile);
  ASSERT(f1 >= 0);
  t->m_depot = depot;
  t->m_smelter = f0;
  t->m_warehouse = f1;
  rails.m_lastcreated = -1;
  Trains& trains = w->m_trains;
  if (train >= 0) {
    // The stops in order, a missing one left out rather than left as a gap.
    for (int32_t station : {f0, f1}) {
      if (station >= 0) trains.SetRouteSlot(train, trains.m_routelen[train], station);
    }
    trains.m_attrib[train] &= ~TA_PARKED;
    trains.m_routeidx[train] = 0;
  }
  FixedString text;
  if (f0 >= 0) w->SendEvent(SimEvtShowStation(text, 0, f0));
  if (depot >= 0) w->SendEvent(SimEvtShowDepot(text, 0, depot));
}

void Tutor::SetStep(World* w, int32_t s) {
  m_step = s;
  m_timeInStep = 0.0f;
  m_countdown = -1.0f;
  FixedString text;
  if (s < 0 || s >= TUTOR_STEPS) {
    m_step = -1;
    w->SendEvent(SimEvtTutorial(text, 0, 0, 1));
    w->SendEvent(SimEvtAchievement(text, "a_tutorial"));
    return;
  }
  // The prompt's first line tells a reader of the log where the player is.
  LOGI("Tutorial step %d of %d: %.*s", s + 1, TUTOR_STEPS,
       int(strcspn(tutorPrompts[s], "\n")), tutorPrompts[s]);
  w->SendEvent(SimEvtSoundEffectPlain(text, 0, "ting"));
  switch (s) {
    case 0:
      w->SendEvent(SimEvtOverlayHidden(text));
      TutorLayScripted(m_layout, w);
      break;
    case 5: w->m_rails.m_lastremoved = -1; break;
    case 6: TutorBuildDepot(this, w); break;
    case 8:
      w->SendEvent(SimEvtShowDepot(text, 0, -1));
      if (m_warehouse >= 0) w->SendEvent(SimEvtShowStation(text, 0, m_warehouse));
      break;
    case 10:
      w->SendEvent(SimEvtShowDepot(text, 0, -1));
      w->SendEvent(SimEvtShowTrain(text, 0, -1));
      w->SendEvent(SimEvtShowStation(text, 0, -1));
      w->SendEvent(SimEvtOverlayShown(text, false));
      break;
    default: break;
  }
}

static bool TutorHasPiece(const Rails& rails, const TutorPiece& p) {
  return rails.Find(p.fr, p.md, p.to) >= 0;
}

static bool TutorLastCreatedIs(const Rails& rails, uint32_t kind) {
  return rails.IsPiece(rails.m_lastcreated) && RA_TEST(rails.m_attrib[rails.m_lastcreated], kind);
}

// The camera faces the depot: its Z axis points along the way from the depot to the camera.
static bool TutorCameraFacesDepot(const Tutor& t, const World& w) {
  const int32_t depot = 0;
  if (!t.m_links.cameraMatrix || !w.m_depots.IsDepot(depot)) return false;
  Matrix44 camera;
  if (!t.m_links.cameraMatrix(t.m_links.owner, &camera)) return false;
  Vec3 away = camera.GetTranslation() - w.m_depots.GetPosition(depot);
  float length = away.Length();
  if (!(length > 0.0f)) return false;
  return Dot(camera.GetZAxis(), away * (1.0f / length)) > TUTOR_FACING_COSINE;
}

static bool TutorTrainExists(const World& w, int32_t train) {
  return train >= 0 && train < w.m_trains.m_cnt;
}

bool Tutor::ConditionHolds(const World& w) const {
  const Rails& rails = w.m_rails;
  const Trains& trains = w.m_trains;
  const int32_t bought = c_tutorBoughtTrain;
  switch (m_step) {
    case 0: return TutorHasPiece(rails, m_layout.dragAB);
    case 1: return TutorHasPiece(rails, m_layout.dragBC);
    case 2: return TutorLastCreatedIs(rails, RA_LEFTTURN);
    case 3: return TutorLastCreatedIs(rails, RA_STRAIGHT);
    case 4: return TutorLastCreatedIs(rails, RA_RIGHTTURN);
    case 5: return rails.m_lastremoved >= 0;
    case 6: return TutorCameraFacesDepot(*this, w);
    case 7: return w.m_stations.IsTrainAt(c_tutorFirstTrain, c_tutorFirstStation);
    case 8: return w.m_stations.IsTrainAt(c_tutorFirstTrain, c_tutorSecondStation);
    case 9: return w.m_stations.IsTrainAt(c_tutorFirstTrain, c_tutorFirstStation);
    case 10: return trains.m_cnt >= 2;
    case 11: return TutorTrainExists(w, bought) && trains.m_routelen[bought] >= 1;
    case 12: return TutorTrainExists(w, bought) && trains.m_routelen[bought] >= 2;
    case 13: return TutorTrainExists(w, bought) && trains.m_stage[bought] == TS_ARRIVE;
    case 14: return m_timeInStep >= c_tutorLastStepSeconds;
    default: return false;
  }
}

void Tutor::Update(World* w, float dt) {
  if (m_countdown >= 0.0f) {
    m_countdown -= dt;
    if (m_countdown <= 0.0f) SetStep(w, m_step + 1);
  }
  if (m_step < 0) return;
  m_timeInStep += dt;
  if (m_countdown < 0.0f && m_step < TUTOR_STEPS && ConditionHolds(*w)) {
    m_countdown = tutorPauses[m_step];
  }
}
