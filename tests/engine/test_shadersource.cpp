// Shader files with their includes expanded and defines spliced in, read from a temporary
// program folder; and the game's own shader files, which must all expand.
#include "engine/shadersource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/engine/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class ShaderSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops here if the temporary folder could not be made, since each later path is built on it.
    ASSERT_TRUE(dir);
    std::filesystem::create_directories(dir / "sh");
  }
  void Write(const char* name, const std::string& text) {
    // Binary mode keeps the bytes as given, so the exact comparisons below see what the test
    // wrote.
    FILE* f = fopen((dir / "sh/" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  bool Load(const char* name, const char* defines, std::string* out) {
    // Both folders point at the temporary one for the length of this call, so "sh/..." resolves
    // there and not in the real program folder.
    FileFoldersScope folders(dir.path(), dir.path());
    return ShaderSourceLoad((std::string("sh/") + name).c_str(), defines, out);
  }

  TempDir dir{"qm-shader"};
  LogCapture log;
};

TEST_F(ShaderSource, PutsDefinesAfterTheVersionAndExpandsNestedIncludes) {
  Write("inner.glsl", "float Inner() { return 1.0; }");  // no final newline
  Write("head.glsl", "#include \"inner.glsl\"\nuniform vec4 c;\n");
  // The spaces after the closing quote are accepted and leave no trace in the expected text.
  Write("main.glsl", "#version 330 core\n#include \"head.glsl\"  \nvoid main() {}\n");
  std::string out;
  ASSERT_TRUE(Load("main.glsl", "#define OUTLINE\n", &out));
  // The newline after Inner's brace comes from the expansion, as inner.glsl has none; without it
  // the uniform would run on in the same line.
  EXPECT_EQ(out,
            "#version 330 core\n#define OUTLINE\nfloat Inner() { return 1.0; }\n"
            "uniform vec4 c;\nvoid main() {}\n");

  // Without a version line the defines lead; without defines the text stays as it was.
  Write("bare.glsl", "void main() {}\n");
  ASSERT_TRUE(Load("bare.glsl", "#define A\n", &out));
  EXPECT_EQ(out, "#define A\nvoid main() {}\n");
  ASSERT_TRUE(Load("main.glsl", nullptr, &out));
  // rfind with position 0 matches at the start or not at all, which makes it a prefix test.
  EXPECT_EQ(out.rfind("#version 330 core\nfloat Inner()", 0), 0u);
}

TEST_F(ShaderSource, RefusesBadIncludesWithALineNamingTheFile) {
  // A file that includes itself would never end, so the nesting limit is what has to stop it.
  Write("self.glsl", "x\n#include \"self.glsl\"\n");
  Write("big.glsl", std::string(c_shaderFileLimit + 1, 'x'));
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"#include \"missing.glsl\"\n", "Cannot open shader file 'sh/missing.glsl'"},
      {"#include missing.glsl\n", "'sh/case.glsl' has a malformed include line"},
      {"#include \"a.glsl\" junk\n", "malformed include line"},
      {"#include \"\"\n", "malformed include line"},
      {"#include \"../case.glsl\"\n", "malformed include line"},
      {"#include \"sub/a.glsl\"\n", "malformed include line"},
      {"#include \"self.glsl\"\n", "'sh/self.glsl' nests its includes deeper than 4"},
      {"#include \"big.glsl\"\n", "'sh/big.glsl' is empty or larger than 65536 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Write("case.glsl", c.text);
    // The capture lasts for the whole test, so without this a line logged by an earlier case could
    // satisfy a later one.
    log.Clear();
    std::string out;
    EXPECT_FALSE(Load("case.glsl", nullptr, &out));
    EXPECT_TRUE(log.Saw(c.logged));
  }
}

TEST_F(ShaderSource, StopsAnExpansionThatGrowsPastItsLimit) {
  // Each level includes the next many times over: far more text than a shader may hold.
  for (int i = 0; i < 4; i++) {
    std::string text = std::string(2000, 'x') + "\n";
    // Four levels of 40 includes ask for 40^4 = 2,560,000 copies of l4, yet nest just 4 deep,
    // which the depth rule allows. At 2001 bytes a text, about 131 of them fill the 262144 bytes,
    // so the size limit has to end it.
    for (int k = 0; k < 40; k++) text += "#include \"l" + std::to_string(i + 1) + ".glsl\"\n";
    Write(("l" + std::to_string(i) + ".glsl").c_str(), text);
  }
  Write("l4.glsl", std::string(2000, 'y') + "\n");
  std::string out;
  EXPECT_FALSE(Load("l0.glsl", nullptr, &out));
  EXPECT_TRUE(log.Saw("expands to more than 262144 bytes"));
}

TEST(ShaderSourceGame, EveryShaderFileOfTheGameExpands) {
  const std::filesystem::path data = std::filesystem::path(QM_TEST_DATA_DIR).parent_path();
  // The names below start with "data/shaders/", so the folder given here is the one that holds
  // "data", not "data" itself.
  FileFoldersScope folders(TempDirShared().path(), data.string());
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data / "data/shaders")) {
    std::string name = "data/shaders/" + entry.path().filename().string();
    SCOPED_TRACE(name);
    std::string out;
    EXPECT_TRUE(ShaderSourceLoad(name.c_str(), "#define OUTLINE\n", &out));
    EXPECT_EQ(out.find("#include"), std::string::npos);
    files++;
  }
  // Without this an empty shader folder would pass, as the loop would check nothing.
  EXPECT_GT(files, 0);
}

}  // namespace
