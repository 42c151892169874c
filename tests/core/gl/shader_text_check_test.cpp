// Shader text measured before the driver's compiler sees it: what shaders are made of passes with
// its true depth, and text past a bound by any construct (operators in a row, brackets, calls,
// statements within statements, macros that nest, double, paste or hide in a conditional, functions
// that double when inlined, sheer length) is refused with the bound it passes, quickly and without
// recursing on the caller's stack.
#include "core/gl/shader_text_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/thread_stack.h"
#include "utils/count_limits.h"

namespace kelo {
namespace {

using test::OnThreadStack;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = 1024 * 1024;  // unoptimised, instrumented frames
#else
constexpr size_t kSmallStack = 64 * 1024;
#endif

std::string Repeat(const std::string& piece, uint32_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (uint32_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::string Main(const std::string& body) { return "void main(){ float x = 1.0; " + body + " }\n"; }

// n terms (or levels) of each construct, in a fragment shader's main.
struct Construct {
  const char* name;
  std::string (*text)(uint32_t n);
};

const Construct kConstructs[] = {
    {"operators in a row", [](uint32_t n) { return Main("gl_FragColor = vec4(x" + Repeat("+x", n) + ");"); }},
    {"nested brackets",
     [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("(", n) + "x" + Repeat(")", n) + ");"); }},
    {"nested calls", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("abs(", n) + "x" + Repeat(")", n) + ");"); }},
    {"unary operators", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("- ", n) + "x);"); }},
    {"a chain of swizzles", [](uint32_t n) { return Main("vec4 v = vec4(x); gl_FragColor = v" + Repeat(".xyzw", n) + ";"); }},
    {"conditional operators", [](uint32_t n) { return Main("gl_FragColor = vec4(" + Repeat("x > 0.5 ? x : ", n) + "x);"); }},
    {"assignments in a row", [](uint32_t n) { return Main(Repeat("x = ", n) + "1.0; gl_FragColor = vec4(x);"); }},
    {"loops within loops", [](uint32_t n) { return Main(Repeat("for (int i = 0; i < 2; i++) ", n) + "x += 1.0;"); }},
    {"blocks within blocks", [](uint32_t n) { return Main(Repeat("{", n) + "x += 1.0;" + Repeat("}", n)); }},
    {"macros that double",
     [](uint32_t n) {
       std::string t = "#define M0 x\n";
       for (uint32_t i = 1; i <= n; ++i) t += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "+M" + std::to_string(i - 1) + "\n";
       return t + Main("gl_FragColor = vec4(M" + std::to_string(n) + ");");
     }},
    {"function-like macros within one another",
     [](uint32_t n) {
       return "#define F(a) (a)\n" + Main("gl_FragColor = vec4(" + Repeat("F(", n) + "x" + Repeat(")", n) + ");");
     }},
    {"macros naming macros",
     [](uint32_t n) {
       std::string t = "#define M0 x\n";
       for (uint32_t i = 1; i <= n; ++i) t += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
       return t + Main("gl_FragColor = vec4(M" + std::to_string(n) + ");");
     }},
};

TEST(ShaderTextCheck, EveryConstructPassesShallowAndIsRefusedPastTheDepth) {
  for (const Construct& c : kConstructs) {
    SCOPED_TRACE(c.name);
    const ShaderTextMeasure shallow = MeasureShaderText(c.text(3));
    EXPECT_EQ(shallow.refusal, "");
    EXPECT_GT(shallow.depth, 0u);
    EXPECT_LT(shallow.depth, 16u);
    // Doubling macros double the depth with each line: a handful already reach past it.
    const uint32_t past = std::string(c.name) == "macros that double" ? 7 : kMaxShaderExpressionDepth + 1;
    const ShaderTextMeasure deep = MeasureShaderText(c.text(past));
    EXPECT_NE(deep.refusal, "") << "depth " << deep.depth;
  }
}

