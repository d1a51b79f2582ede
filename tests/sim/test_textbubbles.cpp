/*
 * Steps a bubble table by hand to pin down how bubbles age, fade out, fill the table and close
 * gaps.
 */
#include "sim/textbubbles.h"

#include <gtest/gtest.h>

static FixedString Text(const char* s) {
  FixedString f;
  f.Assign(s);
  return f;
}

TEST(TextBubbles, HoldsThreeSecondsThenFadesByThreeTimesItsStep) {
  TextBubbles b(nullptr);
  // The literal is split because a hex escape would otherwise swallow the digits 12.
  ASSERT_EQ(b.Add(Text("\x01" "12"), {1, 2, 3}, 1.0f), 0);
  for (int i = 0; i < 6; i++) b.Update(0.5f);
  ASSERT_EQ(b.m_cnt, 1);
  EXPECT_FLOAT_EQ(b.m_age[0], 3.0f);
  EXPECT_FLOAT_EQ(b.m_life[0], 1.0f);
  // Age passes 3.0 only now, so life falls by 3 x 0.5 = 1.5 from 1.0 and the bubble goes.
  b.Update(0.5f);
  EXPECT_EQ(b.m_cnt, 0);
}

TEST(TextBubbles, TableRefusesTheThirtyThirdBubble) {
  TextBubbles b(nullptr);
  for (int i = 0; i < MAXTEXTBUBBLES; i++) ASSERT_EQ(b.Add(Text("a"), {0, 0, 0}, 1.0f), i);
  EXPECT_EQ(b.Add(Text("b"), {0, 0, 0}, 1.0f), -1);
  EXPECT_EQ(b.m_cnt, MAXTEXTBUBBLES);
}

TEST(TextBubbles, RemovalMovesTheLastBubbleIntoTheGap) {
  TextBubbles b(nullptr);
  b.Add(Text("old"), {0, 0, 0}, 0.1f);
  b.Update(3.0f);  // "old" now at its hold time
  b.Add(Text("mid"), {1, 0, 0}, 1.0f);
  b.Add(Text("new"), {2, 0, 0}, 5.0f);
  b.Update(0.1f);  // only "old" passes the hold time and runs out
  ASSERT_EQ(b.m_cnt, 2);
  // Text, position, life and age must move together; slot order is not kept, so indices do not
  // stay valid across Update.
  EXPECT_STREQ(b.m_text[0].text, "new");
  EXPECT_FLOAT_EQ(b.m_pos[0].x, 2.0f);
  EXPECT_FLOAT_EQ(b.m_life[0], 5.0f);
  EXPECT_FLOAT_EQ(b.m_age[0], 0.1f);
  EXPECT_STREQ(b.m_text[1].text, "mid");
}
