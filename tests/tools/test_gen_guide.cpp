/*
 * Checks the generated guide page as plain text, without an HTML parser: opening and closing tags
 * are counted by substring search and must balance, then a pass over the bytes allows only
 * newlines and printable ASCII.
 */
#include "tools/gen_guide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A browser forgives a lot, but a stray tag or a bare '&' would still garble the page.
TEST(GenGuide, PageIsPlainWellFormedHtml) {
  const std::string page = GenGuidePage();
  for (const char* tag : {"html", "head", "body", "h1", "h2", "p", "table", "tr", "td", "kbd",
                          "code", "style", "title"}) {
    SCOPED_TRACE(tag);
    // The character after the name is part of the search, so "<p" does not also count "<pre>",
    // while a tag with attributes still counts.
    int opened = Count(page, std::string("<") + tag + ">") +
                 Count(page, std::string("<") + tag + " ");
    EXPECT_GT(opened, 0);
    EXPECT_EQ(opened, Count(page, std::string("</") + tag + ">"));
  }
  for (size_t i = 0; i < page.size(); i++) {
    unsigned char c = static_cast<unsigned char>(page[i]);
    ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "byte " << i;
    if (c == '&') {
      ASSERT_NE(page.find(';', i), std::string::npos);
    }
  }
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
