// Text in the world (labels, status glyphs, text bubbles, tile labels), the supply arcs of a
// station, and the screen text (news ticker, scores, help, tutorial text, credits).
#include "engine/graphics.h"
#include "sim/solarsys.h"
#include "vis/newsticker.h"
#include "vis/vis.h"

void Vis::DrawWorldText(World*, const Matrix44&, Vec3, const char*, Vec3, float, float) {}

const char* Vis::GetStationGlyphs(const World*, int32_t) { return nullptr; }

void Vis::DrawStationIcons(World*, const Matrix44&) {}

void Vis::DrawTextBubbles(World*, const Matrix44&) {}

void Vis::DrawTileLabels(World*, const Matrix44&) {}

void Vis::DrawFlowArcs(World*, int32_t, int32_t) {}

void Vis::DrawNewsTicker(NewsTicker*) {}

void Vis::DrawScores(SolarSystem*) {}

void Vis::DrawHelp() {}

void Vis::DrawTutorText(World*, Tutor*) {}

void Vis::DrawCredits() {}

int32_t Vis::TutorStep(const Tutor*) const { return -1; }
