// The GUI fonts the build copies into data/fonts: present under the names the game loads,
// and usable by the GUI library without a window.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <sys/stat.h>

namespace {

const char* const c_fonts[] = {"sourcecodepro_regular.ttf", "sans_regular.ttf", "sans_bold.ttf"};

TEST(Fonts, AtlasBuildsHeadlessFromTheThreeFiles) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  for (const char* name : c_fonts) {
    std::string path = std::string(QM_TEST_DATA_DIR) + "/fonts/" + name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_GT(st.st_size, 100000) << path;
    EXPECT_NE(io.Fonts->AddFontFromFileTTF(path.c_str(), 16.0f), nullptr) << path;
  }
  EXPECT_TRUE(io.Fonts->Build());
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_NE(pixels, nullptr);
  EXPECT_GT(w * h, 0);
  EXPECT_EQ(io.Fonts->Fonts.Size, 3);
  // Every font has the glyphs the game writes.
  for (ImFont* font : io.Fonts->Fonts) EXPECT_NE(font->FindGlyphNoFallback('Q'), nullptr);
  ImGui::DestroyContext();
}

}  // namespace
