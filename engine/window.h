// The program's one window and its OpenGL core-profile context, over SDL's video subsystem.
// Main thread only: SDL's video calls must come from the thread that started video.
#pragma once
#include <cstdint>

// Index of SDL's video driver of that name (for example "x11"), -1 when SDL has none such.
int WindowVideoDriverFind(const char* name);
// Loads the GL driver on a thread of its own, through a connection of its own to the X server
// named by DISPLAY, while the caller goes on starting SDL and its video: loading Mesa's
// software renderer (LLVM's relocations and set-up) is most of what opening the window costs.
// The first WindowCreate (or WindowExit) waits for the thread and closes the connection, once
// the window's context holds the driver. Without a server or GLX the thread does nothing.
// Start it after SDL_Init: SDL's own library loading would wait for the thread's.
void WindowDriverLoadStart();
bool WindowDriverLoading();  // started and not yet ended
// Waits for the thread and closes its connection now; before a fork, say, since the thread may
// hold the allocator's or the dynamic loader's lock. Nothing when none was started.
void WindowDriverLoadEnd();
// Starts SDL video on driver videoDriver (clamped into SDL's list) for a window on display
// (at least 0) with an OpenGL glMajor.glMinor core context. False when video does not start.
bool WindowInit(int videoDriver, int display, int glMajor, int glMinor, const char* title);
// Creates the window and its context, or, when both exist, resizes (and re-centres) the
// window and switches exclusive full screen to match. A failed creation leaves neither.
bool WindowCreate(int width, int height, int fullscreen);
// Whether the window's framebuffer can encode sRGB (some servers only offer linear ones).
bool WindowFramebufferSRGB();
void WindowSetSwapInterval(int interval);  // a refusal is logged, nothing more
// Whether the swap waits for the display: the last interval asked for was 1 or more and was
// accepted. Without it (a refusal, as under Xvfb, or vsync off) nothing but the frame loop
// keeps the frames to the display's rate.
bool WindowSwapSynced();
// The refresh rate of the display the window is on, in frames per second; 60 when there is
// no window or the display mode does not say.
int WindowRefreshRate();
void WindowGetDesktopSize(int& width, int& height);  // 0 and 0 when the query fails
// Windowed becomes desktop full screen, desktop full screen becomes windowed, exclusive full
// screen becomes desktop full screen. Where no window manager runs to grant desktop full
// screen, the window itself covers its display instead and leaves SDL's flags windowed.
void WindowToggleFullscreen();
// pixels: width x height words 0xAARRGGBB, row by row from the top. Nothing without a window.
void WindowSetIcon(int width, int height, const uint32_t* pixels);
void WindowGetSize(int& width, int& height);  // screen points
float WindowGetPixelScale();  // drawable pixels per point (2 on doubled density); 0 without window
// Shows the picture drawn since the last swap (resolved from the multisampled target).
void WindowSwap();
// Shows the picture when only the rectangle x, y, w, h (drawable pixels from the bottom left)
// changed since the last swap, and the window still shows that last picture (no exposure
// since): the rectangle alone is resolved and copied to the window. Where the window system
// cannot copy a part of the back buffer (GLX_MESA_copy_sub_buffer), or where swaps wait for
// the display (they pace the frame loop), it is WindowSwap.
void WindowSwapRect(int x, int y, int w, int h);
// Frames presented by WindowSwap since start-up: a drawer that remembers the count after its
// own swap knows, when it differs later, that another picture has been shown since.
uint64_t WindowSwapCount();

// The drawing target (engine/windowtarget.cpp). Between swaps the game draws into a target
// of the window's drawable size with four samples a pixel and depth, bound as GL_FRAMEBUFFER;
// the window's own buffers hold one sample and no depth. Without a target (it could not be
// made) everything draws into the window's buffers, and these calls do nothing.
// Makes or resizes the target to the drawable size; false without one. Needs GL loaded
// (GraphicsInit calls it first).
bool WindowTargetFit();
// Resolves a rectangle of the colour drawn so far and binds the resolved picture for reading:
// glReadPixels of that rectangle then reads it. Drawing goes on into the target, and the next
// swap rebinds it for reading too.
void WindowReadResolve(int x, int y, int w, int h);
// Reads the pixel x, y of the colour (RGBA bytes) or the depth (a float) of the picture into
// the pixel pack buffer `buffer` once the frame is drawn: at the next swap, or at
// WindowPixelReadFinish of that buffer, whichever comes first. Read in the middle of a frame,
// a pixel of multisampled depth held llvmpipe's main thread for about 20 ms a frame; at the
// swap the frame is complete anyway. Without a target it is read at once, from the window's
// own buffers. A read into a buffer replaces the one waiting for it; two may wait.
void WindowPixelRead(int x, int y, bool depth, unsigned buffer);
// Does the read waiting for that buffer now, if one waits: before the buffer is mapped.
void WindowPixelReadFinish(unsigned buffer);
// The rectangle x, y, w, h (null: all) of the picture resolved into the window's back buffer,
// and the pixel reads waiting done.
void WindowTargetResolve(const int* rect);
void WindowTargetBind();                    // the target as GL_FRAMEBUFFER again after a swap
void WindowTargetExit();                    // frees it, with the context still current
struct SDL_Window* WindowGetHandle();  // the window, for SDL calls that take one; null before
void WindowExit();
