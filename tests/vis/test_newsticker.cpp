#include "vis/newsticker.h"

#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Meshes that are only counted: a text's width is 0.01 per character.
struct MeshCounter {
  int made = 0, deleted = 0;
  GraphicsId nextId = 1;
  static bool Make(void* owner, const char* text, TextMesh* mesh) {
    MeshCounter* c = (MeshCounter*)owner;
    c->made++;
    mesh->vbuf = c->nextId++;
    mesh->vlay = c->nextId++;
    mesh->vertexCount = 3;
    mesh->width = 0.01f * float(strlen(text));
    mesh->height = 1;
    return true;
  }
  static void Delete(void* owner, TextMesh* mesh) {
    ((MeshCounter*)owner)->deleted++;
    *mesh = TextMesh{};
  }
  NewsTickerLinks Links() { return {this, Make, Delete}; }
};

std::string OfWidth(float width) { return std::string(size_t(width * 100 + 0.5f), 'x'); }

// The place of a slot on the ticker (-1 waiting), or -2 when the slot is free.
int Place(const NewsTicker& t, int nr) { return (t.m_flags[nr] & NEWS_FREE) ? -2 : t.m_slot[nr]; }

// Runs the ticker in steps of dt until cond holds; the time it took, or -1 after limit seconds.
template <class Cond>
float RunUntil(NewsTicker& t, Cond cond, float limit = 60, float dt = 0.001f) {
  for (float time = 0; time < limit; time += dt) {
    if (cond()) return time;
    t.Update(dt);
  }
  return -1;
}

class Ticker : public ::testing::Test {
 protected:
  MeshCounter meshes;
  NewsTicker ticker{meshes.Links()};
};

TEST_F(Ticker, ShowsTheLowestPriorityFirstAndTheLowestSlotOnATie) {
  const int second = ticker.Add("second", 2, 30, false);
  const int first = ticker.Add("first", 1, 30, false);
  const int third = ticker.Add("third", 2, 30, false);
  ticker.Update(0);
  EXPECT_EQ(Place(ticker, first), 0);
  EXPECT_EQ(Place(ticker, second), -1);
  EXPECT_GT(RunUntil(ticker, [&] { return Place(ticker, second) == 1; }), 0);
  EXPECT_EQ(Place(ticker, third), -1);
  EXPECT_GT(RunUntil(ticker, [&] { return Place(ticker, third) >= 0; }), 0);
  EXPECT_EQ(meshes.made, 3);
}

TEST_F(Ticker, NextEntersAtPoint96AndTheFirstLeavesPastTheLeftEdge) {
  const int a = ticker.Add(OfWidth(0.5f).c_str(), 1, 30, false);
  const int b = ticker.Add("b", 1, 30, false);
  ticker.Update(0);
  ASSERT_EQ(Place(ticker, a), 0);
  EXPECT_FLOAT_EQ(ticker.m_x[a], 1.0f);
  // The second enters once the first's right end is left of 0.96: x < 0.46 after 2.35 s.
  EXPECT_NEAR(RunUntil(ticker, [&] { return Place(ticker, b) == 1; }), 0.54f / 0.23f, 0.01f);
  EXPECT_NEAR(ticker.m_x[b], 1.0f, 1e-6f);
  // The first leaves once x < -1.5: 10.87 s after it entered; the second moves to place 0.
  const float left = RunUntil(ticker, [&] { return Place(ticker, a) == -2; });
  EXPECT_NEAR(left + 0.54f / 0.23f, 2.5f / 0.23f, 0.01f);
  EXPECT_EQ(Place(ticker, b), 0);
  EXPECT_EQ(meshes.deleted, 1);
}

