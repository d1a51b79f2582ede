/*
 * Checks the generated window icon twice: first as pixels in memory, then as the property the X
 * server holds after WindowSetIcon. The second test needs an X display, and reads the property
 * back over SDL's own connection.
 */
#include "engine/windowicon.h"

#include "engine/window.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

uint32_t Alpha(uint32_t argb) { return argb >> 24; }

TEST(WindowIcon, IsAnOpaquePictureOnATransparentSquare) {
  // The two buffers start out different, this one filled with a pattern and the later one with
  // zeros, so a pixel the builder left unwritten would make the final comparison fail.
  std::vector<uint32_t> icon(c_windowIconSize * c_windowIconSize, 0xDEADBEEF);
  WindowIconBuild(icon.data());
  const int last = c_windowIconSize - 1;
  for (int corner : {0, last, last * c_windowIconSize, last * c_windowIconSize + last})
    EXPECT_EQ(icon[corner], 0u) << corner;
  EXPECT_EQ(Alpha(icon[70 * c_windowIconSize + 58]), 255u);  // the planet's middle
  EXPECT_EQ(Alpha(icon[22 * c_windowIconSize + 106]), 255u);  // the moon's middle
  std::vector<uint32_t> again(icon.size());
  WindowIconBuild(again.data());
  EXPECT_EQ(icon, again);
}

// The X server must hold the icon with its channels where the 0xAARRGGBB words put them.
TEST(WindowIcon, WindowCarriesItOnTheXServer) {
  ASSERT_EQ(SDL_Init(0), 0);
  ASSERT_TRUE(WindowInit(WindowVideoDriverFind("x11"), 0, 3, 3, "icon"));
  ASSERT_TRUE(WindowCreate(320, 200, 0));
  std::vector<uint32_t> icon(c_windowIconSize * c_windowIconSize);
  WindowIconBuild(icon.data());
  // Its four bytes all differ: alpha 80, red FF, green 20, blue 10.
  icon[0] = 0x80FF2010;  // one pixel that shows a swapped channel
  WindowSetIcon(c_windowIconSize, c_windowIconSize, icon.data());

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(SDL_GL_GetCurrentWindow(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  Display* display = info.info.x11.display;
  // Waits until the server has handled the requests sent so far, the icon's among them.
  XSync(display, False);
  Atom atom = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, info.info.x11.window, atom, 0, 1 << 20, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  // Xlib hands 32-bit items back as longs, sign-extended: compare the low 32 bits.
  const long* items = reinterpret_cast<const long*>(data);
  auto word = [&](size_t i) { return uint32_t(items[i]); };
  // Width and height come first, then the pixels row by row, so pixel i is item 2 + i.
  ASSERT_EQ(count, 2ul + c_windowIconSize * c_windowIconSize);
  EXPECT_EQ(word(0), uint32_t(c_windowIconSize));
  EXPECT_EQ(word(1), uint32_t(c_windowIconSize));
  EXPECT_EQ(word(2), 0x80FF2010u);
  EXPECT_EQ(word(2 + 70 * c_windowIconSize + 58), icon[70 * c_windowIconSize + 58]);
  XFree(data);
  WindowExit();
  SDL_Quit();
}

}  // namespace
