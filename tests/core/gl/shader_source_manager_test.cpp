/*
 * Feeds shader texts to a ShaderSourceManager and checks what it stores and hands back.
 * AddShaderSource comes first: it finds the name in the text, cuts out the feature lines and keeps
 * a digest, and the look-ups then go by that name. The tests share one registry whose entries
 * stay, so each test uses names of its own.
 */
#include "core/gl/shader_source_manager.h"

#include <gtest/gtest.h>

#include "tests/core/log_capture.h"
#include "utils/sha1.h"

namespace {

using kelo::test::LogCapture;

ShaderSourceManager& Registry() {
  static ShaderSourceManager registry;
  return registry;
}

TEST(ShaderSourceRegistry, NamesAreTakenFromTheNameLine) {
  struct Case {
    const char* text;
    const char* name;
  };
  // The name starts after exactly one blank and runs to the line end. A carriage return is dropped
  // but other blanks are kept, hence " padded ", and a commented-out line still counts.
  const Case cases[] = {
      {"#define SHADER_NAME plain\nvoid main(){}", "plain"},
      {"#define SHADER_NAME crlf\r\nvoid main(){}", "crlf"},
      {"#define SHADER_NAME  padded \nx", " padded "},
      {"// #define SHADER_NAME in_comment\nx", "in_comment"},
  };
  for (const Case& c : cases) EXPECT_EQ(Registry().AddShaderSource(c.text), c.name) << c.text;
  std::string found;
  EXPECT_TRUE(Registry().CheckHasShaderSource("crlf", found, false));
}

TEST(ShaderSourceRegistry, TextsWithoutANameAreRefused) {
  for (const char* text : {"short", "#define  SHADER_NAME two_blanks\nvoid main(){}"}) {
    LogCapture log;
    EXPECT_EQ(Registry().AddShaderSource(text), "");
    EXPECT_TRUE(log.Has("ERROR: shader must have #define SHADER_NAME! shader id :")) << log.text();
  }
}

TEST(ShaderSourceRegistry, FirstTextUnderANameStays) {
  Registry().AddShaderSource("#define SHADER_NAME kept\nfirst");
  LogCapture log;
  // The name is returned even though the second text is dropped, so the return value alone does
  // not show which text is stored.
  EXPECT_EQ(Registry().AddShaderSource("#define SHADER_NAME kept\nsecond"), "kept");
  EXPECT_TRUE(log.Has("WARNING: shader source can't be created repeatly ! "));
  EXPECT_NE(Registry().getShaderSourceCode("kept", {}).find("first"), std::string::npos);
}

TEST(ShaderSourceRegistry, FeatureLinesAreCutAndDigestCoversTheWholeText) {
  const std::string text =
      "#define SHADER_NAME feat\n#pragma shader_feature A\nbody;\n  #pragma shader_feature A B\r\nend;\n"
      "#pragma shader_feature LAST";
  Registry().AddShaderSource(text);
  const ShaderSourceItem* item = Registry().Find("feat");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->featureNames, (std::vector<std::string>{"A", "A B", "LAST"}));
  EXPECT_EQ(item->source, "#define SHADER_NAME feat\nbody;\n  end;\n");
  EXPECT_EQ(item->sha1, Algorithm::SHA1Digest(text));
  // The hash look-up accepts a longer string that contains a stored name, here "feat" inside a
  // path.
  EXPECT_EQ(Registry().getShaderSourceCodeHash("path/feat.glsl"), item->sha1);
  EXPECT_EQ(Registry().getShaderSourceCodeHash("nothing_like_it"), "");
}

TEST(ShaderSourceRegistry, DefinesGoInFrontOrAfterTheVersionLine) {
  Registry().AddShaderSource("#define SHADER_NAME asm\nx");
  Registry().AddShaderSource("#version 330\n#define SHADER_NAME asm_versioned\nx");
  // Only the 3 is written out as a value; 1, 0 and -5 all give a bare define. The order of the
  // list is kept.
  const std::vector<ShaderFeature> features = {{"A", 1}, {"B", 3}, {"C", 0}, {"D", -5}};
  EXPECT_EQ(Registry().getShaderSourceCode("asm", features),
            "#define A\n#define B 3\n#define C\n#define D\n#define SHADER_NAME asm\nx");
  EXPECT_EQ(Registry().getShaderSourceCode("asm_versioned", {{"A", 1}}),
            "#version 330\n#define A\n#define SHADER_NAME asm_versioned\nx");
  // Source look-up wants the exact name: "asm_" begins "asm_versioned" and contains "asm", yet
  // finds neither.
  EXPECT_EQ(Registry().getShaderSourceCode("asm_", {{"A", 1}}), "");
}

TEST(ShaderSourceRegistry, PartialLookUpFindsTheFirstContainedName) {
  Registry().AddShaderSource("#define SHADER_NAME frag_hair\nx");
  Registry().AddShaderSource("#define SHADER_NAME blur\nx");
  Registry().AddShaderSource("#define SHADER_NAME blur_h\nx");
  std::string found;
  EXPECT_TRUE(Registry().CheckHasShaderSource("complete_shader/frag_hair.glsl", found, true));
  EXPECT_EQ(found, "frag_hair");
  found = "untouched";
  EXPECT_FALSE(Registry().CheckHasShaderSource("complete_shader/frag_hair.glsl", found, false));
  EXPECT_EQ(found, "untouched");
  // The string contains both "blur" and "blur_h", and the longer match is not preferred.
  EXPECT_TRUE(Registry().CheckHasShaderSource("blur_h_v2", found, true));
  EXPECT_EQ(found, "blur");
}

}  // namespace
