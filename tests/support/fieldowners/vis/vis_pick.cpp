// The owner of the picking: every write here is its own.
void Vis::Pick() {
  m_pickedTile = m_pickedEdge = 3;
  m_pickedTile++;
  m_camera.m_distance = 2.0f;
}
