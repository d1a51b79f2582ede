/*
 * Runs a Dear ImGui context for the game and draws it through the OpenGL layer. A frame goes in a
 * fixed order: InputBegin, the input events, InputEnd, which opens the library's frame, then the
 * windows, then Draw, which closes the frame and sends its vertices to the GPU. Rendering also
 * records the rectangles of the windows on screen, and the next events are tested against these to
 * decide whether the GUI or the game gets them. A headless GUI goes through the same steps but
 * creates no GL objects and draws nothing.
 */
#include "engine/gui.h"

#include "engine/files.h"
#include "engine/fixedstring.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/matrix44.h"
#include "engine/shadersource.h"
#include "engine/window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static_assert(sizeof(ImDrawVert) == c_guiVertexBytes, "the vertex layout mirrors ImDrawVert");
static_assert(sizeof(ImDrawIdx) == 2, "the index buffer holds 16-bit indices");

static const char* const c_guiFontFiles[GUIFONT_COUNT] = {
    "data/fonts/sourcecodepro_regular.ttf", "data/fonts/sans_regular.ttf",
    "data/fonts/sans_bold.ttf"};
// Rows go by the constructor's sizeIndex, columns by font in the order of c_guiFontFiles: size
// index 1 gives the first font 18 pixels and the two sans fonts 36.
static const float c_guiFontSizes[3][GUIFONT_COUNT] = {{12, 24, 24}, {18, 36, 36}, {24, 48, 48}};

// The keys whose events the GUI takes while the mouse is over a window: the edit shortcuts
// with Ctrl, and the keys that move in or edit a text field. Other keys reach the GUI too
// but stay with the game.
static const uint32_t c_guiTakenKeys[] = {
    KEY_B,      KEY_C,         KEY_E,   KEY_R,    KEY_V,      KEY_X,   KEY_Z,     KEY_RETURN,
    KEY_BACKSPACE, KEY_TAB,    KEY_HOME, KEY_DELETE, KEY_END, KEY_RIGHT, KEY_LEFT, KEY_LSHIFT,
    KEY_RSHIFT};

// A steady clock never runs backwards, so a change of the system time cannot upset the frame
// times.
static double SecondsNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ImGui's mouse buttons by the input module's button number 1 (left), 2 (middle), 3 (right).
static int GuiButtonIndex(uint32_t code) {
  switch (code) {
    case c_inputMouseButtonBase: return 0;
    case c_inputMouseButtonBase + 1: return 2;
    case c_inputMouseButtonBase + 2: return 1;
    // Not a mouse button: HandleInputEvent then treats the code as text or as a key.
    default: return -1;
  }
}

static bool GuiKeyTaken(uint32_t code) {
  for (uint32_t k : c_guiTakenKeys)
    if (k == code) return true;
  return false;
}

GraphicsId Gui::LoadShader(ShaderType type, const char* path) {
  return ShaderLoad(type, path, nullptr);
}

