// The main menu and the customise-planet page on a headless Vis: the rows under the mouse,
// what each item does, the options' stepping and the texts drawn (recorded through the text
// seam).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/window.h"
#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/vis/screenshot.h"
#include "vis/vis.h"

namespace {

struct MenuText {
  std::string text;
  float colour[4];
  float pos[2], size[2];
};

struct MenuRecorder {
  std::vector<MenuText> drawn;
  static float Text(void* owner, const Matrix44&, const float c[4], const char* text,
                    const float pos[2], const float size[2], const char*, const char*, bool,
                    bool) {
    MenuText t = {text, {c[0], c[1], c[2], c[3]}, {pos[0], pos[1]}, {size[0], size[1]}};
    static_cast<MenuRecorder*>(owner)->drawn.push_back(t);
    return 1.0f;
  }
  const MenuText* Find(const std::string& text) const {
    for (const MenuText& t : drawn)
      if (t.text == text) return &t;
    return nullptr;
  }
};

constexpr uint32_t c_return = 40, c_escape = 41, c_click = 285;

struct Menu : testing::Test {
  TempDir folder{"qm-menu"};
  std::unique_ptr<Vis> vis;
  MenuRecorder rec;

  void SetUp() override {
    ASSERT_TRUE(folder);
    FileSetFolders(folder.c_str(), folder.c_str());
    vis = std::make_unique<Vis>(1920, 1080, VIS_START_HEADLESS);
    vis->m_textLinks = {&rec, MenuRecorder::Text, nullptr, nullptr};
    vis->m_winWidth = 1000;
    vis->m_winHeight = 1000;
    vis->m_menuMode = VIS_MENU_MAIN;
    vis->m_menu.shell = {};  // as the shell hands it: no game, no start
  }
  // Hovers the main-menu row at that y (points from the top) with one drawn frame.
  void HoverAt(int32_t y) {
    vis->m_menu.mouseY = y;
    rec.drawn.clear();
    vis->MenuDraw(0.016f, nullptr);
  }
  const char* Press(uint32_t code, uint32_t modifiers = 0) {
    const char* choice = nullptr;
    return vis->MenuHandleEvent(code, modifiers, true, choice) ? choice : nullptr;
  }
};

// What a choice does to the shell's state is the shell's (GameMenuChosen).
TEST_F(Menu, RowsFollowTheMouseAndEachItemActsAsItSays) {
  struct Case {
    int32_t y;
    const char* choice;  // what a click returns
    VisMenuPage page;    // the page after the click
  } cases[] = {
      {50, "", VIS_MENU_MAIN},  // the top tenth holds no item
      {150, "TUTORIAL", VIS_MENU_MAIN},
      {350, "CUSTOMIZE PLANET", VIS_MENU_CUSTOMISE},
      {450, "NEW GAME", VIS_MENU_MAIN},
      {750, "CREDITS", VIS_MENU_CREDITS},
      {850, "", VIS_MENU_MAIN},
      {999, "", VIS_MENU_MAIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    SetUp();
    HoverAt(c.y);
    const char* choice = Press(c_click);
    ASSERT_NE(choice, nullptr);  // the click ends the frame on page 1
    EXPECT_STREQ(choice, c.choice);
    EXPECT_EQ(vis->m_menuMode, c.page);
  }
}

TEST_F(Menu, ResumeIsDimmedAndInertWithoutAGameInProgress) {
  HoverAt(250);
  const MenuText* resume = rec.Find("RESUME GAME IN PROGRESS");
  ASSERT_NE(resume, nullptr);
  EXPECT_FLOAT_EQ(resume->colour[0], 0.05f);
  EXPECT_STREQ(Press(c_return), "");

  vis->m_menu.shell.gameInProgress = true;
  HoverAt(250);
  EXPECT_FLOAT_EQ(rec.Find("RESUME GAME IN PROGRESS")->colour[2], 0.3f);  // lit
  EXPECT_STREQ(Press(c_return), "RESUME GAME IN PROGRESS");
  // The next frame, with the start pending, shows the start instead of the items.
  vis->m_menu.shell.startPending = true;
  HoverAt(250);
  EXPECT_NE(rec.Find("Terraforming..."), nullptr);
  EXPECT_EQ(rec.Find("NEW GAME"), nullptr);
}

TEST_F(Menu, CustomiseWarnsFirstThatItErasesTheGame) {
  vis->m_menu.shell.gameInProgress = true;
  HoverAt(350);
  EXPECT_NE(rec.Find("\nWARNING: Erases progress"), nullptr);
  EXPECT_STREQ(Press(c_click), "CUSTOMIZE PLANET");
  Press(c_escape);  // back to the main menu; the shell has left the game behind
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);
  vis->m_menu.shell.gameInProgress = false;
  HoverAt(350);
  EXPECT_EQ(rec.Find("\nWARNING: Erases progress"), nullptr);
  EXPECT_FLOAT_EQ(rec.Find("RESUME GAME IN PROGRESS")->colour[0], 0.05f);
}

TEST_F(Menu, EscapeQuitsFromTheMainPageOnlyAndReleasesAreIgnored) {
  const char* choice = nullptr;
  EXPECT_FALSE(vis->MenuHandleEvent(c_escape, 0, false, choice));
  EXPECT_EQ(vis->m_quit, 0);
  vis->m_menuMode = VIS_MENU_CREDITS;
  Press(c_escape);
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);
  EXPECT_EQ(vis->m_quit, 0);
  Press(c_escape);
  EXPECT_EQ(vis->m_quit, 1);
  EXPECT_EQ(vis->MenuUpdate(0.016f, VisMenuShell{}), nullptr);
}