TEST_F(Ticker, RepeatingMessageComesRoundWithItsMeshUntilItsLifeRunsOut) {
  // 0.76 wide: it leaves after (1 + 1 + 0.76) / 0.23 = 12 s.
  const int nr = ticker.Add(OfWidth(0.76f).c_str(), 1, 30, true);
  ticker.Update(0);
  EXPECT_NEAR(RunUntil(ticker, [&] { return Place(ticker, nr) == -1; }), 12.0f, 0.01f);
  EXPECT_NE(ticker.m_vlay[nr], 0u) << "a waiting repeat keeps its mesh";
  ticker.Update(0.001f);
  EXPECT_EQ(Place(ticker, nr), 0) << "enters again in the next frame";
  EXPECT_EQ(meshes.made, 1);
  // At 24 s it leaves with 6 s of life left and comes round once more; its life runs out while
  // it is shown, so it scrolls on and is freed when it leaves at 36 s.
  const float freed = RunUntil(ticker, [&] { return Place(ticker, nr) == -2; });
  EXPECT_NEAR(freed, 24.0f, 0.05f);
  EXPECT_LT(ticker.m_life[nr], 1e-6f);
  EXPECT_EQ(meshes.made, 1);
  EXPECT_EQ(meshes.deleted, 1);
}

TEST_F(Ticker, WaitingMessageWhoseLifeRunsOutIsFreedUnseen) {
  const int longOne = ticker.Add(OfWidth(2.0f).c_str(), 1, 60, false);
  const int brief = ticker.Add("brief", 2, 5, false);
  ticker.Update(0);
  EXPECT_NEAR(RunUntil(ticker, [&] { return Place(ticker, brief) == -2; }), 5.0f, 0.01f);
  EXPECT_EQ(Place(ticker, longOne), 0);
  EXPECT_EQ(meshes.made, 1) << "no mesh for a message never shown";
  EXPECT_EQ(meshes.deleted, 0);
}

TEST_F(Ticker, RefusesThe31stMessageAndCutsLongTexts) {
  LogCapture log;
  for (int i = 0; i < MAXNUMNEWS; i++) EXPECT_EQ(ticker.Add("news", 1, 30, false), i);
  EXPECT_EQ(ticker.Add("one too many", 1, 30, false), -1);
  EXPECT_TRUE(log.Saw("No room for news."));
  int low, high, lowSlot, highSlot;
  EXPECT_EQ(ticker.FindRange(&low, &high, &lowSlot, &highSlot), MAXNUMNEWS);
  EXPECT_EQ(high, -1) << "nothing shown yet";

  ticker.Remove(7);
  const std::string longText(300, 'n');
  EXPECT_EQ(ticker.Add(longText.c_str(), 1, 30, false), 7) << "the lowest free slot";
  EXPECT_EQ(strlen(ticker.m_text[7]), size_t(c_newsTextBytes - 1));
}

TEST_F(Ticker, ClearDeletesEveryMeshShownOrWaiting) {
  for (int i = 0; i < 4; i++) ticker.Add("x", 1, 100, true);
  RunUntil(ticker, [&] { return ticker.m_slot[3] >= 0; });
  // Let the first leave and wait with its mesh.
  RunUntil(ticker, [&] { return ticker.m_slot[0] == -1; });
  ASSERT_NE(ticker.m_vlay[0], 0u);
  ticker.Clear();
  EXPECT_EQ(meshes.deleted, meshes.made);
  int low, high, lowSlot, highSlot;
  EXPECT_EQ(ticker.FindRange(&low, &high, &lowSlot, &highSlot), 0);
  for (int i = 0; i < MAXNUMNEWS; i++) EXPECT_EQ(ticker.m_vlay[i], 0u);
}

TEST(TickerMeasured, WithoutGlTheTickerMeasuresAndRunsWithoutMeshes) {
  NewsTicker ticker(NewsTickerMeasureLinks());
  const int nr = ticker.Add("Sawmill-01 started production.", 1, 30, false);
  ticker.Update(0);
  EXPECT_EQ(ticker.m_slot[nr], 0);
  EXPECT_GT(ticker.m_width[nr], 0.5f);
  EXPECT_EQ(ticker.m_vlay[nr], 0u);
  ticker.Clear();
}

}  // namespace
