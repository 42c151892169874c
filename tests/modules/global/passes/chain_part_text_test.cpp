// An insert's text as the frame's filter chain holds it (no GL): preprocessed alone, its top-level
// names its item's own and nothing else renamed, refused by name where it would reach past itself;
// each text read once however often it is inserted.
#include "modules/global/passes/chain_part_text.h"
#include "modules/global/passes/chain_part_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kelo_context.h"
#include "modules/global/passes/image_filter_state.h"
#include "support/compact_text.h"

namespace kelo {
namespace {

using test::Compact;

// Shows up in the expected texts as the prefix kelo_r7_; a name starting with kelo_r8_ therefore
// belongs to a different item.
constexpr uint32_t kRealm = 7;

// The filter state hangs off the global g_context, so it is reset on both sides of a test: text
// one test puts into color_code() must not resolve names in the next.
class ChainPartText : public ::testing::Test {
 protected:
  void SetUp() override { ResetImageFilterShader(); }
  void TearDown() override { ResetImageFilterShader(); }

  // Returns the kept text compacted, or an empty string when it is refused, with the reason in why
  // if the caller asks for it. Both outputs start empty on each call, so the check below holds the
  // contract that a refusal comes with a reason and a kept text comes with none.
  std::string Held(const std::string& source, std::string* why = nullptr) {
    std::string out, refusal;
    const bool kept = AppendPartText(source, kRealm, renames_, out, refusal);
    if (why) *why = refusal;
    EXPECT_EQ(kept, refusal.empty());
    return kept ? Compact(out) : std::string();
  }