TEST_F(Menu, AltWithReturnNeverActivatesAndAltEndReportsOnly) {
  LogCapture log;
  HoverAt(450);
  EXPECT_EQ(Press(c_return, 0x0100), nullptr);
  EXPECT_EQ(Press(77, 0x0200), nullptr);
  ASSERT_EQ(log.asserts.size(), 1u);
  EXPECT_NE(log.asserts[0].find("!altDown"), std::string::npos);
}

// A frame whose input chooses an item ends before anything is drawn; a frame without one draws.
TEST_F(Menu, AFrameThatChoosesReturnsWithoutDrawing) {
  ASSERT_TRUE(InputInit());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  HoverAt(450);
  SDL_Event click = {};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  rec.drawn.clear();
  EXPECT_STREQ(vis->MenuUpdate(0.016f, VisMenuShell{}), "NEW GAME");
  EXPECT_TRUE(rec.drawn.empty());

  EXPECT_STREQ(vis->MenuUpdate(0.016f, VisMenuShell{}), "");
  EXPECT_NE(rec.Find("NEW GAME"), nullptr);
  InputExit();
}

// The menu draws while something happens and for a while after, then rests: later frames
// present nothing until an event, a page, the shell's state or the window changes what it
// shows. A highlighted row pulses, so while one is shown the menu never rests: it draws every
// second frame, the pulse moving on by the time since the last one drawn.
TEST_F(Menu, AQuietMenuPresentsNothingUntilSomethingChanges) {
  ASSERT_TRUE(InputInit());
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  VisMenuShell shell;
  auto frame = [&](float dt = 0.016f) {
    rec.drawn.clear();
    EXPECT_STREQ(vis->MenuUpdate(dt, shell), "");
    EXPECT_EQ(vis->MenuPresented(), !rec.drawn.empty());
    return vis->MenuPresented();
  };
  // Frames until the menu is quiet; false when it does not come to rest within many frames.
  auto settle = [&]() {
    for (int i = 0; i < 200; i++) {
      if (!frame(0.05f)) return true;
    }
    return false;
  };
  auto pointTo = [&](int32_t y) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
  };
  ASSERT_TRUE(frame());  // the first frame is always drawn
  ASSERT_TRUE(settle());
  // After an event: at least c_menuLiveFrames frames however long they take, and at least
  // c_menuLiveSeconds however short, then none.
  static_assert(c_menuLiveFrames * 0.5f >= c_menuLiveSeconds);
  const struct {
    float dt;
    int drawn;
  } spans[] = {{0.5f, c_menuLiveFrames}, {c_menuLiveSeconds / 16.0f, 16}};
  for (const auto& span : spans) {
    SCOPED_TRACE(span.dt);
    pointTo(50);  // the top row, which holds no item
    int drawn = 0;
    while (drawn < 100 && frame(span.dt)) drawn++;
    EXPECT_EQ(drawn, span.drawn);
    EXPECT_FALSE(frame(10.0f));
  }

  // What wakes it without an event of its own.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a game in progress", [&] { shell.gameInProgress = true; }},
      {"a start chosen", [&] { shell.startPending = true; }},
      {"the start made", [&] { shell.startPending = false; }},
      {"another page", [&] { vis->m_menuMode = VIS_MENU_CREDITS; }},
      {"the main page again", [&] { vis->m_menuMode = VIS_MENU_MAIN; }},
      {"a taller window", [&] { vis->m_winHeight = 1200; }},
      {"an option stepped", [&] { vis->m_menu.values[4] = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_TRUE(frame());
    EXPECT_TRUE(settle());
  }

  // Which hovered rows are lit, and so keep the menu drawing long after the last event.
  vis->m_winHeight = 1000;
  shell = {};
  struct Hover {
    const char* what;
    VisMenuPage page;
    bool startPending;
    int32_t y;
    const char* lit;  // the text of the row that pulses, null when none is lit
  } hovers[] = {
      {"TUTORIAL", VIS_MENU_MAIN, false, 150, "TUTORIAL"},
      {"RESUME without a game", VIS_MENU_MAIN, false, 250, nullptr},
      {"the empty top row", VIS_MENU_MAIN, false, 50, nullptr},
      {"TUTORIAL while a start is pending", VIS_MENU_MAIN, true, 150, nullptr},
      {"a fixed option", VIS_MENU_CUSTOMISE, false, 250, "Land"},
      {"[OK]", VIS_MENU_CUSTOMISE, false, 950, "[OK]"},
      {"the customise page's empty top row", VIS_MENU_CUSTOMISE, false, 50, nullptr},
      {"the credits", VIS_MENU_CREDITS, false, 150, nullptr},
  };
  for (const Hover& h : hovers) {
    SCOPED_TRACE(h.what);
    vis->m_menuMode = h.page;
    shell.startPending = h.startPending;
    pointTo(h.y);
    if (!h.lit) {
      EXPECT_TRUE(settle());
      continue;
    }
    // Twenty seconds of frames, well past the live span: every second one drawn, the row's
    // height still changing at the end, and the pulse as fast as the clock.
    float lowest = 1.0f, highest = 0.0f;
    int drawn = 0, drawnLate = 0;
    const int page = h.page == VIS_MENU_CUSTOMISE ? 1 : 0;
    for (int i = 0; i < 40; i++) {
      const float phase = vis->m_menu.phase[page];
      const float sinceDrawn = vis->m_menu.unshownSeconds + 0.5f;
      if (!frame(0.5f)) continue;
      drawn++;
      EXPECT_NEAR(vis->m_menu.phase[page], fmodf(phase + sinceDrawn, 2.0f * float(M_PI)), 1e-4f)
          << "frame " << i;
      const MenuText* row = rec.Find(h.lit);
      ASSERT_NE(row, nullptr);
      if (i < 2 * c_menuLiveFrames) continue;
      drawnLate++;
      lowest = std::min(lowest, row->size[1]);
      highest = std::max(highest, row->size[1]);
    }
    EXPECT_EQ(drawnLate, (40 - 2 * c_menuLiveFrames) / 2);
    EXPECT_GE(drawn, drawnLate + c_menuLiveFrames);
    EXPECT_LT(lowest, highest);
  }
  InputExit();
}

