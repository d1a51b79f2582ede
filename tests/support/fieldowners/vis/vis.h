// A Vis of three blocks for the field-owner check; the other files write into it.
struct Vis {
  // vis_pick.cpp: picking.
  int m_pickedTile = -1, m_pickedEdge = -1;
  Camera m_camera;  // driven by vis_input.cpp and vis_pick.cpp

  // Requests, posted by anyone.
  int m_showTrain = -2;

  // vis_frame.cpp
  int m_selected[4] = {};

  Vis();
  void Pick();
};