// The library looks up its named keys in io.KeysDown through this map. FeedKey fills that array by
// the event's own code, so key codes must equal SDL scancodes for these keys to work.
static void GuiKeyMapSet(ImGuiIO& io) {
  const struct {
    ImGuiKey key;
    int scancode;
  } map[] = {
      {ImGuiKey_Tab, SDL_SCANCODE_TAB},         {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
      {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
      {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},  {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
      {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
      {ImGuiKey_End, SDL_SCANCODE_END},         {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
      {ImGuiKey_Delete, SDL_SCANCODE_DELETE},   {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
      {ImGuiKey_Space, SDL_SCANCODE_SPACE},     {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
      {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},   {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
      {ImGuiKey_A, SDL_SCANCODE_A},             {ImGuiKey_C, SDL_SCANCODE_C},
      {ImGuiKey_V, SDL_SCANCODE_V},             {ImGuiKey_X, SDL_SCANCODE_X},
      {ImGuiKey_Y, SDL_SCANCODE_Y},             {ImGuiKey_Z, SDL_SCANCODE_Z},
  };
  for (const auto& m : map) io.KeyMap[m.key] = m.scancode;
}

// Adds the three fonts; the library's own font stands in for a file that is missing, so every
// font index stays valid. That is logged unless nothing will be drawn (a headless GUI).
static void GuiFontsAdd(ImGuiIO& io, int sizeIndex, bool quiet, ImFont* fonts[GUIFONT_COUNT]) {
  for (int i = 0; i < GUIFONT_COUNT; i++) {
    FixedString path;
    path.Format("%s/%s", FileGetProgramFolder(), c_guiFontFiles[i]);
    fonts[i] = nullptr;
    // Tested first because the library's loader asserts on a file it cannot open.
    if (FileExists(c_guiFontFiles[i], false)) {
      fonts[i] = io.Fonts->AddFontFromFileTTF(path.text, c_guiFontSizes[sizeIndex][i]);
    }
    if (!fonts[i]) {
      if (!quiet) LOGE("Cannot open font file '%s'; using the built-in font.", c_guiFontFiles[i]);
      fonts[i] = io.Fonts->AddFontDefault();
    }
  }
}

// Builds the context, the fonts and, unless headless, the GL objects. The context that was current
// before is put back at the end, so creating a second GUI does not disturb the first; with none
// before, the new one stays current.
Gui::Gui(int sizeIndex, bool headless) : m_headless(headless) {
  if (!ASSERT(sizeIndex >= 0 && sizeIndex <= 2)) sizeIndex = 0;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  m_context = ImGui::CreateContext();
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes no files of the library's
  io.LogFilename = nullptr;
  io.BackendRendererName = "quellmoor";
  // Promises that drawing honours VtxOffset, so the library may put more than 65,536 vertices in
  // one list despite 16-bit indices. Render keeps the promise by adding the offset to the base
  // vertex.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  GuiKeyMapSet(io);
  ImGuiStyle& style = ImGui::GetStyle();
  style.AntiAliasedLines = true;
  style.AntiAliasedFill = true;

  GuiFontsAdd(io, sizeIndex, headless, m_fonts);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // This call also builds the atlas, without which no frame can begin, so a headless GUI needs it
  // too and drops only the pixels.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  m_lastFrameTime = SecondsNow();
  if (headless) {
    io.Fonts->ClearTexData();
    ImGui::SetCurrentContext(previous ? previous : m_context);
    return;
  }
  // The GL layer takes four-byte pixels as blue, green, red, alpha: hand them over so.
  for (int i = 0; i < width * height; i++) {
    // Red and blue change places: 10, 20, 30, 255 becomes 30, 20, 10, 255. TextureCreate swaps
    // them back in this same memory before the upload.
    unsigned char r = pixels[4 * i];
    pixels[4 * i] = pixels[4 * i + 2];
    pixels[4 * i + 2] = r;
  }
  m_fontTexture = TextureCreate(width, height, size_t(width) * size_t(height) * 4, TEXFMT_BGRA8,
                                false, TEXFILTER_NEAREST, pixels);
  // The library copies this id into its draw commands, and Render turns it back into a GraphicsId
  // to bind.
  io.Fonts->SetTexID((ImTextureID)(uintptr_t)m_fontTexture);
  // The pixels belong to the atlas, so they may go only after the upload.
  io.Fonts->ClearTexData();

  m_vs = LoadShader(SHADER_VERTEX, "data/shaders/gui_vs.glsl");
  m_ps = LoadShader(SHADER_FRAGMENT, "data/shaders/gui_ps.glsl");
  if (m_vs && m_ps) {
    const GraphicsId shaders[2] = {m_vs, m_ps};
    m_program = ProgramLink(2, shaders);
  }
  m_vbuf = VBufferCreate(c_guiVertexBufferBytes, nullptr, true);
  // Position, texture coordinate and colour in ImDrawVert's order: 8 + 8 + 4 = 20 bytes a vertex.
  const VLayoutAttrib attribs[3] = {VLAYOUT_FLOAT2, VLAYOUT_FLOAT2, VLAYOUT_UBYTE4};
  m_vlay = VLayoutCreate(m_vbuf, c_guiVertexBytes, 3, attribs, 0, 0, 0);
  // The element binding belongs to the layout: make it while the layout is bound.
  VLayoutBind(m_vlay);
  m_ibuf = IBufferCreate(c_guiIndexBufferBytes, nullptr, true);
  if (m_program) {
    m_cSamp = ProgramUniformLocation(m_program, "cSamp");
    m_cProj = ProgramUniformLocation(m_program, "cProj");
  }
  // Taken again so that the time spent loading does not count as part of the first frame.
  m_lastFrameTime = SecondsNow();
  ImGui::SetCurrentContext(previous ? previous : m_context);
}

// The context destroyed here was the current one, so none is current afterwards; another GUI has
// to select its own before library calls go on. The GL deletions need the window's GL context
// still alive.
Gui::~Gui() {
  ImGui::SetCurrentContext(m_context);
  ImGui::DestroyContext(m_context);
  if (m_vlay) VLayoutDelete(m_vlay);
  if (m_vbuf) VBufferDelete(m_vbuf);
  if (m_ibuf) IBufferDelete(m_ibuf);
  if (m_fontTexture) TextureDelete(m_fontTexture);
  if (m_program) ProgramDelete(m_program);
  if (m_vs) ShaderDelete(m_vs);
  if (m_ps) ShaderDelete(m_ps);
}

// Call it before the frame's events. Releases held back during the last frame take effect now,
// after the library has seen the press for one whole frame.
void Gui::InputBegin() {
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  for (int b = 0; b < 5; b++) {
    if (m_buttonReleaseHeld[b]) io.MouseDown[b] = false;
    m_buttonReleaseHeld[b] = m_buttonPressed[b] = false;
  }
  for (int k = 0; k < 512; k++) {
    if (m_keyReleaseHeld[k]) io.KeysDown[k] = false;
    m_keyReleaseHeld[k] = m_keyPressed[k] = false;
  }
}

void Gui::InputEnd() {
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  // The library does not accept a new frame while one is open. The undrawn frame's windows are
  // dropped.
  if (m_frameOpen) ImGui::EndFrame();  // no Draw since the last frame began
  const double now = SecondsNow();
  double dt = now - m_lastFrameTime;
  m_lastFrameTime = now;
  // The library wants a time step above zero. Two calls within the same clock tick count as 0.0001
  // s, and a pause of 5 s counts as 1 s. The negated test would catch a NaN too.
  if (!(dt >= 1e-4)) dt = 1e-4;
  if (dt > 1.0) dt = 1.0;
  io.DeltaTime = float(dt);
  // The size comes from the last Draw; until there has been one with a usable size, the window is
  // asked.
  int w = m_frameWidth, h = m_frameHeight;
  if (w <= 0 || h <= 0) WindowGetSize(w, h);
  io.DisplaySize = ImVec2(float(w > 0 ? w : 0), float(h > 0 ? h : 0));
  const float scale = WindowGetPixelScale();
  io.DisplayFramebufferScale = ImVec2(scale > 0 ? scale : 1.0f, scale > 0 ? scale : 1.0f);
  ImGui::NewFrame();
  m_frameOpen = true;
}

void Gui::HandleMouseMotion(const InputState& state) {
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(float(int(state.m_mouseX)), float(int(state.m_mouseY)));
  // Added rather than assigned, so wheel movement from more than one call before a frame sums up;
  // the library clears it when the frame ends.
  io.MouseWheel += state.m_wheelY;
  io.MouseWheelH += state.m_wheelX;
}

// Expects the GUI's context to be current already, as does FeedKey.
void Gui::FeedButton(int b, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  if (down) {
    io.MouseDown[b] = true;
    m_buttonPressed[b] = true;
    // Press, release and press again within one frame ends as held down, so the release waiting
    // from the first press is cancelled.
    m_buttonReleaseHeld[b] = false;
  } else if (m_buttonPressed[b]) {
    // Pressed and released between the same InputBegin and InputEnd: the button stays down for
    // this frame and InputBegin lets go next time. Cleared at once, a click shorter than a frame
    // would never be seen.
    m_buttonReleaseHeld[b] = true;
  } else {
    io.MouseDown[b] = false;
  }
}

void Gui::FeedKey(uint32_t k, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  // The key arrays have 512 entries; higher codes are ignored.
  if (k >= 512) return;
  if (down) {
    io.KeysDown[k] = true;
    m_keyPressed[k] = true;
    m_keyReleaseHeld[k] = false;
  } else if (m_keyPressed[k]) {
    m_keyReleaseHeld[k] = true;
  } else {
    io.KeysDown[k] = false;
  }
}

// Returns true when the GUI takes the event and the game should not act on it. Code 0 means typed
// text; otherwise the code is a key or a mouse button.
bool Gui::HandleInputEvent(uint32_t code, uint32_t modifiers, const char* text, bool down,
                           float mouseX, float mouseY) {
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = (modifiers & KMOD_CTRL) != 0;
  io.KeyShift = (modifiers & KMOD_SHIFT) != 0;
  io.KeyAlt = (modifiers & KMOD_ALT) != 0;
  io.KeySuper = (modifiers & KMOD_GUI) != 0;
  const bool hovered = IsHoveredAt(mouseX, mouseY);
  const int button = GuiButtonIndex(code);
  if (button >= 0) {
    // A release always reaches the GUI, or a slider dragged off its window would stay held.
    if (hovered || !down) {
      // The click must land where it happened, which may differ from the last position given by
      // HandleMouseMotion.
      io.MousePos = ImVec2(float(int(mouseX)), float(int(mouseY)));
      FeedButton(button, down);
    }
    // A release outside the windows has been fed to the GUI but still returns false, so the game
    // sees it as well.
    return hovered;
  }
  if (code == 0) {
    if (!hovered || !text) return false;
    io.AddInputCharactersUTF8(text);
    return true;
  }
  // As with buttons, a release passes even off the windows, or a key pressed over one would stick
  // when the mouse left it.
  if (code < c_inputMouseButtonBase && (hovered || !down)) FeedKey(code, down);
  // Over a window, Backspace is taken, while the up arrow is fed to the GUI and yet returns false.
  return hovered && GuiKeyTaken(code);
}

// Tests the rectangles of the last rendered frame. Right and bottom edges are outside: a window
// from x 100 to 300 covers 299 but not 300, so windows side by side never share a point.
bool Gui::IsHoveredAt(float x, float y) const {
  for (int i = 0; i < m_windowRectCount; i++) {
    const float* r = m_windowRects[i];
    if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) return true;
  }
  return false;
}

// Reads the position from its own context directly, leaving the current context alone.
bool Gui::IsHovered() const {
  ImGuiContext* g = m_context;
  return IsHoveredAt(g->IO.MousePos.x, g->IO.MousePos.y);
}

// Lets go of everything at once, including releases still held back, so nothing stays down if its
// release event never arrives.
void Gui::ReleaseInput() {
  ImGui::SetCurrentContext(m_context);
  ImGuiIO& io = ImGui::GetIO();
  for (bool& d : io.MouseDown) d = false;
  for (bool& k : io.KeysDown) k = false;
  io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
  memset(m_buttonPressed, 0, sizeof m_buttonPressed);
  memset(m_buttonReleaseHeld, 0, sizeof m_buttonReleaseHeld);
  memset(m_keyPressed, 0, sizeof m_keyPressed);
  memset(m_keyReleaseHeld, 0, sizeof m_keyReleaseHeld);
}

void Gui::SelectFont(int n) {
  if (!ASSERT(n >= 0 && n < GUIFONT_COUNT) || !m_frameOpen) return;
  ImGui::SetCurrentContext(m_context);
  // Sets the font without pushing it on the font stack, so there is nothing to pop. A new frame
  // goes back to the default font, so the choice must be made again each frame.
  ImGui::SetCurrentFont(m_fonts[n]);
}

// Position and size apply only when the window appears, so a window the user has moved stays put.
// WindowEnd must follow even when this returns false.
bool Gui::WindowBegin(const char* title, const char* id, float x, float y, float w, float h,
                      int flags, bool* open) {
  char name[160];
  // The library identifies a window by the part from ### on, so "Score 10###hud" and "Score
  // 11###hud" are one window whose title changes. Windows without an id all share "window". Title
  // and id together have room for 156 characters.
  snprintf(name, sizeof name, "%s###%s", title ? title : "", id && *id ? id : "window");
  ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_Appearing);
  return ImGui::Begin(name, open, flags);
}

void Gui::WindowEnd() { ImGui::End(); }

// Unformatted, so a percent sign in the text is printed as it is.
void Gui::Label(const char* text) { ImGui::TextUnformatted(text ? text : ""); }

void Gui::WindowRectsRecord() {
  m_windowRectCount = 0;
  for (ImGuiWindow* w : m_context->Windows) {
    // Windows beyond the array's limit go unrecorded, and the mouse over them counts as outside
    // the GUI.
    if (!w->Active || w->Hidden || m_windowRectCount == c_guiMaxWindowRects) continue;
    float* r = m_windowRects[m_windowRectCount++];
    r[0] = w->Pos.x;
    r[1] = w->Pos.y;
    r[2] = w->Pos.x + w->Size.x;
    r[3] = w->Pos.y + w->Size.y;
  }
}

void Gui::Draw(int width, int height) {
  ImGui::SetCurrentContext(m_context);
  // Stored before the early returns, since the next InputEnd lays out its frame with this size.
  m_frameWidth = width;
  m_frameHeight = height;
  if (width <= 0 || height <= 0 || !m_frameOpen) return;
  if (m_headless) {
    // Nothing is drawn, but the frame is closed and the window rectangles are recorded, which
    // hit-testing needs.
    Render();
    return;
  }
  if (!m_program) return;
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  ProgramUse(m_program);
  // The layout goes before the index buffer, because the element binding is stored in whichever
  // layout is bound.
  VLayoutBind(m_vlay);
  VBufferBind(m_vbuf);
  IBufferBind(m_ibuf);
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(m_cSamp, 0);
  // Puts the origin at the top left with y growing downwards, as in the library's coordinates: at
  // 800 by 600, the point (800, 600) is the bottom right corner.
  const Matrix44 proj = Matrix44::MakeOrtho(0.0f, float(width), float(height), 0.0f, -1.0f, 1.0f);
  glUniformMatrix4fv(m_cProj, 1, GL_FALSE, proj.m);
  Render();
  // Culling and the depth test stay off, so whatever draws next must enable them if it needs them.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}

// Turns a clip rectangle (left, top, right, bottom, measured from the top) into GL's x, y, width
// and height in pixels from the bottom left. With height 600 and scale 2, the clip 10, 20, 110, 70
// gives x 20, y (600 - 70) * 2 = 1060, width 200, height 100.
void GuiScissorBox(const float clip[4], int frameHeight, float scale, int out[4]) {
  out[0] = int(clip[0] * scale);
  out[1] = int((float(frameHeight) - clip[3]) * scale);
  out[2] = int((clip[2] - clip[0]) * scale);
  out[3] = int((clip[3] - clip[1]) * scale);
}

// Has the signature of the library's log callback; messages over 255 characters are cut.
static void GuiRecoverLog(void*, const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  LOGW("GUI: %s", text);
}

// Closes the frame, then copies its lists into the two GL buffers and draws them. It relies on the
// program, layout and blend state that Draw has set.
void Gui::Render() {
  ImGui::SetCurrentContext(m_context);
  if (!m_frameOpen) return;
  // Windows or fonts left open by the builder are closed here rather than by an abort.
  if (m_context->CurrentWindowStack.Size > 1 || m_context->FontStack.Size > 0)
    ImGui::ErrorCheckEndFrameRecover(GuiRecoverLog);
  WindowRectsRecord();
  ImGui::Render();
  // Cleared here so that the next InputEnd does not end the same frame twice.
  m_frameOpen = false;
  ImDrawData* data = ImGui::GetDrawData();
  if (m_headless || !data || !data->Valid || m_frameWidth <= 0 || m_frameHeight <= 0) return;
  IBufferBind(m_ibuf);  // the element binding of the GUI's layout, bound by Draw

  // Every command list that still fits, in order; one that does not is left out with all
  // after it. Only the bytes in use are mapped, and discarded first, so the map never waits
  // for the previous frame's draws.
  int listsFitting = 0;
  size_t vbytes = 0, ibytes = 0;
  for (; listsFitting < data->CmdListsCount; listsFitting++) {
    const ImDrawList* list = data->CmdLists[listsFitting];
    const size_t vsize = size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
    const size_t isize = size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
    if (vbytes + vsize > c_guiVertexBufferBytes || ibytes + isize > c_guiIndexBufferBytes) break;
    vbytes += vsize;
    ibytes += isize;
  }
  // OpenGL rejects a mapping of zero length.
  if (vbytes == 0 || ibytes == 0) return;
  unsigned char* vmap = (unsigned char*)VBufferMap(m_vbuf, 0, vbytes);
  // Tried only when the first map succeeded. Whatever was mapped is unmapped below even if the
  // other failed, since OpenGL cannot draw from a buffer that is still mapped.
  unsigned char* imap = vmap ? (unsigned char*)IBufferMapRange(m_ibuf, 0, ibytes) : nullptr;
  if (vmap && imap) {
    size_t v = 0, i = 0;
    for (int l = 0; l < listsFitting; l++) {
      const ImDrawList* list = data->CmdLists[l];
      memcpy(vmap + v, list->VtxBuffer.Data, size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert));
      memcpy(imap + i, list->IdxBuffer.Data, size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
      v += size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert);
      i += size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
    }
  }
  if (imap) IBufferUnmap(m_ibuf);
  if (vmap) VBufferUnmap(m_vbuf);
  if (!vmap || !imap) return;

  const float s = WindowGetPixelScale() > 0 ? WindowGetPixelScale() : 1.0f;
  // Counted in elements, not bytes. If the first list has 400 vertices and 600 indices, the second
  // draws with base vertex 400 from index byte 600 * 2 = 1200, and its own indices still start at
  // 0.
  size_t vertexBase = 0, indexBase = 0;
  for (int l = 0; l < listsFitting; l++) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        // The reset value is a marker and not a function, so it must not be called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        // A callback may have bound objects behind the cache's back. Forgetting the cache makes
        // the four binds below reach OpenGL instead of being skipped as already done.
        GraphicsResetState();
        ProgramUse(m_program);
        VLayoutBind(m_vlay);
        VBufferBind(m_vbuf);
        IBufferBind(m_ibuf);
        continue;
      }
      if (cmd.ElemCount == 0) continue;
      const float clip[4] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
      int box[4];
      GuiScissorBox(clip, m_frameHeight, s, box);
      // An empty box would show nothing, and glScissor reports an error for a negative size.
      if (box[2] <= 0 || box[3] <= 0) continue;
      glScissor(box[0], box[1], box[2], box[3]);
      TextureBind(GraphicsId((uintptr_t)cmd.TextureId), false);
      glDrawElementsBaseVertex(
          GL_TRIANGLES, GLsizei(cmd.ElemCount), GL_UNSIGNED_SHORT,
          (const void*)((indexBase + cmd.IdxOffset) * sizeof(ImDrawIdx)),
          GLint(vertexBase + cmd.VtxOffset));
    }
    // Advanced by the whole list, whichever of its commands were skipped, to match how the lists
    // were copied.
    vertexBase += size_t(list->VtxBuffer.Size);
    indexBase += size_t(list->IdxBuffer.Size);
  }
}
