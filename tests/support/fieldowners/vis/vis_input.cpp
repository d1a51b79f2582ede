// Writes that are allowed (reads, requests, a driven object) and three that are not.
void Vis::Input() {
  if (m_pickedTile == 3 || m_pickedEdge != -1 || m_pickedEdge <= 2) return;
  m_showTrain = m_pickedTile;
  m_camera.m_dragging = 1;
  Overlay o;
  o.m_pickedTile = 4;  // another struct's field of the same name
  // m_pickedTile = 5; in a comment
  m_pickedEdge = -1;
  ++m_selected[2];
}