  // Empty unless a test adds to it, in which case the later Held calls of that test see the
  // additions.
  PartRenames renames_;
};

TEST_F(ChainPartText, ItsTopLevelNamesAreItsItemsAndNothingElseIsRenamed) {
  const struct {
    const char* what;
    const char* source;
    // Compared after Compact, so spacing is not tested by this table; TokensStayApart looks at the
    // raw output for that.
    const char* held;
  } cases[] = {
      {"functions, a prototype, globals, constants and structures",
       "float amt(float);\nfloat amt(float x) { return x * k; }\nconst float k = 0.5;\nfloat g = 1.0, h[2];\n"
       "struct S { float amt; vec2 v[2]; } s;\nvec4 f(vec2 st, vec4 C) { S t = S(amt(C.r), vec2[2](st, st)); "
       "return vec4(t.amt, g, h[0], s.v[1].x); }",
       "float kelo_r7_amt(float);float kelo_r7_amt(float x){return x*kelo_r7_k;}const float kelo_r7_k=0.5;"
       "float kelo_r7_g=1.0,kelo_r7_h[2];struct kelo_r7_S{float amt;vec2 v[2];}kelo_r7_s;"
       "vec4 kelo_r7_f(vec2 st,vec4 C){kelo_r7_S t=kelo_r7_S(kelo_r7_amt(C.r),vec2[2](st,st));"
       "return vec4(t.amt,kelo_r7_g,kelo_r7_h[0],kelo_r7_s.v[1].x);}"},
      {"a local and a parameter of a top-level name stay its own",
       "float amt = 1.0;\nfloat f(float amt) { float g = amt; return g; }",
       "float kelo_r7_amt=1.0;float kelo_r7_f(float kelo_r7_amt){float g=kelo_r7_amt;return g;}"},
      {"the library's names and the built-ins as they are",
       "vec4 f(vec2 st, vec4 C) { return texture2D(tex, st) * max(C, vec4(intensity)) + gl_FragCoord; }",
       "vec4 kelo_r7_f(vec2 st,vec4 C){return texture2D(tex,st)*max(C,vec4(intensity))+gl_FragCoord;}"},
      {"macros expanded where used, and gone",
       "#define max(a, b) (a)\n#define K 2.0\nfloat f(float x) { return max(x, K); }",
       "float kelo_r7_f(float x){return(x);}"},
      {"a conditional taken, its other branch gone",
       "#ifdef GL_ES\nfloat f() { return 1.0; }\n#else\nfloat f() { return 2.0; }\n#endif",
       "float kelo_r7_f(){return 2.0;}"},
      {"a precision statement kept", "precision highp float;\nfloat f() { return 1.0; }",
       "precision highp float;float kelo_r7_f(){return 1.0;}"},
      {"a part that tests OUTSIDE_FACES, read with it and without, in the library's conditional",
       "#ifdef OUTSIDE_FACES\nfloat f() { return 0.0; }\n#else\nfloat f() { return 1.0; }\n#endif",
       "#ifdef OUTSIDE_FACES float kelo_r7_f(){return 0.0;}#else float kelo_r7_f(){return 1.0;}#endif"},
  };
  // Two rows need care. The parameter amt takes the same prefix as the global amt, yet still hides
  // it inside f, so the body keeps reading the parameter. In the first row the function amt is
  // renamed while the member S.amt and the access t.amt are not, since a member name lives in its
  // structure and cannot clash with another part.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Held(c.source), c.held);
  }
}

// Two tokens the preprocessor's text has apart stay apart: written together they would be one.
TEST_F(ChainPartText, TokensStayApart) {
  // Calls AppendPartText directly, because the spaces under test have to be seen before Compact
  // touches them. Joined up, "- -a" would turn into a decrement and "+ + a" into an increment.
  std::string out, why;
  ASSERT_TRUE(AppendPartText("float f(float a) { return a - -a + + a; }", kRealm, renames_, out, why)) << why;
  EXPECT_EQ(out.find("--"), std::string::npos) << out;
  EXPECT_EQ(out.find("++"), std::string::npos) << out;
}

// Names resolve against text already in the chain, by realm: lift exists there under realm 7 and
// is linked to it, while dim exists under realm 8 alone and is left as written.
TEST_F(ChainPartText, ANameOfTheItemsEarlierInsertIsItsOwnAndNoOtherItemsIs) {
  ImageFilterState& f = g_context.m_image_filter;
  f.color_code() = "float kelo_r7_lift(float x){return x;}\nfloat kelo_r8_dim(float x){return x;}\n";
  EXPECT_EQ(Held("float g(float x) { return lift(x) + dim(x); }"),
            "float kelo_r7_g(float x){return kelo_r7_lift(x)+dim(x);}");
  std::string entry, why;
  // A comment around the entry is dropped and the bare name comes back with its prefix.
  EXPECT_TRUE(PartEntry("/* its */ lift", kRealm, "", entry, why));
  EXPECT_EQ(entry, "kelo_r7_lift");
  // Nothing in color_code() defines g, so the entry is found through the pending text passed as
  // the third argument.
  EXPECT_TRUE(PartEntry("g", kRealm, "float kelo_r7_g(float x){return x;}", entry, why)) << "its own text pending";
  EXPECT_FALSE(PartEntry("dim", kRealm, "", entry, why));
  EXPECT_EQ(why, "its entry dim names no function of its part");
  // An entry has to be one function name. Both of these begin with the valid name lift and are
  // still refused, the first for being an expression with more code behind it, the second for its
  // open line comment.
  EXPECT_FALSE(PartEntry("lift(st, C); C", kRealm, "", entry, why));
  EXPECT_FALSE(PartEntry("lift // ", kRealm, "", entry, why));
}

// The second and third arguments are joined to form the new name, "shader_main_" and "3" giving
// shader_main_3. These win over the realm prefix, which shader_main would otherwise get as a
// top-level function, and they reach level too, although the part never declares it.
TEST_F(ChainPartText, ItsRenamesComeFirst) {
  renames_.Add("shader_main", "shader_main_", "3");
  renames_.Add("level", "level", "_SHADER3");
  EXPECT_EQ(Held("vec4 shader_main(vec2 st, vec4 C) { return C * level; }"),
            "vec4 shader_main_3(vec2 st,vec4 C){return C*level_SHADER3;}");
}

// The messages are matched in full, so rewording one means changing this table. Some rows draw a
// fine line: max with three parameters matches no built-in overload and is refused for its name
// alone, and gl_Colour is no built-in at all, so its prefix is enough.
TEST_F(ChainPartText, WhatWouldReachPastItIsRefusedByName) {
  const struct {
    const char* source;
    const char* why;
  } cases[] = {
      {"#version 330\nfloat f() { return 1.0; }", "it holds #version, which would change the text after it"},
      {"#extension GL_OES_standard_derivatives : enable\n",
       "it holds #extension, which would change the text after it"},
      {"#pragma optimize(off)\n", "it holds #pragma, which would change the text after it"},
      {"#line 3\nfloat f() { return 1.0; }", "it holds #line, which would change the text after it"},
      {"#error no\n", "it does not preprocess: line 1: '#error' : no"},
      {"#if 1\nfloat f() { return 1.0; }", "it does not preprocess: line 2: '' : missing #endif"},
      {"float f() { return 1.0; }\n}", "its brackets do not pair"},
      {"float f() { return (1.0; }", "its brackets do not pair"},
      {"float f() { return 1.0; }\nfloat g = 1.0", "its text ends inside a declaration"},
      {"uniform Block { float v; };", "it declares a block of the program's interface"},
      {"float f() { return kelo_3_amt; }", "it names kelo_3_amt, a name the library makes of other parts' names"},
      {"float f() { return shader_main_0(vec2(0.0), vec4(0.0)).r; }",
       "it names shader_main_0, a name the library makes of other parts' names"},
      {"float f() { return level_SHADER12; }",
       "it names level_SHADER12, a name the library makes of other parts' names"},
      {"float f() { return 1.0; } $", "it holds '$', which GLSL has no use for"},
      {"float max(float a, float b, float c) { return a; }", "it declares max, the name of a GLSL built-in function"},
      {"float texture2D = 1.0;", "it declares texture2D, the name of a GLSL built-in function"},
      {"vec4 gl_Colour;", "it declares gl_Colour, a name GLSL keeps for its own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::string why;
    // An empty result alone would not tell a refusal from a text that compacts to nothing; the
    // check inside Held and the message below settle it.
    EXPECT_EQ(Held(c.source, &why), "");
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(ChainPartText, EachTextIsReadOnce) {
  const std::string text = "float once_read(float x) { return x; }";
  Held(text);
  // Taken after the first reading, so the comparison does not depend on how many parts earlier
  // tests have read. The three repeats must give the full renamed text while this count stands
  // still.
  const uint64_t read = testing::ChainPartsRead();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Held(text), "float kelo_r7_once_read(float x){return x;}");
  EXPECT_EQ(testing::ChainPartsRead(), read);
}

}  // namespace
}  // namespace kelo