TEST_F(Menu, AWindowWithoutHeightHoversNothing) {
  vis->m_winHeight = 0;
  HoverAt(0);  // no division by the height
  EXPECT_EQ(vis->m_menu.hoveredMain, -1);
  EXPECT_STREQ(Press(c_click), "");
  vis->m_menuMode = VIS_MENU_CUSTOMISE;
  HoverAt(0);
  EXPECT_EQ(vis->m_menu.hoveredCustomise, -1);
  EXPECT_EQ(MenuHoveredRow(5, -3, 10), -1);
}

TEST_F(Menu, CustomiseOptionsStepWithinTheirRanges) {
  vis->m_menuMode = VIS_MENU_CUSTOMISE;
  const int32_t rowHeight = 1000 / 9 + 1;
  auto stepRow = [&](int32_t row, int32_t delta) {
    HoverAt(row * rowHeight + 5);
    vis->StepCustomizeOption(delta);
  };
  EXPECT_EQ(vis->GetCustomizeValue("Planet Size"), 4);
  stepRow(1, 1);
  EXPECT_EQ(vis->GetCustomizeValue("Planet Size"), 5);  // jumbo
  stepRow(1, 1);
  EXPECT_EQ(vis->GetCustomizeValue("Planet Size"), 3);  // past jumbo: medium
  stepRow(1, -1);
  EXPECT_EQ(vis->GetCustomizeValue("Planet Size"), 3);  // never below medium
  stepRow(2, 1);
  EXPECT_EQ(vis->GetCustomizeValue("Land"), 2);  // fixed
  vis->m_menu.values[4] = 23;
  stepRow(5, 1);
  EXPECT_EQ(vis->GetCustomizeValue("Random Variant"), 0);
  EXPECT_EQ(vis->GetCustomizeValue("Trees"), 2);
  EXPECT_EQ(vis->GetCustomizeValue("Weather"), -1);
  // A click steps the hovered option; "[OK]" goes back.
  HoverAt(6 * rowHeight + 5);
  EXPECT_EQ(Press(c_click), nullptr);
  EXPECT_EQ(vis->m_menu.values[5], 2);
  HoverAt(8 * rowHeight + 5);
  Press(c_click);
  EXPECT_EQ(vis->m_menuMode, VIS_MENU_MAIN);
}

