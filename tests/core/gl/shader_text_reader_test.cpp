// The first reading of shader text: it expands macros as glslang's preprocessor does (the same
// tokens, or more where a conditional hides a branch), joins continued lines whatever the version as
// the driver does, expands the lines of #if, #elif and #line and bounds them with the rest, and
// measures how deep expressions and statements nest before constants fold, every `else` link a
// level; hostile text is read quickly and without recursing.
#include "core/gl/shader_text_reader.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "support/thread_stack.h"
#include "tests/core/gl/shader_texts.h"
#include "utils/count_limits.h"
#include "tests/support/promised_bounds.h"

namespace kelo {
namespace {

using test::OnThreadStack;

using test::kSmallStack;
using test::Main;
using test::Repeat;

// glslang's preprocessed text, its directive lines (which it keeps) left out.
std::string GlslangExpansion(const std::string& text) {
  // glslang has to be started once per process before a shader object is made, and a static does
  // so on the first call however many rows follow.
  static const bool started = glslang::InitializeProcess();
  EXPECT_TRUE(started);
  glslang::TShader shader(EShLangFragment);
  // The shader keeps this pointer and does not copy the characters, so text must outlive the
  // preprocess call, as it does here.
  const char* s = text.c_str();
  shader.setStrings(&s, 1);
  std::string out;
  glslang::TShader::ForbidIncluder includer;
  const auto messages = EShMessages(EShMsgSuppressWarnings | EShMsgRelaxedErrors | EShMsgCascadingErrors);
  // Version 110 is only the default: forcing it is off, so a #version line in the text wins, and
  // the row on continued lines depends on that. The result is not looked at here; a run that
  // yields nothing shows up later as a token count of zero.
  shader.preprocess(GetDefaultResources(), 110, ENoProfile, false, false, messages, &out, includer);
  std::string code;
  for (size_t at = 0; at < out.size();) {
    // On a last line without a line end, find returns npos and the minimum takes the text's size
    // instead, so the line is still read and the loop then ends.
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    // Drops blank lines and lines whose first visible character is #, indented ones included.
    if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] != '#')
      code += line + "\n";
    at = end + 1;
  }
  return code;
}

