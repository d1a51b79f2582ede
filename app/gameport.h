// The frame loop's binding to the real game: the simulation with its outgoing packet, the
// Vis, the Tutor and the store layer's pump, and the menu's starts.
#pragma once
#include "app/gamestart.h"
#include "app/mainloop.h"

class GamePort : public FramePort {
 public:
  explicit GamePort(Vis* vis);
  ~GamePort() override;

  double TimeMs() override;
  void UpdateWindowSize() override;
  VisMenuPage MenuMode() override;
  void SetMenuMode(VisMenuPage mode) override;
  bool Accelerated() override;
  bool SlowMotion() override;
  const char* MenuUpdate(float dt) override;
  bool SimUpdate(int steps, float stepSeconds) override;
  bool VisUpdate(float dt, int steps, float stepSeconds) override;
  bool TutorRunning() override;
  bool TutorUpdate(float seconds) override;
  void StorePump() override;
  double FramePeriodMs() override;
  void SleepMs(double ms) override;
  bool MenuPresented() override;
  double DisplayPeriodMs() override;
  void SolarSystemDestroy() override;
  bool StartTutorial() override;
  bool StartGame() override;

  Game& game() { return m_game; }

 private:
  bool StartFailed(const char* what);

  Vis* m_vis;
  Game m_game;
  bool m_heapWarmed = false;  // the heap a game's start takes, once the menu has loaded
};