TEST_F(Menu, CustomisePageDrawsNamesLeftAndValuesRight) {
  vis->m_menuMode = VIS_MENU_CUSTOMISE;
  HoverAt(0);
  const MenuText* size = rec.Find("Planet Size");
  const MenuText* large = rec.Find("large");
  ASSERT_TRUE(size && large);
  EXPECT_FLOAT_EQ(size->pos[0], -0.9f);
  EXPECT_FLOAT_EQ(large->pos[0], 0.9f);
  EXPECT_FLOAT_EQ(size->pos[1], large->pos[1]);
  EXPECT_FLOAT_EQ(rec.Find("Land")->colour[0], 0.05f);  // fixed options are dimmed
  EXPECT_NE(rec.Find("[OK]"), nullptr);
}

TEST_F(Menu, SeaHueNeverEqualsLandHue) {
  for (unsigned seed = 0; seed < 1000; seed++) {
    vis->RandomizeCustomizeOptionsSeeded(seed);
    const int32_t land = vis->GetCustomizeValue("Land Hue");
    const int32_t sea = vis->GetCustomizeValue("Sea Hue");
    ASSERT_NE(land, sea) << seed;
    ASSERT_TRUE(land >= 0 && land < 6 && sea >= 0 && sea < 6);
    const int32_t variant = vis->GetCustomizeValue("Random Variant");
    ASSERT_TRUE(variant >= 0 && variant < 24);
  }
}

}  // namespace