TEST(ShaderTextReader, ExpandsMacrosAsGlslangsPreprocessorDoes) {
  struct Row {
    const char* name;
    std::string text;
    bool exact;  // no branch is hidden: the same tokens as glslang's
  };
  // In the first row A becomes B + B, then C * 2 + C * 2, then x * 2 + x * 2, which is seven
  // tokens. The rows marked false hide a branch from glslang or put macros in directive lines, and
  // there the reader may only count more, never less.
  const Row rows[] = {
      {"macros naming macros", "#define A B + B\n#define B C * 2\n#define C x\nfloat f(){ return A; }", true},
      {"a function-like macro in its own argument", "#define F(a) (a + a)\nfloat f(float x){ return F(F(F(x))); }",
       true},
      {"arguments holding brackets and commas", "#define G(a, b) a * b\nfloat f(float x){ return G(max(x, 1.0), (x, x)); }",
       true},
      {"a macro's name as an argument",
       "#define APPLY(f, v) f(v)\n#define SQ(v) v * v\nfloat f(float x){ return APPLY(SQ, x + 1.0); }", true},
      {"a macro that names itself", "#define x (x + 1.0)\n#define F(a) F(a + x)\nfloat f(float x){ return F(x); }", true},
      {"two macros naming each other", "#define a b + 1\n#define b a + 2\nfloat f(float a, float b){ return a * b; }",
       true},
      {"a function-like name without arguments", "#define F(v) v v\nfloat F = 1.0;\nfloat f(){ return F + F(2.0); }",
       true},
      {"a pasted name that is a macro", "#define CAT(a, b) a ## b\n#define AB 1.0 + 2.0\nfloat f(){ return CAT(A, B); }",
       true},
      {"pasted names and numbers", "#define N(a) v ## a\nfloat v1, v22;\nfloat f(){ return N(1) + N(22); }", true},
      {"empty arguments", "#define E(a, b) a b 1.0\nfloat f(){ return E(,) + E(-, ); }", true},
      {"arguments across lines", "#define F(a, b) a + b\nfloat f(){ return F(1.0,\n 2.0); }", true},
      {"defined again and undefined",
       "#define A 1.0\nfloat a = A;\n#undef A\n#define A 2.0 + 2.0\nfloat b = A;\n#undef A\nfloat A;", true},
      {"comments in bodies and calls", "#define F(a) a /* one */ + 1.0\nfloat f(){ return F(/* two */ 2.0); } // three",
       true},
      {"predefined names", "float f(){ return float(__LINE__ + __VERSION__ + __FILE__); }", true},
      {"a macro naming itself in arguments within arguments",
       "#define x (x + x)\n#define F(a) a\nfloat f(float y){ return F(F(F(F(x)))); }", true},
      {"continued lines, which glslang joins from 4.20", "#version 420\n#def\\\nine A x + \\\nx\nfloat f(float x){ return A; }",
       true},
      {"carriage-return line ends", "#define A x + x\r\nfloat f(float x){ return A; }\r\n", true},
      {"both branches of a conditional",
       "#ifdef GL_ES\n#define A x\n#else\n#define A x + x + x\n#endif\nfloat f(float x){ return A; }", false},
      {"macros in #if, #elif and #line", "#define ON 1\n#if ON && defined(ON)\nfloat a;\n#elif ON + 1\nfloat b;\n#endif\n"
                                         "#line ON\nfloat c;", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Joined beforehand because the reader takes text whose continued lines are already joined,
    // while glslang does its own joining.
    const ShaderTextReading ours = ReadShaderText(JoinContinuedLines(r.text));
    ASSERT_EQ(ours.refusal, "");
    // glslang's output is counted by the same reader, so both sides use one idea of a token. Its
    // directive lines are gone, so there is no macro left to expand and this call only counts.
    const ShaderTextReading theirs = ReadShaderText(GlslangExpansion(r.text));
    ASSERT_EQ(theirs.refusal, "");
    // An empty expansion would let the "more than" comparison below pass without proving anything.
    ASSERT_GT(theirs.tokens, 0u);
    if (r.exact)
      EXPECT_EQ(ours.tokens, theirs.tokens) << GlslangExpansion(r.text);
    else
      EXPECT_GT(ours.tokens, theirs.tokens) << GlslangExpansion(r.text);
  }
}

// Lines of macros each doubling the one before: 2^n tokens from a few bytes a line.
std::string Doubling(int lines) {
  std::string t = "#define A0 1\n";
  // A0 is written above, so lines counts every definition: Doubling(22) ends at A21, which stands
  // for 2^21 = 2,097,152 ones and one plus sign fewer.
  for (int i = 1; i < lines; ++i)
    t += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + "+A" + std::to_string(i - 1) + "\n";
  return t;
}

TEST(ShaderTextReader, ExpandsTheLinesOfIfElifAndLineWithinTheBound) {
  struct Row {
    const char* name;
    std::string text;
    // Zero can serve as the mark for a refusal because every accepted row ends in a declaration
    // and so has tokens.
    uint64_t tokens;  // 0: refused
  };
  const std::string deepest = "A21";
  const Row rows[] = {
      {"#if over 22 lines of doubling macros", Doubling(22) + "#if " + deepest + " > 0\n#endif\nfloat x;", 0},
      {"#elif over them", Doubling(22) + "#if 0\n#elif " + deepest + "\n#endif\nfloat x;", 0},
      {"#line over them", Doubling(22) + "#line " + deepest + "\nfloat x;", 0},
      {"eight copies of eight levels in one #if",
       [] {
         // Each level is eight copies of the one below in brackets, so B7 holds 8^7 = 2,097,152
         // ones and the #if line, with eight of B7, 16,777,216. This is growth by width, where the
         // doubling rows grow by depth.
         std::string t = "#define B0 1\n";
         for (int i = 1; i < 8; ++i) t += "#define B" + std::to_string(i) + " (" + Repeat("B" + std::to_string(i - 1) + "+", 7) + "B" + std::to_string(i - 1) + ")\n";
         return t + "#if " + Repeat("B7+", 7) + "B7\n#endif\nfloat x;";
       }(),
       0},
      // `defined ( A21 ) && defined A21`, then `float x ;`.
      {"the names after defined", Doubling(22) + "#if defined(" + deepest + ") && defined " + deepest + "\n#endif\nfloat x;",
       10},
      // `1 + 1 > 1`, `1 + 1`, then `float x ;`.
      {"a few levels", Doubling(2) + "#if A1 > 1\n#endif\n#line A0+1\nfloat x;", 11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ShaderTextReading reading;
    // The time limit matters as much as the answer: a reader that expanded everything first and
    // counted afterwards would also refuse, but late.
    EXPECT_TRUE(test::EndedWithin(test::TimeOf([&] { reading = ReadShaderText(r.text); }), test::kOverrun));
    if (r.tokens == 0) {
      EXPECT_NE(reading.refusal, "");
    } else {
      EXPECT_EQ(reading.refusal, "");
      EXPECT_EQ(reading.tokens, r.tokens);
    }
  }
}

TEST(ShaderTextReader, JoinsContinuedLinesAsTheDriverDoesInEveryVersion) {
  struct Join {
    const char* text;
    const char* joined;
  };
  // A backslash joins only when a line end follows it directly. The pairs \r\n and \n\r count as
  // one line end, while of two \n only the first goes. A blank after the backslash prevents the
  // join, of two backslashes the second one goes, and a backslash at the very end stays.
  const Join joins[] = {
      {"a\\\nb", "ab"},       {"a\\\r\nb", "ab"},   {"a\\\n\rb", "ab"},   {"a\\\rb", "ab"},
      {"a\\\n\nb", "a\nb"},   {"a\\ \nb", "a\\ \nb"}, {"a\\\\\nb", "a\\b"}, {"a\\", "a\\"},
  };
  for (const Join& j : joins) EXPECT_EQ(JoinContinuedLines(j.text), j.joined) << j.text;

  // Five continued lines of eight copies each make 32,768 terms once joined; read as white space
  // they would define nothing.
  const auto copies = [](bool continued) {
    // The line is broken inside the word define, so the directive exists only once the two halves
    // are joined.
    std::string t = std::string(continued ? "#def\\\nine" : "#define") + " A0 st.x" + Repeat("+st.x", 7) + "\n";
    for (int i = 1; i < 5; ++i)
      t += std::string(continued ? "#def\\\nine" : "#define") + " A" + std::to_string(i) + " " +
           Repeat("A" + std::to_string(i - 1) + "+", 7) + "A" + std::to_string(i - 1) + "\n";
    return t + "vec4 shader_main(){ return vec4(A4); }";
  };
  const ShaderTextReading plain = ReadShaderText(JoinContinuedLines(copies(false)));
  EXPECT_NE(plain.refusal, "");
  // Comparing the refusals, and not just that there is one, shows that both spellings expand alike
  // and meet the same bound.
  EXPECT_EQ(ReadShaderText(JoinContinuedLines(copies(true))).refusal, plain.refusal);
  // A comment continued onto the next line takes the directive there with it.
  EXPECT_EQ(ReadShaderText(JoinContinuedLines("// a note \\\n#define A x + x\nfloat A;")).tokens, 3u);
}

TEST(ShaderTextReader, EachLevelOfEveryConstructCountsBeforeConstantsFold) {
  struct Construct {
    const char* name;
    std::string (*text)(uint32_t n);
    // Zero for brackets, which leave nothing in the tree, and two for a conditional operator.
    uint32_t levels;  // each step nests this many more
  };
  // Brackets alone and the brackets a macro adds nest no tree, but 65 within one another are
  // refused all the same.
  const Construct constructs[] = {
      {"operators in a row", [](uint32_t n) { return Main("gl_FragColor = vec4(x" + Repeat("+x", n) + ");"); }, 1},
      {"constants in a row", [](uint32_t n) { return Main("gl_FragColor = vec4(1.0" + Repeat("+1.0", n) + ");"); }, 1},
      {"a constant initialized in a row", [](uint32_t n) { return "const float k = 1.0" + Repeat("*2.0", n) + ";\n"; }, 1},
      {"nested brackets", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("(", n) + "x" + Repeat(")", n) + ");"); }, 0},
      {"nested calls", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("abs(", n) + "x" + Repeat(")", n) + ");"); }, 1},
      {"unary operators", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("- ", n) + "x);"); }, 1},
      {"a chain of swizzles", [](uint32_t n) { return Main("vec4 v = vec4(x); gl_FragColor = v" + Repeat(".xyzw", n) + ";"); }, 1},
      {"conditional operators", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("x > 0.5 ? x : ", n) + "x);"); }, 2},
      {"assignments in a row", [](uint32_t n) { return Main(Repeat("x = ", n) + "1.0; gl_FragColor = vec4(x);"); }, 1},
      {"loops within loops", [](uint32_t n) { return Main(Repeat("for (int i = 0; i < 2; i++) ", n) + "x += 1.0;"); }, 1},
      {"blocks within blocks", [](uint32_t n) { return Main(Repeat("{", n) + "x += 1.0;" + Repeat("}", n)); }, 1},
      {"an else-if chain", [](uint32_t n) { return Main("if (x > 0.0) x = 0.0;" + Repeat(" else if (x > 1.0) x = 1.0;", n)); }, 1},
      {"an else-if chain of blocks",
       [](uint32_t n) { return Main("if (x > 0.0) { x = 0.0; }" + Repeat(" else if (x > 1.0) { x = 1.0; }", n) + " else { x = 2.0; }"); },
       1},
      {"macros within macros",
       [](uint32_t n) { return "#define F(a) (a)\n" + Main("gl_FragColor = vec4(" + Repeat("F(", n) + "x" + Repeat(")", n) + ");"); },
       0},
  };
  for (const Construct& c : constructs) {
    SCOPED_TRACE(c.name);
    // Subtracting the depth at 3 steps from that at 10 cancels what the surrounding function adds,
    // leaving seven steps: 7 for a construct of one level, 14 for the conditional operator and 0
    // for brackets.
    const ShaderTextReading three = ReadShaderText(c.text(3));
    const ShaderTextReading ten = ReadShaderText(c.text(10));
    ASSERT_EQ(three.refusal, "");
    ASSERT_EQ(ten.refusal, "");
    EXPECT_EQ(ten.depth - three.depth, 7 * c.levels);
    EXPECT_LT(ten.depth, 32u);
    // One step past the bound is refused even where a step adds no level to the depth, so brackets
    // and macro calls need a limit of their own.
    EXPECT_NE(ReadShaderText(c.text(kMaxShaderExpressionDepth + 1)).refusal, "");
  }
  // Statements one after another, and a chain that ends, nest no deeper.
  const uint32_t one = ReadShaderText(Main("if (x > 0.0) x = 0.0;")).depth;
  EXPECT_EQ(ReadShaderText(Main(Repeat("if (x > 0.0) x = 0.0; x = 1.0;", 20))).depth, one);
  EXPECT_EQ(ReadShaderText(Main(Repeat("if (x > 0.0) x = 0.0; else x = 1.0; x = 2.0;", 20))).depth, one);
}

