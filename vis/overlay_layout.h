// Layout shared by the overlay's panels and chart: the sizes of each UI scale, panel windows
// whose title bar has the scale's height, and rows of cells cut from the content width by
// ratios. Everything here builds widgets of the GUI frame being built.
#pragma once
#include <cstdint>

class Overlay;
struct World;

#include <imgui.h>
#include <imgui_internal.h>

// The sizes of the Overlay's UI scale: s points per unit, the title bar height h and the row
// spacing g (window points).
struct OverlayMetrics {
  float s;
  float h;
  float g;
};
OverlayMetrics OverlayMetricsOf(const Overlay& o);

constexpr ImGuiWindowFlags c_overlayPanelFlags =
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;

// How a panel's size is given: only when it first appears, or set back every frame.
enum OverlaySizing : int32_t { OVERLAY_SIZE_ONCE, OVERLAY_SIZE_ALWAYS };

// Begins the window "title###id" at (x, y) of size (w, h) as a panel: the title bar in font
// titleFont is h high, content rows in contentFont are spaced g apart with g above the first
// and below the last. A movable panel keeps the player's position after its first frame.
// True while open (not minimised); OverlayPanelEnd follows either way. With `open`, the title
// bar has a close button that clears *open.
bool OverlayPanelBegin(Overlay& o, const char* title, const char* id, float x, float y, float w,
                       float h, OverlaySizing sizing, int titleFont, int contentFont,
                       ImGuiWindowFlags flags = c_overlayPanelFlags, bool* open = nullptr);
void OverlayPanelEnd();

// The frame-time box in the bottom right corner, in units of the scale's s: the Debug window
// that switches it on stands above it, so neither hides the other.
constexpr float c_overlayFrameBoxWidth = 180.0f, c_overlayFrameBoxHeight = 60.0f;
constexpr float c_overlayMargin = 8.0f;  // between a corner panel and the frame's edge

// The largest number of cells in a row.
constexpr int c_overlayRowCells = 6;

// A row of cells across the content width: widths from ratios (summing to 1 or less) after
// the spacing between the cells. A row with more cells than columns wraps onto further rows of
// the same height. Widgets placed in a cell fill it.
struct OverlayRow {
  ImVec2 origin;  // screen position of the row's first cell
  float height;
  float spacing;
  float widths[c_overlayRowCells];
  float offsets[c_overlayRowCells];
  int cols;
  int next;  // cells placed so far
};
void OverlayRowBegin(OverlayRow& row, float height, int cols, const float* ratios);
// The row of `cols` equal cells `width` wide.
void OverlayRowBeginFixed(OverlayRow& row, float height, int cols, float width);
// Moves to the next cell and returns its rectangle (screen points).
ImRect OverlayRowCell(OverlayRow& row);
// Ends the row (and any it wrapped onto); the layout goes on below it.
void OverlayRowEnd(OverlayRow& row);

enum OverlayAlign : int32_t { OVERLAY_ALIGN_LEFT, OVERLAY_ALIGN_CENTRE, OVERLAY_ALIGN_RIGHT };
// A label in the cell, centred upright and clipped to the cell.
void OverlayCellLabel(const ImRect& cell, const char* text, OverlayAlign align,
                      ImU32 colour = IM_COL32_WHITE);
// A row holding one line of text across the content width.
void OverlayTextRow(float height, const char* text, OverlayAlign align);
// A button filling the cell; true when it was pressed. The label is also its id within the
// id scope (PushID for repeated buttons).
bool OverlayCellButton(const ImRect& cell, const char* label);
// The selected number, or -1 when there is none or it lies outside a table of count entries.
int32_t OverlaySelection(int32_t selected, int32_t count);

// The panel of the selected train with its route editing (overlay_train_panel.cpp).
void OverlayTrainPanel(Overlay& o, const World& w);
