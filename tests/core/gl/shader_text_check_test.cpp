// Shader text measured before the driver's compiler sees it: what shaders are made of passes, in
// every dialect the library and its items write, and text past a bound is refused with the bound
// it passes, whichever reading finds it, quickly and on a small stack; a text read again keeps
// its measure.
#include "core/gl/shader_text_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_shader_prelude.h"
#include "core/gl/shader_text_cost.h"
#include "support/thread_stack.h"
#include "tests/core/gl/shader_texts.h"
#include "utils/count_limits.h"
#include "tests/support/promised_bounds.h"

namespace kelo {
namespace {

using test::Main;
using test::Repeat;

TEST(ShaderTextCheck, WhatShadersAreMadeOfPassesInEveryDialect) {
  // Chosen to use what ordinary shaders contain: a helper function, a loop over an array, discard
  // and an else-if. The rows below wrap the same body in different headers, so a refusal in one
  // row points at the dialect and not at the body.
  const std::string fragment =
      "varying vec2 st;\nuniform sampler2D tex_src;\nuniform float weights[9];\n"
      "vec4 blur(vec2 at){ vec4 sum = vec4(0.0); for (int i = 0; i < 9; i++) sum += texture2D(tex_src, at + "
      "float(i) * vec2(0.001)) * weights[i]; return sum; }\n"
      "void main(){ vec4 c = blur(st); if (c.a < 0.5) discard; else if (c.r > 0.9) c.rgb = vec3(1.0); "
      "gl_FragColor = c; }\n";
  struct Row {
    const char* name;
    std::string text;
    uint32_t stage;
  };
  // The last row uses tex_src, st and gain without declaring them. A technique's piece is not a
  // whole shader, and it must pass the check even though it could not compile alone.
  const Row rows[] = {
      {"a legacy fragment shader", ApplyShaderPrelude(fragment, GL_FRAGMENT_SHADER, GLSLLayout::Legacy), GL_FRAGMENT_SHADER},
      {"the same with precision qualifiers",
       ApplyShaderPrelude("precision highp float;\n" + fragment, GL_FRAGMENT_SHADER, GLSLLayout::Legacy), GL_FRAGMENT_SHADER},
      {"a core fragment shader from its prelude's defines",
       "#version 330\n#define varying in\n#define texture2D texture\n#define gl_FragColor kelo_FragColor\n"
       "out vec4 kelo_FragColor;\n" + fragment,
       GL_FRAGMENT_SHADER},
      {"ES 1.00", "#version 100\nprecision mediump float;\n" + fragment, GL_FRAGMENT_SHADER},
      {"a text without a version", fragment, GL_FRAGMENT_SHADER},
      {"a vertex shader", "attribute vec2 P_quad; varying vec2 st;\nvoid main(){ st = P_quad; gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); }",
       GL_VERTEX_SHADER},
      {"a piece a technique assembles later", "void main(){ gl_FragColor = texture2D(tex_src, st) * gain; }",
       GL_FRAGMENT_SHADER},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTextMeasure m = MeasureShaderText(r.text, r.stage);
    EXPECT_EQ(m.refusal, "");
    // A range and not a number, because the rows differ in size; the lower end shows that the
    // nesting was really counted.
    EXPECT_GT(m.depth, 4u);
    EXPECT_LT(m.depth, 20u);
    EXPECT_GT(m.tokens, 10u);
    // The token count can be had by two calls, and they must agree on the same text and stage.
    EXPECT_EQ(m.tokens, ShaderTextTokens(r.text, r.stage));
  }
}

TEST(ShaderTextCheck, TextPastABoundIsRefusedWithTheBoundItPasses) {
  const std::string n = std::to_string(kMaxShaderTokens);
  struct Row {
    const char* name;
    std::string text;
    std::string refusal;
  };
  // Refusals are compared whole, so a row that meets a different bound first fails. W0 holds 4
  // names and each later macro four times as many, so W7 holds 4^8 = 65,536, and the commas nearly
  // double that. In the next row W3 is 8^4 = 4,096 tokens and F hands it to eight empty macros:
  // almost nothing is left in the result, but 32,768 tokens were copied on the way, which is why
  // the work has a bound apart from the result.
  const Row rows[] = {
      {"a long text", std::string(kMaxShaderTextBytes + 1, ' '),
       "the text is " + std::to_string(kMaxShaderTextBytes + 1) + " bytes, at most " + std::to_string(kMaxShaderTextBytes) +
           " are allowed"},
      {"macros that widen", "#define W0 x, x, x, x\n#define W1 W0, W0, W0, W0\n#define W2 W1, W1, W1, W1\n"
                            "#define W3 W2, W2, W2, W2\n#define W4 W3, W3, W3, W3\n#define W5 W4, W4, W4, W4\n"
                            "#define W6 W5, W5, W5, W5\n#define W7 W6, W6, W6, W6\n" + Main("f(W7);"),
       "its macros expand to more than " + n + " tokens"},
      {"macros expanded again and again",
       "#define W0 x x x x x x x x\n#define W1 W0 W0 W0 W0 W0 W0 W0 W0\n#define W2 W1 W1 W1 W1 W1 W1 W1 W1\n"
       "#define W3 W2 W2 W2 W2 W2 W2 W2 W2\n#define E(a)\n#define F(a) E(a) E(a) E(a) E(a) E(a) E(a) E(a) E(a)\n" +
           Main("F(W3)"),
       "expanding its macros makes more than " + std::to_string(4 * kMaxShaderTokens) + " tokens"},
      {"macros within macros", "#define F(a) G(a)\n#define G(a) a\n" + Main(Repeat("F(", 70) + "x" + Repeat(")", 70) + ";"),
       "its macros expand within one another more than " + std::to_string(kMaxShaderExpressionDepth) + " deep"},
      {"a deep expression", Main("x = x" + Repeat("+x", 2 * kMaxShaderExpressionDepth) + ";"),
       "its expressions or statements nest more than " + std::to_string(kMaxShaderExpressionDepth) + " levels deep"},
      {"a long else-if chain", Main("if (x > 0.0) x = 0.0;" + Repeat(" else if (x > 1.0) x = 1.0;", 400)),
       "its expressions or statements nest more than " + std::to_string(kMaxShaderExpressionDepth) + " levels deep"},
      {"structures within structures",
       [] {
         std::string t = "struct S0 { float f; };\n";
         // Each structure holds the one before it, so S99 is 100 structures deep although no
         // single declaration nests. The depth shows only when the types are followed.
         for (int i = 1; i < 100; ++i) t += "struct S" + std::to_string(i) + " { S" + std::to_string(i - 1) + " s; };\n";
         return t + "uniform S99 deep;\n" + Main("gl_FragColor = vec4(deep == deep);");
       }(),
       "its expressions or statements nest more than " + std::to_string(kMaxShaderExpressionDepth) + " levels deep"},
      {"functions that double when inlined",
       [] {
         std::string t = "float f0(float x){ return x; }\n";
         // Each function calls the one before it twice, so f16 inlined holds 2^16 = 65,536 copies
         // of f0 from 17 short lines. Counting the text's own tokens would not reveal it.
         for (int i = 1; i <= 16; ++i)
           t += "float f" + std::to_string(i) + "(float x){ return f" + std::to_string(i - 1) + "(x) * f" +
                std::to_string(i - 1) + "(x + 1.0); }\n";
         return t + "void main(){ gl_FragColor = vec4(f16(1.0)); }";
       }(),
       "its functions inlined and loops unrolled make more than " + std::to_string(kMaxShaderInlinedNodes) + " nodes"},
      {"a long chain of sines", Main(Repeat("x = sin(x * 1.5) + cos(x); ", 300)),
       "its calls of costly built-in functions, weighted and loops unrolled, cost more than " +
           std::to_string(kMaxShaderBuiltinCost)},
      {"a local array", Main("float big[10000]; big[int(x)] = x; gl_FragColor = vec4(big[0]);"),
       "its arrays and structures hold more than " + std::to_string(kMaxShaderVariableComponents) + " components"},
      {"a global array behind a macro", "#define N 1000000000\nfloat big[N];\n" + Main("gl_FragColor = vec4(big[0]);"),
       "its arrays and structures hold more than " + std::to_string(kMaxShaderVariableComponents) + " components"},
      {"a uniform array", "uniform vec4 big[100000];\n" + Main("gl_FragColor = big[int(x)];"),
       "its uniform arrays and blocks hold more than " + std::to_string(kMaxShaderUniformComponents) + " components"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(MeasureShaderText(r.text, GL_FRAGMENT_SHADER).refusal, r.refusal);
  }
  // At the bounds themselves, each passes.
  EXPECT_EQ(MeasureShaderText(std::string(kMaxShaderTextBytes, ' '), GL_FRAGMENT_SHADER).refusal, "");
  // This array is indexed by constants only, and may then be as large as the bound on all
  // variables.
  EXPECT_EQ(MeasureShaderText(Main("float big[" + std::to_string(kMaxShaderVariableComponents) +
                                   "]; big[1] = x; gl_FragColor = vec4(big[0]);"),
                              GL_FRAGMENT_SHADER)
                .refusal,
            "");
  // Here the index is computed at run time, and such an array is held to a bound of its own,
  // kMaxShaderIndexedVariable.
  EXPECT_EQ(MeasureShaderText(Main("float big[" + std::to_string(kMaxShaderIndexedVariable) +
                                   "]; big[int(x)] = x; gl_FragColor = vec4(big[0]);"),
                              GL_FRAGMENT_SHADER)
                .refusal,
            "");
}

TEST(ShaderTextCheck, TheCheckItselfIsQuickOnTheWorstTextsAndOnASmallStack) {
  // Each as large as the bounds let it be: what glslang reads is what the reader let through.
  struct Row {
    std::string text;
    bool refused;
  };
  // The first row's statement has seven operators and operands, so one statement for every ten
  // allowed nodes stays within the bound and makes a long text that must be read to its end. The
  // chain of 40 else-if links passes where 400 are refused in the test above. In the last row A
  // makes 4 copies and B nests it four times for 256, so B(B(x)) makes 256 * 256 = 65,536.
  const Row rows[] = {
      {Main(Repeat("x = x * 1.5 + 0.5; ", kMaxShaderInlinedNodes / 10)), false},
      // glslang's walks recurse over structures within structures; so does the driver's compiler.
      {[] {
         std::string t = "struct S0 { float f; };\n";
         // With 3,000 levels, a walk that recursed once per structure would need far more stack
         // than the thread below has, so the refusal has to come before such a walk.
         for (int i = 1; i < 3000; ++i) t += "struct S" + std::to_string(i) + " { S" + std::to_string(i - 1) + " s; };\n";
         return t + "uniform S2999 deep;\n" + Main("gl_FragColor = vec4(x); bool same = deep == deep;");
       }(),
       true},
      {Main("if (x > 0.0) x = 0.0;" + Repeat(" else if (x > 1.0) x = 1.0;", 40)), false},
      {"#define A(x) x x x x\n#define B(x) A(A(A(A(x))))\n" + Main("f(B(B(x)));"), true},
  };
  // Runs on a thread with a small stack, so recursion that grows with the text ends the test in a
  // crash and does not go unnoticed.
  test::OnThreadStack(test::kSmallStack, [&] {
    for (const Row& r : rows) {
      // Declared outside the timed call, so the result is still there to be checked after the
      // clock stops.
      ShaderTextMeasure m;
      EXPECT_TRUE(test::EndedWithin(test::TimeOf([&] { m = MeasureShaderText(r.text, GL_FRAGMENT_SHADER); }),
                                    2 * test::kOverrun))
          << r.text.substr(0, 40);
      EXPECT_EQ(!m.refusal.empty(), r.refused) << r.text.substr(0, 40) << ": " << m.refusal;
    }
  });
}

// A text measured before gives the same measure again, and a text one byte apart, or the same text
// for another stage, is measured for itself.
TEST(ShaderTextCheck, AMeasureBelongsToItsTextAndStage) {
  // Brackets around a single x: nested(2) gives x = ((x));. Only the number of levels differs
  // between the refused and the accepted text.
  const auto nested = [](uint32_t levels) {
    return Main("x = " + std::string(levels, '(') + "x" + std::string(levels, ')') + ";");
  };
  const std::string deep = nested(kMaxShaderExpressionDepth + 8), shallow = nested(8);
  // The second pass gives texts that were measured in the first, so a stored measure must bring
  // back the same answers, refusals included.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first reading" : "read again");
    EXPECT_NE(MeasureShaderText(deep, GL_FRAGMENT_SHADER).refusal, "");
    EXPECT_EQ(MeasureShaderText(shallow, GL_FRAGMENT_SHADER).refusal, "");
    // One text for two stages: gl_FragColor exists in a fragment shader only. Were a measure
    // stored under the text alone, the vertex call would be handed the fragment result and read
    // would be true.
    const std::string writes_colour = "void main(){ gl_FragColor = vec4(1.0); }\n";
    EXPECT_TRUE(MeasureShaderText(writes_colour, GL_FRAGMENT_SHADER).read);
    EXPECT_FALSE(MeasureShaderText(writes_colour, GL_VERTEX_SHADER).read) << "no fragment colour in a vertex shader";
  }
}

TEST(ShaderTextCheck, NeedShaderTextAndShaderTextAllowedNameTheCallAndTheBound) {
  EXPECT_NO_THROW(NeedShaderText("gl.shaderSource", "void main(){}", GL_FRAGMENT_SHADER));
  // The throwing form. If nothing is thrown, FAIL records that and leaves the test.
  try {
    NeedShaderText("gl.shaderSource", Main("float big[5000]; big[1] = 0.0;"), GL_FRAGMENT_SHADER);
    FAIL() << "not refused";
  } catch (const ShaderTextError& e) {
    // The message is the name of the call, a set phrase and then the measure's own refusal, so a
    // script's author sees both which call failed and which bound was passed.
    EXPECT_EQ(std::string(e.what()), "gl.shaderSource: the shader text is refused: its arrays and structures hold more than " +
                                         std::to_string(kMaxShaderVariableComponents) + " components");
  }
  // The form for callers that cannot take an exception: it answers true or false, here false for a
  // text one byte too long.
  EXPECT_TRUE(ShaderTextAllowed("test", "void main(){}", GL_VERTEX_SHADER));
  EXPECT_FALSE(ShaderTextAllowed("test", std::string(kMaxShaderTextBytes + 1, ' '), GL_VERTEX_SHADER));
}

}  // namespace
}  // namespace kelo