TEST(ShaderTextReader, ReadsHostileTextQuicklyAndWithoutRecursing) {
  // These try to make the reader recurse, expand without end or run past the end of the text. A29
  // stands for 2^29 = 536,870,912 ones, and F( nested 5,000 deep multiplies by eight at each
  // level. The unfinished directives and the open comment stop where more input is expected, and
  // the stray closing brackets come first so that they cannot hide the long sum after them.
  const std::string texts[] = {
      std::string(kMaxShaderTextBytes, '('),
      Repeat("#define M M M\n", 1000) + "M",
      "#define F(a) a a a a a a a a\n" + Repeat("F(", 5000) + "x" + Repeat(")", 5000),
      Doubling(30) + "#if A29\n#endif\n",
      Repeat("#if 1\n", 10000) + Repeat("#endif\n", 10000),
      std::string("/* never closed") + Repeat("x", 1000),
      "#define A(",
      "#if defined(",
      ")))}}}]]]" + Repeat("x+", 1000),
      Repeat("else ", 20000),
      "#define x (x + x)\n#define F(a) a\n" + Repeat("F(", 30) + "x" + Repeat(")", 30),
      "1e+5",
  };
  // The reading must not recurse once per level or per call: 64 KiB is the least stack a
  // script's call into the library may find.
  std::vector<ShaderTextReading> readings;
  OnThreadStack(kSmallStack, [&] {
    for (const std::string& text : texts) {
      EXPECT_TRUE(test::EndedWithin(test::TimeOf([&] { readings.push_back(ReadShaderText(text)); }), 2 * test::kOverrun))
          << text.substr(0, 40);
    }
  });
  // A missing entry would make the indices below read past the end, so this check has to stop the
  // test.
  ASSERT_EQ(readings.size(), std::size(texts));
  // Only these must be refused: the open brackets, the two nested macro calls, the doubling #if
  // and the long sum. For the others it is enough that the reading ends in time on the small
  // stack, whatever it answers.
  for (size_t i : {0, 2, 3, 8, 10}) EXPECT_NE(readings[i].refusal, "") << texts[i].substr(0, 40);
}

}  // namespace
}  // namespace kelo
