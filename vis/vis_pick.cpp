// What lies under the mouse (globe, point, tile, edge, train), the mouse's camera control,
// and the markers of the picked edge and of a rail drag.
#include "sim/solarsys.h"
#include "vis/vis.h"

void Vis::PickUnderCursor(SolarSystem*) {
  m_pickedPoint = Vec3{0, 0, 0};
  m_pickedGlobe = m_pickedTile = m_pickedEdge = m_pickedTrain = -1;
}

void Vis::DrawTileMarkers(World*) {}
