// The GUI layer: one immediate-mode GUI context (Dear ImGui) with three fonts, fed from the
// game's input events and drawn through the OpenGL layer with our own shaders. It builds no
// windows itself: a derived class (the overlay) builds its windows in its Render and then calls
// Gui::Render, which converts and draws them.
//
// Per frame: InputBegin; HandleMouseMotion with the frame's input state; every event through
// HandleInputEvent; InputEnd (which opens the GUI's frame); later Draw, whose Render builds the
// windows and draws them. The library aborts on misuse, so this class keeps it from seeing any:
// the frame's time is never below 1e-4 s, a 0 x 0 frame draws nothing, windows and fonts left
// open are closed with a log line, and a frame opened twice is ended first.
// Main thread only; the OpenGL context must outlive the object. A headless GUI makes no GL
// object and draws nothing, but builds its windows and takes input all the same (tests, tools).
#pragma once
#include "engine/graphicstypes.h"

#include <cstddef>
#include <cstdint>

struct InputState;
struct ImGuiContext;
struct ImFont;

// The fonts by index: monospace, sans, sans bold.
enum GuiFont : int { GUIFONT_MONO = 0, GUIFONT_SANS = 1, GUIFONT_BOLD = 2, GUIFONT_COUNT = 3 };

constexpr int c_guiVertexBytes = 20;               // position, texture coordinates, colour
constexpr size_t c_guiVertexBufferBytes = 524288;
constexpr size_t c_guiIndexBufferBytes = 131072;  // 16-bit indices
constexpr int c_guiMaxWindowRects = 64;

// The scissor box (x, y, width, height in drawable pixels, y from the bottom) of a clip
// rectangle (x0, y0, x1, y1 in window points, y from the top) in a frame of that height,
// with scale drawable pixels per point.
void GuiScissorBox(const float clip[4], int frameHeight, float scale, int out[4]);

class Gui {
 public:
  explicit Gui(int sizeIndex, bool headless = false);  // size index 0, 1 or 2 (the UI scale)
  virtual ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  virtual void InputBegin();
  virtual void InputEnd();
  // Mouse position (y from the window's top, in window points) and wheel.
  virtual void HandleMouseMotion(const InputState& state);
  // One key, button or text event (the input module's codes); true when the GUI took it, which
  // only happens while the mouse is over one of its windows. Releases reach the GUI always.
  virtual bool HandleInputEvent(uint32_t code, uint32_t modifiers, const char* text, bool down,
                                float mouseX, float mouseY);
  virtual void Render();  // the base version converts and draws what was built

  // Once per frame after the 3-D scene, with the window size in points. Leaves blending and
  // the scissor test off, and face culling and the depth test off for the caller to restore.
  void Draw(int width, int height);
  // Whether the mouse is over a window of the last frame drawn.
  bool IsHovered() const;
  bool IsHoveredAt(float x, float y) const;
  // Lets go of every key and button the GUI holds (focus lost, a window closed).
  void ReleaseInput();
  // Makes font n the font for the widgets that follow (within the frame being built).
  void SelectFont(int n);

  // Window helpers for the derived class. The window's name is "title###id", so a title may be
  // empty or change without the library losing the window. Every WindowBegin needs a WindowEnd,
  // whatever it returned. With open, the window has a close button that clears *open.
  bool WindowBegin(const char* title, const char* id, float x, float y, float w, float h,
                   int flags, bool* open = nullptr);
  void WindowEnd();
  static void Label(const char* text);  // runtime text: never read as a format

  static GraphicsId LoadShader(ShaderType type, const char* path);  // 0 on failure

  int m_frameWidth = 0;   // the size last given to Draw, in window points
  int m_frameHeight = 0;
  ImGuiContext* m_context = nullptr;
  ImFont* m_fonts[GUIFONT_COUNT] = {};
  GraphicsId m_vs = 0, m_ps = 0, m_program = 0;
  GraphicsId m_vbuf = 0, m_ibuf = 0, m_vlay = 0, m_fontTexture = 0;
  int m_cSamp = -1, m_cProj = -1;
  bool m_headless = false;

 private:
  void FeedButton(int button, bool down);
  void FeedKey(uint32_t scancode, bool down);
  void WindowRectsRecord();

  bool m_frameOpen = false;
  double m_lastFrameTime = 0.0;  // seconds of the steady clock at the last InputEnd
  // Presses seen since InputBegin; a release of one of them is held to the next frame, else
  // the library would never see the press.
  bool m_buttonPressed[5] = {};
  bool m_buttonReleaseHeld[5] = {};
  bool m_keyPressed[512] = {};
  bool m_keyReleaseHeld[512] = {};
  float m_windowRects[c_guiMaxWindowRects][4] = {};  // x0, y0, x1, y1 of the last frame
  int m_windowRectCount = 0;
};