namespace {

// A window for the menu's pictures, opened on a user folder of its own. A test's Vis lives
// in its body, and so is gone before the window.
struct MenuScreenshot : testing::Test {
  static constexpr int w = 1280, h = 720;
  ScreenshotWindow shot{w, h};
  TempDir user{"qm-menu-shot"};
  void SetUp() override {
    ASSERT_TRUE(user);
    ASSERT_TRUE(shot.Open(user.c_str()));
  }
};

// The main menu and the customise-planet page drawn by the real program's text, kept in
// test-output/ of the build tree for a person to look at.
TEST_F(MenuScreenshot, MainAndCustomisePages) {
  {
    Vis vis(1920, 1080);
    vis.UpdateWindowSize();
    vis.m_menu.shell.gameInProgress = true;
    vis.m_menu.values[4] = 7;  // a fixed variant and hues: the picture is the same every run
    vis.m_menu.values[5] = 1;
    vis.m_menu.values[6] = 4;
    auto shoot = [&](VisMenuPage page, int32_t mouseY, const char* file) {
      vis.m_menuMode = page;
      vis.m_menu.mouseY = mouseY;
      vis.MenuDraw(0.0f, nullptr);
      EXPECT_TRUE(shot.Save(file));
    };
    // The lit row is pale yellow (blue well below red and green), the others white.
    auto yellow = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < p[0] - 50; };
    auto white = [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };

    shoot(VIS_MENU_MAIN, 3 * h / 10 + 5, "menu-main.png");  // over CUSTOMIZE PLANET
    EXPECT_GT(shot.Count(0, 3 * h / 10, w, 4 * h / 10, yellow), 500);
    EXPECT_GT(shot.Count(0, 4 * h / 10, w, 5 * h / 10, white), 500);  // NEW GAME

    const int row = h / 9;
    shoot(VIS_MENU_CUSTOMISE, row + 5, "menu-customise.png");  // over Planet Size
    const int side = h, left = (w - side) / 2;
    EXPECT_GT(shot.Count(left, row, w / 2, 2 * row, yellow), 300);         // its name, lit
    EXPECT_GT(shot.Count(w / 2, row, left + side, 2 * row, yellow), 300);  // and its value
    EXPECT_GT(shot.Count(left, 5 * row, w / 2, 6 * row, white), 300);      // Random Variant
    EXPECT_GT(shot.Count(0, 8 * row, w, h, white), 100);                   // [OK]
  }
}

// A pulsing row redrawn in its band alone, over the picture drawn whole a moment before, gives
// the picture drawn whole: the band holds the row however high it pulses, its warning line
// included, and nothing outside the band changes. Both ways: the row growing and shrinking.
TEST_F(MenuScreenshot, APulseDrawnInItsBandEqualsThePictureDrawnWhole) {
  constexpr float c_low = 3.14159265f / 36.0f;  // the phase of the smallest row; 0 the largest
  Vis vis(1920, 1080);
  vis.UpdateWindowSize();
  vis.m_menu.shell.gameInProgress = true;  // NEW GAME warns under its row
  struct Case {
    VisMenuPage page;
    int32_t mouseY;
    float from, to;  // phases of the whole picture and of the band's
  } cases[] = {
      {VIS_MENU_MAIN, 4 * h / 10 + 5, c_low, 0.0f},  // NEW GAME
      {VIS_MENU_MAIN, 4 * h / 10 + 5, 0.0f, c_low},
      {VIS_MENU_MAIN, 7 * h / 10 + 5, c_low, 0.0f},  // CREDITS
      {VIS_MENU_CUSTOMISE, h / 9 + 5, c_low, 0.0f},  // Planet Size
      {VIS_MENU_CUSTOMISE, h / 9 + 5, 0.0f, c_low},
      {VIS_MENU_CUSTOMISE, 8 * h / 9 + 5, 0.0f, c_low},  // [OK]
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " y " << c.mouseY << " from "
                                    << c.from << " to " << c.to);
    vis.m_menuMode = c.page;
    vis.m_menu.mouseY = c.mouseY;
    const int32_t pulse = c.page == VIS_MENU_CUSTOMISE ? 1 : 0;
    vis.m_menu.phase[pulse] = c.from;
    vis.MenuDraw(0.0f, nullptr);
    shot.Save("menu-band-before.png");
    const std::vector<uint8_t> before = shot.rgba;
    MenuPicture picture = vis.MenuPictureNow();
    vis.MenuPresent(picture);
    int32_t band[4];
    ASSERT_TRUE(vis.MenuPulseBand(vis.MenuPictureNow(), band));
    vis.m_menu.phase[pulse] = 0.0f;
    vis.MenuDraw(c.to, band);
    shot.Save("menu-band.png");
    const std::vector<uint8_t> banded = shot.rgba;
    EXPECT_NE(banded, before) << "the row did not pulse";
    vis.m_menu.phase[pulse] = 0.0f;
    vis.MenuDraw(c.to, nullptr);
    shot.Save("menu-band-whole.png");
    EXPECT_EQ(banded, shot.rgba) << "the band's picture differs from the whole one";
  }
}

