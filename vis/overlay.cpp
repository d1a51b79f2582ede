#include "vis/overlay.h"

Overlay::Overlay(int32_t uiScale) : m_uiScale(uiScale) {}

Overlay::~Overlay() {}

void Overlay::Update(float, OverlayContent* content) { m_content = content; }

void Overlay::Reset() {
  m_hidden = 0;
  m_showStats = 1;
  m_chartMax = 0.0f;
}

void Overlay::ToggleWindow(int32_t) {}

void Overlay::CloseWindow(int32_t) {}

void Overlay::SetStyle(bool) {}

void Overlay::Draw(int32_t, int32_t) {}
