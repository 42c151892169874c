// What glslang builds of shader text, measured on its tree: every `else if` link nests a level,
// the storage of arrays and structures is counted whole wherever they are declared (saturating,
// never wrapping), the largest function is counted with what it calls inlined, text of another
// dialect or with errors glslang can go on from is measured whole, and a caller on a small stack
// is safe however deep the tree.
#include "core/gl/shader_text_tree.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_cost.h"
#include "support/thread_stack.h"
#include "tests/core/gl/shader_texts.h"

namespace kelo {
namespace {

using test::Repeat;

ShaderTree Fragment(const std::string& text) { return MeasureShaderTree(text, GL_FRAGMENT_SHADER); }

std::string ElseIfChain(uint32_t links) {
  return "varying float v; void main(){ float x = v; if (x > 0.0) x = 0.0;" + Repeat(" else if (x > 1.0) x = 1.0;", links) +
         " gl_FragColor = vec4(x); }";
}

TEST(ShaderTextTree, EveryElseIfLinkNestsALevelOnTheTree) {
  const ShaderTree ten = Fragment(ElseIfChain(10));
  const ShaderTree fifty = Fragment(ElseIfChain(50));
  ASSERT_TRUE(ten.read);
  ASSERT_TRUE(fifty.read);
  EXPECT_EQ(fifty.depth - ten.depth, 40u);
  // A variable's structures within structures nest as deep, used or not.
  std::string nested = "struct S0 { float f; };\n";
  for (int i = 1; i < 100; ++i) nested += "struct S" + std::to_string(i) + " { S" + std::to_string(i - 1) + " s; };\n";
  EXPECT_GE(Fragment(nested + "S99 deep;\nvoid main(){}").depth, 100u);
  EXPECT_LT(Fragment(nested + "void main(){}").depth, 8u);
  // glslang folds constants as it parses: a sum of them is one node here.
  EXPECT_LT(Fragment("void main(){ gl_FragColor = vec4(1.0" + Repeat(" + 1.0", 200) + "); }").depth, 8u);
}

TEST(ShaderTextTree, ArraysAndStructuresCountWholeWhereverTheyAreDeclared) {
  struct Row {
    const char* name;
    std::string text;
    uint64_t variables, uniforms;
  };
  const std::string use = "void main(){ gl_FragColor = vec4(";
  const Row rows[] = {
      {"a global array", "float big[1000000000];\n" + use + "big[0]); }", 1000000000, 0},
      {"a local array", use + "0.0); float big[10000]; big[1] = 1.0; gl_FragColor.x = big[1]; }", 10000, 0},
      {"a local array left unused", use + "0.0); float big[10000]; }", 0, 0},
      {"an array of arrays", "vec4 big[1000][1000];\n" + use + "big[0][0]); }", 4000000, 0},
      {"an array sized by its use", "float big[];\n" + use + "big[99999]); }", 100000, 0},
      {"an array sized by a constant expression", "const int N = 1000 * 1000;\nfloat big[N];\n" + use + "big[0]); }",
       1000000, 0},
      {"a parameter and a result",
       "float[500] f(float a[300]) { float r[500]; r[0] = a[0]; return r; }\n" + use + "f(float[300](0.0" +
           Repeat(", 0.0", 299) + "))[0]); }",
       300 + 500 + 500, 0},
      {"structures within structures",
       "struct A { vec4 v[10]; float f; };\nstruct B { A a[10]; mat4 m; };\nB b[10];\n" + use + "b[0].a[0].v[0]); }",
       10 * (10 * 41 + 16), 0},
      {"a uniform array and a block",
       "#version 330 compatibility\nuniform float u[3000];\nuniform Block { vec4 w[100]; mat4 m; };\n" + use + "u[0] * w[0]); }",
       0, 3000 + 416},
      {"sizes past any count", "float big[2000000000][2000000000][2000000000];\n" + use + "big[0][0][0]); }",
       uint64_t{1} << 60, 0},
      {"plain variables", "uniform vec4 a; uniform mat4 b; vec4 c;\n" + use + "a + b[0] + c); }", 0, 0},
      // The driver sizes its own by its limits.
      {"built-in arrays", use + "gl_TexCoord[0] + gl_LightSource[0].ambient); gl_FragData[1] = vec4(0.0); }", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTree tree = Fragment(r.text);
    ASSERT_TRUE(tree.ran);
    EXPECT_EQ(tree.variables, r.variables);
    EXPECT_EQ(tree.uniforms, r.uniforms);
  }
}

TEST(ShaderTextTree, TheLargestFunctionCountsWithWhatItCallsInlined) {
  // Each function calls the one before twice: n levels make 2^n copies of the first.
  const auto doubling = [](int n, bool reversed) {
    std::string t;
    for (int i = 0; i <= n; ++i) t += "float f" + std::to_string(i) + "(float x);\n";
    std::string bodies = "float f0(float x){ return x * 2.0; }\n";
    for (int i = 1; i <= n; ++i)
      bodies += "float f" + std::to_string(i) + "(float x){ return f" + std::to_string(i - 1) + "(x) + f" +
                std::to_string(i - 1) + "(x); }\n";
    const std::string main = "void main(){ gl_FragColor = vec4(f" + std::to_string(n) + "(1.0)); }\n";
    return reversed ? t + main + bodies : t + bodies + main;
  };
  const ShaderTree four = Fragment(doubling(4, false));
  const ShaderTree eight = Fragment(doubling(8, false));
  ASSERT_TRUE(four.read);
  EXPECT_GT(eight.inlined, 12 * four.inlined);
  EXPECT_LT(eight.inlined, 20 * four.inlined);
  EXPECT_EQ(Fragment(doubling(8, true)).inlined, eight.inlined);
  // Sixty doublings saturate; a function calling itself, which glslang refuses, ends the count.
  EXPECT_GT(Fragment(doubling(60, false)).inlined, uint64_t{1} << 40);
  const ShaderTree recursive = Fragment("float f(float x){ return f(x) + f(x); }\nvoid main(){ gl_FragColor = vec4(f(1.0)); }");
  EXPECT_LT(recursive.inlined, 40u);
}

// A read or write at a computed index counts the components of what it indexes, as often as the
// loops around it may be unrolled: a loop's count where constants give it, at least two and at
// most the unrolling limit; a call in a loop counts the callee's accesses as often.
TEST(ShaderTextTree, ComputedIndicesCountAsOftenAsTheLoopsAroundThemRepeat) {
  const auto indexed = [](const std::string& globals, const std::string& body) {
    return Fragment("varying vec2 st;\nfloat a[16];\nuniform float u[512];\n" + globals +
                    "void main(){ float y = st.y; int k = int(st.x); " + body + " gl_FragColor = vec4(a[1]); }");
  };
  struct Row {
    const char* name;
    std::string globals;
    std::string body;
    uint64_t indexed;
    uint32_t loops;
  };
  const Row rows[] = {
      {"one write", "", "a[int(y)] = y;", 16, 0},
      {"at a constant index", "", "a[3] = y; a[2 + 1] = y;", 0, 0},
      {"a uniform array, indexed where it is", "", "y = u[int(y)];", 0, 0},
      {"a vector", "", "vec4 v = vec4(y); y = v[k];", 4, 0},
      {"a read and a write", "", "a[int(y)] = a[k];", 32, 0},
      {"in a loop of 4", "", "for (int i = 0; i < 4; i++) a[i] = y;", 64, 1},
      {"in a loop to 3 inclusive", "", "for (int i = 0; i <= 3; i++) a[i] = y;", 64, 1},
      {"in a loop counting down by 3", "", "for (int i = 10; i > 0; i -= 3) a[i] = y;", 64, 1},
      {"in a loop of one, counted twice", "", "for (int i = 0; i < 1; i++) a[i] = y;", 32, 1},
      {"in a loop of 1000, as often as the driver unrolls", "", "for (int i = 0; i < 1000; i++) a[k] = y;",
       16 * kShaderUnrollLimit, 1},
      {"in a loop it cannot count", "", "for (int i = 0; i < k; i++) a[i] = y;", 16 * kShaderUnrollLimit, 1},
      {"in a while loop", "", "while (y > 0.0) { a[k] = y; y -= 1.0; }", 16 * kShaderUnrollLimit, 1},
      {"in loops of 2 and 3", "", "for (int i = 0; i < 2; i++) for (int j = 0; j < 3; j++) a[i + j] = y;", 96, 2},
      {"a call in a loop of 4", "float f(int i){ return a[i]; }\n", "for (int i = 0; i < 4; i++) y += f(i);", 64, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTree t = indexed(r.globals, r.body);
    EXPECT_TRUE(t.read);
    EXPECT_EQ(t.indexed, r.indexed);
    EXPECT_EQ(t.loops, r.loops);
    EXPECT_EQ(t.indexed_variable, r.indexed == 0 ? 0u : r.name == std::string("a vector") ? 4u : 16u);
  }
  // A loop's body counts as often in the function's nodes.
  const auto nodes = [](uint32_t count) {
    return Fragment("varying float v; void main(){ float y = v; for (int i = 0; i < " + std::to_string(count) +
                    "; i++) { " + Repeat("y = y * v + 1.0; ", 100) + "} gl_FragColor = vec4(y); }")
        .inlined;
  };
  EXPECT_GT(nodes(16), 7 * nodes(2));
  EXPECT_EQ(nodes(1000), nodes(kShaderUnrollLimit));
}

// A call of a built-in function the driver expands expensively counts its weight for each
// component it gives, as often as the loops around it repeat and its function is called; cheap
// built-ins and calls glslang folds to a constant count nothing.
TEST(ShaderTextTree, CostlyBuiltInCallsCountTheirWeightByComponentAndRepeat) {
  const auto builtins = [](const std::string& globals, const std::string& body) {
    const ShaderTree t = Fragment("varying vec2 st;\n" + globals + "void main(){ float y = st.y; vec4 v = vec4(st, 1.0, 2.0); " +
                                  body + " gl_FragColor = v * y; }");
    EXPECT_TRUE(t.read);
    return t.builtins;
  };
  const uint64_t sine = builtins("", "y = sin(y);");
  EXPECT_GT(sine, 0u);
  struct Row {
    const char* name;
    std::string globals;
    std::string body;
    uint64_t sines;  // as many as one sine of a float costs
  };
  const Row rows[] = {
      {"cheap built-ins", "", "y = sqrt(y) + abs(y) + floor(y) + inversesqrt(y) + texture2D(s, st).x;", 0},
      {"folded to a constant", "", "y += sin(1.0) + pow(2.0, 3.0);", 0},
      {"a sine and a cosine", "", "y = sin(y) + cos(y);", 2},
      {"a sine of a vec4", "", "v = sin(v);", 4},
      {"a sine in a loop of 3", "", "for (int i = 0; i < 3; i++) y = sin(y);", 3},
      {"a sine in a loop it cannot count", "", "for (int i = 0; i < int(y); i++) y = sin(y);", kShaderUnrollLimit},
      {"a function of a sine called twice", "float f(float y){ return sin(y); }\n", "y = f(y) + f(y + 1.0);", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(builtins("uniform sampler2D s;\n" + r.globals, r.body), r.sines * sine);
  }
  // Two-argument atan costs more than the one-argument one, and a tangent more than a sine.
  EXPECT_GT(builtins("", "y = atan(y, st.x);"), builtins("", "y = atan(y);"));
  EXPECT_GT(builtins("", "y = tan(y);"), sine);
}

// Matrix operations the driver expands into many multiplies count with the costly built-ins, a
// product of matrices by its multiplies, as often as the loops around it repeat; a matrix times a
// vector, a scalar or another's sum counts nothing.
TEST(ShaderTextTree, MatrixOperationsCountByWhatTheyMultiply) {
  const auto cost = [](const std::string& version, const std::string& body) {
    const bool in_out = version.find("150") != std::string::npos;
    const ShaderTree t = Fragment(version + (in_out ? "in vec2 st; out vec4 o;\n" : "varying vec2 st;\n") +
                                  "uniform mat4 u; void main(){ mat4 m = u * st.x; mat3 k = mat3(m[0].xyz, m[1].xyz, m[2].xyz); vec4 v = m[1]; " +
                                  body + (in_out ? " o = v + m[0] + vec4(k[0], 1.0); }" : " gl_FragColor = v + m[0] + vec4(k[0], 1.0); }"));
    EXPECT_TRUE(t.read);
    return t.builtins;
  };
  const uint64_t none = cost("", "");
  const uint64_t mat4 = cost("", "m = m * u;") - none;
  EXPECT_GT(mat4, 0u);
  EXPECT_EQ(cost("", "m *= u;") - none, mat4);
  EXPECT_EQ(cost("", "for (int i = 0; i < 3; i++) m = m * u;") - none, 3 * mat4);
  EXPECT_GT(mat4, cost("", "k = k * k;") - none);
  EXPECT_GT(cost("", "k = k * k;"), none);
  EXPECT_GT(cost("", "m = matrixCompMult(m, u);"), none);
  EXPECT_EQ(cost("", "v = m * v + v * m + m[2] * 2.0 - v;"), none);
  EXPECT_GT(cost("#version 120\n", "m = transpose(m) + outerProduct(v, v);"), cost("#version 120\n", ""));
  const uint64_t none150 = cost("#version 150\n", "");
  EXPECT_GT(cost("#version 150\n", "m = inverse(m);") - none150, mat4);
  EXPECT_GT(cost("#version 150\n", "v.x = determinant(m);"), none150);
}

// What each body adds to the weighted cost of `before` + body + `after`, a text glslang reads whole.
struct Quarters {
  const char* body;
  uint64_t quarters;
};
void ExpectQuarters(const std::string& before, const std::string& after, std::initializer_list<Quarters> rows) {
  const auto cost = [&](const std::string& body) {
    const ShaderTree t = Fragment(before + body + after);
    EXPECT_TRUE(t.read);
    return t.builtins;
  };
  const uint64_t none = cost("");
  for (const Quarters& r : rows) {
    SCOPED_TRACE(r.body);
    EXPECT_EQ(cost(r.body) - none, r.quarters);
  }
}

// Arithmetic on a matrix's components costs the driver an operation a component, where a
// vector's is one: each counts by its components, as often as the loops around it repeat.
TEST(ShaderTextTree, ComponentWiseMatrixArithmeticCountsByComponents) {
  ExpectQuarters("#version 120\nvarying vec2 st;\nuniform mat4 u; void main(){ float x = st.x; mat4 m = u * x; "
                 "mat3 k = mat3(m); mat2 h = mat2(m); vec4 v = m[1]; ",
                 " gl_FragColor = v + m[0] + vec4(k[0], h[0]); }",
                 {
                     {"m = m + u;", 1}, {"m += u;", 1}, {"m = x + m;", 1}, {"m = m - u;", 2}, {"m -= u;", 2},
                     {"m = m * x;", 1}, {"m = 2.0 * m;", 1}, {"m *= x;", 1}, {"m = m / u;", 1}, {"m /= x;", 1},
                     {"m = -m;", 1}, {"m++; --m;", 2}, {"v.x = m == u ? 1.0 : 0.0;", 2}, {"v.x = m != u ? 1.0 : 0.0;", 2},
                     {"k = k + k;", 1}, {"h = h - h;", 1}, {"for (int i = 0; i < 3; i++) m += u;", 3},
                     // Vectors and a matrix's columns are one operation each.
                     {"v = v + v * x - m[2] / x; v = -v;", 0},
                 });
}

// A whole array or structure compared costs the driver with the square of its components, one
// assigned with their count; an element or a member costs what its own type does.
TEST(ShaderTextTree, WholeArraysAndStructuresComparedOrAssignedCountByComponents) {
  ExpectQuarters("#version 120\nvarying vec2 st;\nuniform float u[32]; uniform float v[32];\n"
                 "struct S { vec4 a; vec4 b; }; uniform S s; uniform S t;\n"
                 "void main(){ float y = st.y; float a[32]; S w; ",
                 " gl_FragColor = vec4(y); }",
                 {
                     {"y += u == v ? 1.0 : 0.0;", 32 * 32 / 4},
                     {"y += u != v ? 1.0 : 0.0;", 32 * 32 / 4},
                     {"y += s == t ? 1.0 : 0.0;", 8 * 8 / 4},
                     {"a = u; y += a[1];", 2},
                     {"w = s; y += w.a.x;", 1},
                     {"for (int i = 0; i < 3; i++) { a = u; y += a[i]; }", 6},
                     {"y += u[1] == v[2] ? 1.0 : 0.0; y += s.a == t.b ? 1.0 : 0.0; a[0] = u[0];", 0},
                 });
}

// The driver gives a desktop text `determinant` from 1.20 and `inverse` from 1.40, where glslang
// knows them from 1.50: such calls count at the text's own version as they do at 1.50, a function
// of the text's own of that name counts as what it does, and an error stays an error.
TEST(ShaderTextTree, MatrixBuiltInsTheDriverGivesEarlierCountAtTheTextsVersion) {
  const auto measure = [](const std::string& version, const std::string& globals, const std::string& body) {
    return Fragment("#version " + version + "\nvarying vec2 st;\nuniform mat4 u;\n" + globals +
                    "void main(){ mat4 m = u * st.x; vec4 v = m[1]; " + body + " gl_FragColor = v + m[0]; }");
  };
  const uint64_t inverse = measure("150", "", "m = inverse(m);").builtins - measure("150", "", "").builtins;
  const uint64_t determinant = measure("150", "", "v.x = determinant(m);").builtins - measure("150", "", "").builtins;
  EXPECT_EQ(inverse, 60u);
  EXPECT_EQ(determinant, 4u);
  struct Row {
    const char* name;
    std::string version, globals, body;
    bool read;
    uint64_t builtins;
  };
  const Row rows[] = {
      {"an inverse at 1.40", "140", "", "m = inverse(m);", true, inverse},
      {"an inverse of each size at 1.40", "140", "", "m = inverse(m); mat3 k = inverse(mat3(m)); mat2 h = inverse(mat2(m)); v.xy += k[0].xy + h[0];",
       true, inverse + 11 + 2},
      {"a determinant at 1.20", "120", "", "v.x = determinant(m);", true, determinant},
      {"both at 1.40, in a loop of 3", "140", "", "for (int i = 0; i < 3; i++) { m = inverse(m); v.x += determinant(m); }",
       true, 3 * (inverse + determinant)},
      {"both in a function called twice", "140", "mat4 f(mat4 a){ return inverse(a) * determinant(a); }\n",
       "m = f(m) + f(u);", true, 2 * (inverse + determinant + 1) + 1},
      {"an inverse at 1.40 beside an error", "140", "", "m = inverse(m); v = unknown(v);", false, inverse},
      {"an inverse named by pasting tokens", "140", "#define CALL(a) inv##a\n", "m = CALL(erse)(m);", true, inverse},
      // The driver refuses these as glslang does.
      {"an inverse at 1.30", "130", "", "m = inverse(m);", false, 0},
      {"a determinant at 1.10", "110", "", "v.x = determinant(m);", false, 0},
      {"a function of the text's own named inverse", "140", "mat4 inverse(mat4 a){ return a; }\n", "m = inverse(m);", true, 0},
  };
  const uint64_t none = measure("140", "", "").builtins;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTree t = measure(r.version, r.globals, r.body);
    EXPECT_EQ(t.read, r.read);
    EXPECT_EQ(t.builtins - none, r.builtins);
  }
}

// The bit, packing, gather and extended-arithmetic built-ins, an integer's quotient or remainder,
// fwidth, and the double's ldexp, frexp, roundEven and matrix products count by their measured
// weight a component, a read of a cube texture by its own, as often as the loops around them
// repeat; fma, interpolateAt*, dFdx, a 2D texture's reads and a float's quotient count nothing.
const char* const kBitTextBefore =
    "#version 400\n#extension GL_ARB_shading_language_packing : enable\nin vec2 st; out vec4 o; uniform sampler2D s;\n"
    "uniform samplerCube cb; uniform samplerCubeShadow cz;\n"
    "void main(){ vec4 v = vec4(st, st * 2.0); vec4 w = v.wzyx; ivec4 e = ivec4(v * 100.0); ivec4 k = e.yzwx + 1; "
    "uvec4 u = uvec4(e); uvec4 q = u.wxyz + 1u; uvec4 c = q; dvec4 d = dvec4(v); dmat4 dm = dmat4(d, d, d, d); "
    "float y = st.y; int i = e.x; ";
const char* const kBitTextAfter = " o = v + vec4(e) + vec4(u) + vec4(d) + vec4(dm[0]) + vec4(y) + vec4(i); }";

TEST(ShaderTextTree, BitPackingGatherCubeReadsAndIntegerDivisionCountTheirWeight) {
  ExpectQuarters(kBitTextBefore, kBitTextAfter,
                 {
                     {"v = ldexp(v, e);", 4 * 5},
                     {"d = ldexp(d, e);", 4 * 14},
                     {"v = frexp(v, e);", 4 * 1},
                     {"d = frexp(d, e);", 4 * 3},
                     {"d = roundEven(d);", 4 * 3},
                     {"e = bitCount(e);", 4 * 3},
                     {"e = findMSB(e);", 4 * 2},
                     {"e = findLSB(u);", 4 * 2},
                     {"e = bitfieldExtract(e, 1, 3);", 4 * 2},
                     {"e = bitfieldInsert(e, k, 1, 3);", 4 * 1},
                     {"e = bitfieldReverse(e);", 4 * 3},
                     {"u = uaddCarry(u, q, c);", 4 * 2},
                     {"u = usubBorrow(u, q, c);", 4 * 2},
                     {"umulExtended(u, q, c, u);", 4 * 3},
                     {"imulExtended(e, k, e, k);", 4 * 3},
                     {"v = textureGather(s, st);", 4 * 2},
                     {"v = textureGatherOffset(s, st, ivec2(1));", 4 * 2},
                     {"v = textureGatherOffsets(s, st, ivec2[4](ivec2(1), ivec2(2), ivec2(3), ivec2(4)));", 4 * 3},
                     {"y += float(packUnorm4x8(v));", 10},
                     {"y += float(packSnorm4x8(v));", 9},
                     {"y += float(packUnorm2x16(st));", 2},
                     {"y += float(packSnorm2x16(st));", 3},
                     {"y += float(packHalf2x16(st));", 16},
                     {"v = unpackUnorm4x8(u.x);", 4 * 1},
                     {"v = unpackSnorm4x8(u.x);", 4 * 2},
                     {"v.xy = unpackUnorm2x16(u.x) + unpackSnorm2x16(u.y);", 2 * 1 + 2 * 1},
                     {"v.xy = unpackHalf2x16(u.x);", 2 * 3},
                     {"v = fwidth(v);", 4 * 3},
                     {"e = e / k;", 4 * 17},
                     {"e %= k;", 4 * 17},
                     {"u = u / q;", 4 * 17},
                     {"i = i / e.y + i % k.x;", 2 * 17},
                     // By a constant, a multiply and shifts.
                     {"e = e / 7 + e % ivec4(3); i /= 2;", 4 * 3 + 4 * 3 + 3},
                     {"for (int j = 0; j < 3; j++) e = bitCount(e);", 3 * 4 * 3},
                     {"dm = dm * dm;", (64 * 3 + 4) / 5},
                     {"dm *= dm;", (64 * 3 + 4) / 5},
                     {"d = dm * d;", (16 + 2) / 3},
                     {"v = texture(cb, v.xyz);", 35},
                     {"v = textureLod(cb, v.xyz, 1.0) + textureGrad(cb, v.xyz, w.xyz, w.zyx);", 2 * 35},
                     {"y += texture(cz, v);", 35},
                     {"v = textureGather(cb, v.xyz);", 35 + 4 * 2},
                     {"for (int j = 0; j < 3; j++) v = texture(cb, v.xyz);", 3 * 35},
                     // Reads of a 2D texture and what a cube texture holds cost a node.
                     {"v = texture(s, st) + textureGrad(s, st, w.xy, w.zw) + textureOffset(s, st, ivec2(1)); v.xy += textureSize(cb, 0);", 0},
                     {"v.xy = fma(st, st, interpolateAtCentroid(st)) + dFdx(st); v = v / w + roundEven(v); y = y / 2.0;", 0},
                 });
  // A 1.10 text's reads of a cube texture count as a later one's.
  EXPECT_EQ(Fragment("uniform samplerCube c; varying vec3 p;\nvoid main(){ gl_FragColor = textureCube(c, p) + "
                     "textureCube(c, p.zyx, 1.0); }")
                .builtins,
            2 * 35u);
}

// Every read of a texture counts once, as often as the loops around it repeat and its function is
// called; what a texture holds and a fetch of glslang's folding count nothing.
TEST(ShaderTextTree, TextureReadsCountAsOftenAsTheyRepeat) {
  const auto reads = [](const std::string& globals, const std::string& body) {
    const ShaderTree t = Fragment("#version 130\nin vec2 st; out vec4 o; uniform sampler2D s; uniform samplerCube c;\n" + globals +
                                  "void main(){ vec4 v = vec4(st, 1.0, 2.0); " + body + " o = v; }");
    EXPECT_TRUE(t.read);
    return t.reads;
  };
  struct Row {
    const char* name;
    std::string globals, body;
    uint64_t reads;
  };
  const Row rows[] = {
      {"none", "", "v.xy += vec2(textureSize(s, 0));", 0},
      {"three of a 2D texture", "", "v += texture(s, st) + textureLod(s, st, 1.0) + textureGrad(s, st, v.xy, v.zw);", 3},
      {"one of a cube texture", "", "v += texture(c, v.xyz);", 1},
      {"one in a loop of 5", "", "for (int i = 0; i < 5; i++) v += texture(s, v.xy);", 5},
      {"one in a function called twice in a loop it cannot count", "vec4 f(vec2 p){ return texture(s, p); }\n",
       "for (int i = 0; i < int(v.w); i++) v += f(v.xy) + f(v.yx);", 2 * kShaderUnrollLimit},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(reads(r.globals, r.body), r.reads);
  }
}

// The driver gives GL_ARB_gpu_shader5's built-ins to a desktop text of any version that enables
// it, where glslang gives them only from 4.00: such a text counts them as a 4.00 text does, and
// one that does not enable it calls nothing the driver gives.
TEST(ShaderTextTree, GpuShader5BuiltInsCountAtTheTextsVersionWhereItEnablesThem) {
  const auto measure = [](const std::string& head, const std::string& body) {
    return Fragment(head + "in vec2 st; out vec4 o; uniform sampler2D s;\nvoid main(){ vec4 v = vec4(st, st * 2.0); "
                           "ivec4 e = ivec4(v * 100.0); uvec4 u = uvec4(e); " +
                    body + " o = v + vec4(e) + vec4(u); }");
  };
  const std::string enable = "#extension GL_ARB_gpu_shader5 : enable\n";
  struct Row {
    const char* name;
    std::string head, body;
    bool read;
    uint64_t builtins;
  };
  const Row rows[] = {
      {"bitCount at 1.50", "#version 150\n" + enable, "e = bitCount(e);", true, 4 * 3},
      {"ldexp and findMSB at 3.30", "#version 330\n" + enable, "v = ldexp(v, e); e = findMSB(e);", true, 4 * 5 + 4 * 2},
      {"umulExtended in a loop of 3 at 1.30", "#version 130\n" + enable,
       "for (int i = 0; i < 3; i++) umulExtended(u, u, u, u);", true, 3 * 4 * 3},
      {"textureGather at 3.30", "#version 330\n" + enable, "v = textureGather(s, st);", true, 4 * 2},
      {"bitCount at 3.30 beside an error", "#version 330\n" + enable, "e = bitCount(e); v = unknown(v);", false, 4 * 3},
      {"bitCount at 3.30 without the extension", "#version 330\n", "e = bitCount(e);", false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTree t = measure(r.head, r.body);
    EXPECT_EQ(t.read, r.read);
    EXPECT_EQ(t.builtins - measure(r.head, "").builtins, r.builtins);
  }
}

TEST(ShaderTextTree, TextGlslangRefusesIsMeasuredAsFarAsItRead) {
  struct Row {
    const char* name;
    std::string text;
    uint32_t stage;
    bool read;
    uint64_t variables;  // of the array at the end: measured though glslang found an error before it
  };
  const std::string tail = "float big[2000]; void g(){ big[0] = 1.0; }\n";
  const Row rows[] = {
      {"ES 1.00 without a default precision", "#version 100\nvoid f(){ gl_FragColor = vec4(1.0); }\n" + tail,
       GL_FRAGMENT_SHADER, true, 2000},
      {"ES 3.00", "#version 300 es\nprecision mediump float; out vec4 c; void f(){ c = vec4(1.0); }\n" + tail,
       GL_FRAGMENT_SHADER, true, 2000},
      {"gl_FragColor in 3.30, as a compatibility context takes it", "#version 330\nvoid f(){ gl_FragColor = vec4(1.0); }\n" + tail,
       GL_FRAGMENT_SHADER, true, 2000},
      {"an extension glslang does not know", "#extension GL_KELO_unknown : enable\nvoid f(){}\n" + tail,
       GL_FRAGMENT_SHADER, true, 2000},
      {"a function the driver's extension gives", "void f(){ gl_FragColor = texture2DLodEXT_unknown(1.0); }\n" + tail,
       GL_FRAGMENT_SHADER, false, 2000},
      {"a vertex stage", "attribute vec4 p; void f(){ gl_Position = p; }\n" + tail, GL_VERTEX_SHADER, true, 2000},
      // The driver refuses a syntax error too; glslang keeps what it read before it.
      {"a syntax error after it", tail + "void h(){ Unknown u; }\n", GL_FRAGMENT_SHADER, false, 2000},
      {"a syntax error before it", "void h(){ Unknown u; }\n" + tail, GL_FRAGMENT_SHADER, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ShaderTree tree = MeasureShaderTree(r.text, r.stage);
    ASSERT_TRUE(tree.ran);
    EXPECT_EQ(tree.read, r.read);
    EXPECT_EQ(tree.variables, r.variables);
  }
}

TEST(ShaderTextTree, ACallerOnASmallStackIsSafeHoweverDeepTheTree) {
  // glslang walks its tree recursively after the parse; 800 links nest that deep.
  ShaderTree tree;
  test::OnThreadStack(64 * 1024, [&] { tree = Fragment(ElseIfChain(800)); });
  ASSERT_TRUE(tree.ran);
  EXPECT_GT(tree.depth, 800u);
}

}  // namespace
}  // namespace kelo