// When the sound device was asked to open: the frames presented by then, and how often.
struct MenuFirstFrameSoundOpen {
  int calls = 0;
  uint64_t swaps = 0;
};

// The program's Vis draws its first menu frame with no more than the menu needs, and opens
// the sound device and loads what only a game needs (the sounds, the models, the star field)
// right after that frame.
TEST(MenuFirstFrame, WorldAssetsLoadOnceTheFirstFrameIsDrawn) {
  ScreenshotWindow window(320, 200);
  TempDir user("qm-menu-first");
  ASSERT_TRUE(user);
  ASSERT_TRUE(window.Open(user.c_str()));
  MenuFirstFrameSoundOpen soundOpen;
  {
    Vis vis(1920, 1080, VIS_START_MENU);
    vis.m_links.owner = &soundOpen;
    vis.m_links.soundOpen = [](void* owner) {
      MenuFirstFrameSoundOpen* seen = static_cast<MenuFirstFrameSoundOpen*>(owner);
      seen->calls++;
      seen->swaps = WindowSwapCount();
      AudioInit(nullptr, 0.16f);
    };
    const uint64_t swapsBefore = WindowSwapCount();
    EXPECT_NE(vis.m_programs[VIS_PR_TEXT], 0u);
    EXPECT_EQ(vis.m_programs[VIS_PR_SURFACE], 0u);
    EXPECT_EQ(vis.m_modelDB.m_modelCount, 0);
    EXPECT_EQ(vis.m_starsVBuffer, 0u);
    vis.UpdateWindowSize();
    EXPECT_EQ(soundOpen.calls, 0);
    EXPECT_STREQ(vis.MenuUpdate(0.016f, VisMenuShell{}), "");
    EXPECT_EQ(soundOpen.calls, 1);
    EXPECT_EQ(soundOpen.swaps, swapsBefore + 1) << "the device opens after the first frame";
    // Where the machine gives a device (scripts/test picks OpenAL's null one), the sounds
    // load into it.
    if (AudioAvailable()) {
      EXPECT_NE(vis.m_soundFXArray[0], 0);
    }
    const int32_t models = vis.m_modelDB.m_modelCount;
    EXPECT_GT(models, 0);
    EXPECT_NE(vis.m_starsVBuffer, 0u);
    EXPECT_GE(vis.m_treeModels[0], 0);
    for (int p = 0; p < VIS_PROGRAM_COUNT; p++)
      EXPECT_NE(vis.m_programs[p], 0u) << visPrograms[p].name;
    EXPECT_STREQ(vis.MenuUpdate(0.016f, VisMenuShell{}), "");
    EXPECT_EQ(vis.m_modelDB.m_modelCount, models);  // once
    EXPECT_EQ(soundOpen.calls, 1);
  }
  AudioExit();
}

}  // namespace