TEST(ShaderTextCheck, MeasuresTheDepthOfWhatShadersAreMadeOf) {
  struct Row {
    const char* text;
    uint32_t depth;
  };
  // A name or number is one level; each operator, call, index, field and block above it one more.
  const Row rows[] = {
      {"void main(){}", 2},
      {"void main(){ gl_FragColor = vec4(1.0); }", 4},
      {"void main(){ gl_FragColor = a + b * c; }", 5},
      {"void main(){ gl_FragColor = (a + b) * c; }", 5},
      {"void main(){ gl_FragColor = texture2D(t, uv).rgb * w.x; }", 6},
      // Operators of one precedence in a row are a chain; statements and commas end it.
      {"void main(){ a = b + c + d; e = f; g(h + i, j); }", 5},
      {"void main(){ a = b = c = d; }", 5},
      {"void main(){ a = - - b; }", 5},
      {"void main(){ if (a) if (b) c = d; }", 5},
      // Comments and directives hold no expressions.
      {"#version 120\n// (((((\n/* a+a+a+a */ void main(){}", 2},
      // A file-level initializer is an expression too.
      {"float y = a * b;", 3},
      {"#define P (a+b)\nvoid main(){ c = P * P; }", 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const ShaderTextMeasure m = MeasureShaderText(r.text);
    EXPECT_EQ(m.refusal, "");
    EXPECT_EQ(m.depth, r.depth);
  }
}

TEST(ShaderTextCheck, CountsTokensAfterMacrosAndInlining) {
  struct Row {
    const char* name;
    std::string text;
    bool refused;
  };
  // Macros and functions that multiply what the compiler gets, each step a few bytes.
  const auto widening_defines = [](int lines) {
    std::string t = "#define W0 x\n";
    for (int i = 1; i <= lines; ++i)
      t += "#define W" + std::to_string(i) + " W" + std::to_string(i - 1) + ", W" + std::to_string(i - 1) + ", W" +
           std::to_string(i - 1) + ", W" + std::to_string(i - 1) + "\n";
    return t;
  };
  const auto widening_macros = [&](int lines) {
    return widening_defines(lines) + "void main(){ f(W" + std::to_string(lines) + "); }";
  };
  const auto doubling_functions = [](int n) {
    std::string t = "float f0(float x){ return x; }\n";
    for (int i = 1; i <= n; ++i)
      t += "float f" + std::to_string(i) + "(float x){ return f" + std::to_string(i - 1) + "(x) * f" +
           std::to_string(i - 1) + "(x + 1.0); }\n";
    return t + "void main(){ gl_FragColor = vec4(f" + std::to_string(n) + "(1.0)); }";
  };
  const Row rows[] = {
      {"macros widening a few times", widening_macros(3), false},
      {"macros widening many times", widening_macros(9), true},
      {"functions doubling a few times", doubling_functions(4), false},
      {"functions doubling many times", doubling_functions(16), true},
      // Declared first and defined last, callee after caller.
      {"functions doubling, defined in reverse",
       [] {
         std::string t;
         for (int i = 0; i <= 16; ++i) t += "float f" + std::to_string(i) + "(float x);\n";
         t += "void main(){ gl_FragColor = vec4(f16(1.0)); }\n";
         for (int i = 16; i >= 1; --i)
           t += "float f" + std::to_string(i) + "(float x){ return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x); }\n";
         return t + "float f0(float x){ return x; }\n";
       }(),
       true},
      // A name pasted together from two halves is the macro it names (one pasting macro a
      // level: the one that made a name is not expanded again within what it names).
      {"a pasted name",
       "#define W0 x\n" +
           [] {
             std::string t;
             for (int i = 1; i <= 9; ++i) {
               const std::string paste = "C" + std::to_string(i) + "(W, " + std::to_string(i - 1) + ")";
               t += "#define C" + std::to_string(i) + "(a, b) a ## b\n#define W" + std::to_string(i) + " " + paste +
                    ", " + paste + ", " + paste + ", " + paste + "\n";
             }
             return t;
           }() + "void main(){ f(W9); }",
       true},
      // Which branch the driver takes is unknown: a macro defined in both counts with both.
      {"a large body behind a conditional",
       widening_defines(7) + "#ifdef BIG\n#define M W7\n#else\n#define M x\n#endif\nvoid main(){ f(M, M, M); }", true},
      {"the same text without the conditional", widening_defines(7) + "#define M x\nvoid main(){ f(M, M, M); }", false},
      // The engine's rule for a macro that names itself: it is not expanded again.
      {"a macro that names itself", "#define x (x + 1.0)\n#define F(a) F(a + x)\nvoid main(){ y = F(x); }", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTextMeasure m = MeasureShaderText(r.text);
    EXPECT_EQ(!m.refusal.empty(), r.refused) << m.refusal << " tokens " << m.tokens;
  }
}

TEST(ShaderTextCheck, RefusesLongTextBeforeReadingIt) {
  const std::string longest(kMaxShaderTextBytes, ' ');
  EXPECT_EQ(MeasureShaderText(longest).refusal, "");
  const ShaderTextMeasure m = MeasureShaderText(longest + " ");
  EXPECT_EQ(m.refusal, "the text is " + std::to_string(kMaxShaderTextBytes + 1) + " bytes, at most " +
                           std::to_string(kMaxShaderTextBytes) + " are allowed");
}

TEST(ShaderTextCheck, ReadsHostileTextQuicklyAndWithoutRecursing) {
  const std::string texts[] = {
      std::string(kMaxShaderTextBytes, '('),
      Repeat("#define M M M\n", 1000) + "M",
      [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) t += "float f" + std::to_string(i + 1) + "(){ return f" + std::to_string(i) + "(); }\n";
        return t;
      }(),
      "#define F(a) a a a a a a a a\n" + Repeat("F(", 5000) + "x" + Repeat(")", 5000),
      std::string("/* never closed") + Repeat("x", 1000),
      "#define A(",
      ")))}}}]]]" + Repeat("x+", 1000),
  };
  // The reading must not recurse once per level or per call: 64 KiB is the least stack a
  // script's call into the library may find.
  std::vector<std::string> refusals;
  OnThreadStack(kSmallStack, [&] {
    for (const std::string& text : texts) {
      const auto start = std::chrono::steady_clock::now();
      refusals.push_back(MeasureShaderText(text).refusal);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << text.substr(0, 40);
    }
  });
  ASSERT_EQ(refusals.size(), std::size(texts));
  EXPECT_NE(refusals[0], "");
  EXPECT_NE(refusals[3], "");
  EXPECT_NE(refusals[6], "");
}

TEST(ShaderTextCheck, NeedShaderTextNamesTheCallAndTheBound) {
  EXPECT_NO_THROW(NeedShaderText("gl.shaderSource", "void main(){}"));
  try {
    NeedShaderText("gl.shaderSource", Main("x = x" + Repeat("+x", 2 * kMaxShaderExpressionDepth) + ";"));
    FAIL() << "not refused";
  } catch (const ShaderTextError& e) {
    EXPECT_EQ(std::string(e.what()), "gl.shaderSource: the shader text is refused: its expressions nest or chain more than " +
                                         std::to_string(kMaxShaderExpressionDepth) + " levels deep");
  }
  EXPECT_TRUE(ShaderTextAllowed("test", "void main(){}"));
  EXPECT_FALSE(ShaderTextAllowed("test", std::string(kMaxShaderTextBytes + 1, ' ')));
}

}  // namespace
}  // namespace kelo
