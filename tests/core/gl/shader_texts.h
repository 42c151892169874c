// Shader texts the check's tests and benches build: pieces repeated, a fragment shader's main
// around statements, the shapes the driver is slow over, the shader files below a folder, and the
// stack the check must be safe on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/shader_text_check.h"

namespace kelo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kSmallStack = 1024 * 1024;  // unoptimised, instrumented frames
#else
// The least stack a script's call into the library may find.
inline constexpr size_t kSmallStack = 64 * 1024;
#endif

// How much slower the sanitizer trees run the check, the driver and the engine: the check's GLSL
// front end is instrumented there, and its refusal of 3,276 statements took 241 ms, past the
// tree factor the budget tests take for the engine (4, so 200 ms).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerTimeFactor = 10;
#else
inline constexpr int kSanitizerTimeFactor = 1;
#endif

inline std::string Repeat(const std::string& piece, uint32_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (uint32_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::string Main(const std::string& body) { return "void main(){ float x = 1.0; " + body + " }\n"; }

// The shapes of text the driver is slow over while the text is short, each made at a parameter n
// (bench/shader_driver_cost_bench.cpp measures them on the driver): declarations, then a
// function's statements over floats x and y (from st), then what it gives.
struct CostText {
  std::string globals;
  std::string statements;
  std::string result;
  std::string version = {};    // the #version line's number, or none
  std::string extension = {};  // one the text enables, or none

  // A fragment shader of its own, and RenderScreenQuad's shader_main. `seed` makes the text one the
  // driver has not compiled before.
  std::string Fragment(uint64_t seed = 0) const {
    return Head(seed) + "varying vec2 st;\n" + globals + "void main(){ float x = st.x; float y = st.y; " + statements +
           " gl_FragColor = vec4(" + result + "); }\n";
  }
  std::string ScreenQuad(uint64_t seed = 0) const {
    return Head(seed) + globals + "vec4 shader_main(){ float x = st.x; float y = st.y; " + statements + " return vec4(" +
           result + "); }\n";
  }

 private:
  std::string Head(uint64_t seed) const {
    return (version.empty() ? "" : "#version " + version + "\n") +
           (extension.empty() ? "" : "#extension " + extension + " : enable\n") + "// " + std::to_string(seed) + "\n";
  }
};

// `depth` loops, one in another, each while its counter is below `bound`, around `inner`.
inline std::string NestedLoops(uint32_t depth, const std::string& bound, const std::string& inner) {
  std::string out;
  for (uint32_t i = 0; i < depth; ++i) {
    const std::string c = "i" + std::to_string(i);
    out += "for (int " + c + " = 0; " + c + " < " + bound + "; " + c + "++) { ";
  }
  out += inner;
  for (uint32_t i = 0; i < depth; ++i) out += " }";
  return out;
}

// n statements that move one element of an array of `size` floats to another at computed indices.
inline std::string Moves(uint32_t n, uint32_t size) {
  std::string out = "int j = int(y); ";
  const uint32_t span = size - size / 8;
  for (uint32_t i = 0; i < n; ++i)
    out += "a[j + " + std::to_string(i % span) + "] = a[j + " + std::to_string(i * 7 % span) + "] + y; ";
  return out;
}

// n statements `step` over vec4 v and w, ivec4 e and k, uvec4 u, q and c (from 1.30), and a
// dvec4 d and dmat4 dm and dn (from 4.00), beside a texture s, in a text of `version` that
// enables `extension` when one is given.
inline CostText VectorChain(const std::string& step, uint32_t n, const std::string& version,
                            const std::string& extension = {}) {
  const bool doubles = version >= "400";
  return CostText{"uniform sampler2D s;\n" + std::string(doubles ? "uniform dmat4 dm0;\n" : ""),
                  "vec4 v = vec4(x, y, x + y, x * y); vec4 w = v.wzyx; ivec4 e = ivec4(v * 100.0); ivec4 k = e.yzwx + 1; "
                  "uvec4 u = uvec4(e); uvec4 q = u.wxyz + 1u; uvec4 c = q; " +
                      std::string(doubles ? "dvec4 d = dvec4(v); dmat4 dm = dm0 * d.x; dmat4 dn = dm0; " : "") +
                      Repeat(step, n),
                  "v + vec4(e) + vec4(u)" + std::string(doubles ? " + vec4(d) + vec4(dm[0])" : ""), version, extension};
}
inline constexpr const char* kGpuShader5 = "GL_ARB_gpu_shader5";

struct CostShape {
  const char* name;
  CostText (*make)(uint32_t n);
};

inline constexpr const char* kStep = "y = y * x + 1.0; ";
// A mat4 of no constant component, which the driver cannot fold.
inline constexpr const char* kMat4 = "mat4 n = mat4(vec4(x), vec4(y), vec4(x + y), vec4(x * y)); ";

// n statements `step` over mat4 m and n, in a text of `version` when one is given.
inline CostText Mat4Chain(const std::string& step, uint32_t n, const std::string& version = {}) {
  return CostText{"", kMat4 + std::string("mat4 m = n; ") + Repeat(step, n), "m[0][0] + m[3][3] + y", version};
}

inline const CostShape kCostShapes[] = {
    {"nested loops of one", [](uint32_t n) { return CostText{"", NestedLoops(n, "1", kStep), "y"}; }},
    {"computed writes into mat4[64]",
     [](uint32_t n) { return CostText{"", "mat4 a[64]; " + Repeat("a[int(y)] += mat4(y); ", n), "a[1][0][0]"}; }},
    {"computed writes into mat4[4]",
     [](uint32_t n) { return CostText{"", "mat4 a[4]; " + Repeat("a[int(y)] += mat4(y); ", n), "a[1][0][0]"}; }},
    {"moves in float[1024]", [](uint32_t n) { return CostText{"", "float a[1024]; " + Moves(n, 1024), "a[3]"}; }},
    {"moves in float[256]", [](uint32_t n) { return CostText{"", "float a[256]; " + Moves(n, 256), "a[3]"}; }},
    {"moves in a global float[256]", [](uint32_t n) { return CostText{"float a[256];\n", Moves(n, 256), "a[3]"}; }},
    {"a write into mat4[64] in loops of two",
     [](uint32_t n) { return CostText{"", "mat4 a[64]; " + NestedLoops(n, "2", "a[int(y)] += mat4(y);"), "a[1][0][0]"}; }},
    {"a write into float[256] in loops of two",
     [](uint32_t n) { return CostText{"", "float a[256]; " + NestedLoops(n, "2", "a[int(y)] += y;"), "a[1]"}; }},
    {"a write into float[16] in loops of two",
     [](uint32_t n) { return CostText{"", "float a[16]; " + NestedLoops(n, "2", "a[int(y)] += y;"), "a[1]"}; }},
    {"a write into float[16] in loops it cannot count",
     [](uint32_t n) { return CostText{"", "float a[16]; int k = int(x); " + NestedLoops(n, "k", "a[int(y)] += y;"), "a[1]"}; }},
    {"statements in a loop of 32", [](uint32_t n) { return CostText{"", NestedLoops(1, "32", Repeat(kStep, n)), "y"}; }},
    {"statements in 8 loops of one", [](uint32_t n) { return CostText{"", NestedLoops(8, "1", Repeat(kStep, n)), "y"}; }},
    {"moves in float[256] in a loop of two",
     [](uint32_t n) { return CostText{"", "float a[256]; " + NestedLoops(1, "2", Moves(n, 256)), "a[3]"}; }},
    {"every bound at once: moves in float[256], 8 loops of one and statements in a loop of 32",
     [](uint32_t n) {
       return CostText{"", "float a[256]; " + Moves(8, 256) + NestedLoops(8, "1", Repeat(kStep, 3)) +
                               NestedLoops(1, "32", Repeat(kStep, n)),
                       "a[3] + y"};
     }},
    {"moves among four float[256]",
     [](uint32_t n) {
       std::string moves = "int j = int(y); ";
       for (uint32_t i = 0; i < n; ++i)
         moves += std::string(1, char('a' + i % 4)) + "[j + " + std::to_string(i) + "] = " + char('a' + (i + 1) % 4) + "[j] + y; ";
       return CostText{"", "float a[256], b[256], c[256], d[256]; " + moves, "a[3] + b[2] + c[1] + d[0]"};
     }},
    {"plain statements", [](uint32_t n) { return CostText{"", Repeat(kStep, n), "y"}; }},
    {"sines and cosines in a chain", [](uint32_t n) { return CostText{"", Repeat("y = sin(y * x) + cos(y); ", n), "y"}; }},
    {"two-argument atans in a chain", [](uint32_t n) { return CostText{"", Repeat("y = atan(y, x) + y; ", n), "y"}; }},
    {"tangents of a vec4 in a chain",
     [](uint32_t n) { return CostText{"", "vec4 v = vec4(x, y, 1.0, 2.0); " + Repeat("v = tan(v * x) + v; ", n), "v.x + v.w"}; }},
    {"sines and cosines in a loop of 32",
     [](uint32_t n) { return CostText{"", NestedLoops(1, "32", Repeat("y = sin(y * x) + cos(y); ", n)), "y"}; }},
    {"every bound at once: sines and cosines, plain statements, moves in float[256] and 8 loops of one",
     [](uint32_t n) {
       return CostText{"", "float a[256]; " + Moves(8, 256) + NestedLoops(8, "1", Repeat(kStep, 3)) +
                               Repeat("y = sin(y * x) + cos(y); ", 47) + Repeat(kStep, n),
                       "a[3] + y"};
     }},
    {"products of mat4 in a chain",
     [](uint32_t n) { return CostText{"", kMat4 + std::string("mat4 m = n; ") + Repeat("m = m * n; ", n), "m[0][0] + m[3][3]"}; }},
    {"products of mat4 assigned in a chain",
     [](uint32_t n) { return CostText{"", kMat4 + std::string("mat4 m = n; ") + Repeat("m *= n; ", n), "m[0][0] + m[3][3]"}; }},
    {"products of mat3 in a chain",
     [](uint32_t n) {
       return CostText{"", "mat3 n = mat3(vec3(x), vec3(y), vec3(x + y)); mat3 m = n; " + Repeat("m = m * n; ", n),
                       "m[0][0] + m[2][2]"};
     }},
    {"component-wise products of mat4 in a chain",
     [](uint32_t n) {
       return CostText{"", kMat4 + std::string("mat4 m = n; ") + Repeat("m = matrixCompMult(m, n); ", n), "m[0][0] + m[3][3]"};
     }},
    {"products of mat4 in a loop of 32",
     [](uint32_t n) {
       return CostText{"", kMat4 + std::string("mat4 m = n; ") + NestedLoops(1, "32", Repeat("m = m * n; ", n)),
                       "m[0][0] + m[3][3]"};
     }},
    {"every bound at once: products of mat4, sines and cosines, moves in float[256] and plain statements",
     [](uint32_t n) {
       return CostText{"", "float a[256]; " + Moves(8, 256) + kMat4 + "mat4 m = n; " + Repeat("m = m * n; ", 27) +
                               Repeat("y = sin(y * x) + cos(y); ", 23) + Repeat(kStep, n),
                       "a[3] + y + m[0][0]"};
     }},
    {"sums of mat4 in a chain", [](uint32_t n) { return Mat4Chain("m = m + n; ", n); }},
    {"sums of mat4 assigned in a chain", [](uint32_t n) { return Mat4Chain("m += n; ", n); }},
    {"differences of mat4 in a chain", [](uint32_t n) { return Mat4Chain("m = n - m; ", n); }},
    {"differences of mat4 assigned in a chain", [](uint32_t n) { return Mat4Chain("m -= n; ", n); }},
    {"mat4 times a scalar in a chain", [](uint32_t n) { return Mat4Chain("m = m * x; ", n); }},
    {"mat4 over a scalar assigned in a chain", [](uint32_t n) { return Mat4Chain("m /= x; ", n); }},
    {"mat4 over a mat4 in a chain", [](uint32_t n) { return Mat4Chain("m = m / n; ", n); }},
    {"negations and sums of mat4 in a chain", [](uint32_t n) { return Mat4Chain("m = -m + n; ", n); }},
    {"increments of mat4 in a chain", [](uint32_t n) { return Mat4Chain("m++; ", n); }},
    {"comparisons of mat4 in a chain", [](uint32_t n) { return Mat4Chain("y += m == n ? 1.0 : 0.0; m[0][0] = y; ", n); }},
    {"sums of mat4 in a loop of 32",
     [](uint32_t n) {
       return CostText{"", kMat4 + std::string("mat4 m = n; ") + NestedLoops(1, "32", Repeat("m = m + n; ", n)),
                       "m[0][0] + m[3][3]"};
     }},
    {"inverses of mat4 in a #version 140 text", [](uint32_t n) { return Mat4Chain("m = inverse(m) + n; ", n, "140"); }},
    {"determinants of mat4 in a #version 120 text",
     [](uint32_t n) { return Mat4Chain("y += determinant(m); m[0][0] = y; ", n, "120"); }},
    {"a comparison of two uniform float arrays",
     [](uint32_t n) {
       const std::string size = std::to_string(n + 1);
       return CostText{"uniform float u[" + size + "]; uniform float v[" + size + "];\n", "y += u == v ? 1.0 : 0.0; ", "y", "120"};
     }},
    {"copies of a uniform float[1024]",
     [](uint32_t n) {
       return CostText{"uniform float u[1024];\n", "float a[1024]; " + Repeat("a = u; a[0] += y; y += a[1]; ", n), "y", "120"};
     }},
    {"every bound at once: differences and sums of mat4, products, sines and cosines, moves in float[256] and plain "
     "statements",
     [](uint32_t n) {
       return CostText{"", "float a[256]; " + Moves(8, 256) + kMat4 + "mat4 m = n; " + Repeat("m = n - m; ", 48) +
                               Repeat("m = m + n; ", 96) + Repeat("m = m * n; ", 13) + Repeat("y = sin(y * x) + cos(y); ", 12) +
                               Repeat(kStep, n),
                       "a[3] + y + m[0][0]"};
     }},
    {"ldexps of a vec4 in a #version 150 text with GL_ARB_gpu_shader5",
     [](uint32_t n) { return VectorChain("v = ldexp(v, e) + w; ", n, "150", kGpuShader5); }},
    {"bit counts of an ivec4 in a #version 330 text with GL_ARB_gpu_shader5",
     [](uint32_t n) { return VectorChain("e = bitCount(e) + k; ", n, "330", kGpuShader5); }},
    {"most significant bits of an ivec4", [](uint32_t n) { return VectorChain("e = findMSB(e) + k; ", n, "400"); }},
    {"bit reversals of an ivec4", [](uint32_t n) { return VectorChain("e = bitfieldReverse(e) + k; ", n, "400"); }},
    {"gathers of a texture in a #version 330 text with GL_ARB_gpu_shader5",
     [](uint32_t n) { return VectorChain("v = textureGather(s, v.xy) + w; ", n, "330", kGpuShader5); }},
    {"gathers of a texture at four offsets",
     [](uint32_t n) {
       return VectorChain("v = textureGatherOffsets(s, v.xy, ivec2[4](ivec2(1), ivec2(2), ivec2(3), ivec2(-1))) + w; ", n, "400");
     }},
    {"extended products of a uvec4", [](uint32_t n) { return VectorChain("umulExtended(u, q, c, u); u += c; ", n, "400"); }},
    {"packs of a vec4 into four bytes", [](uint32_t n) { return VectorChain("y += float(packUnorm4x8(v * y)); ", n, "400"); }},
    {"packs of half floats",
     [](uint32_t n) { return VectorChain("y += float(packHalf2x16(v.xy * y)); ", n, "330", "GL_ARB_shading_language_packing"); }},
    {"fwidths of a vec4", [](uint32_t n) { return VectorChain("v = fwidth(v) + w; ", n, "130"); }},
    {"quotients of an ivec4 in a #version 130 text", [](uint32_t n) { return VectorChain("e = e / k + k; ", n, "130"); }},
    {"remainders of a uvec4", [](uint32_t n) { return VectorChain("u = u % q + c; ", n, "400"); }},
    {"ldexps of a dvec4", [](uint32_t n) { return VectorChain("d = ldexp(d, e) + d.wzyx; ", n, "400"); }},
    {"products of dmat4 in a chain", [](uint32_t n) { return VectorChain("dm = dm * dn; ", n, "400"); }},
    {"dmat4 times a dvec4 in a chain", [](uint32_t n) { return VectorChain("d = dm * d; ", n, "400"); }},
    {"reads of a texture at what the last read gave",
     [](uint32_t n) { return VectorChain("v = texture(s, v.xy) + w; ", n, "130"); }},
    {"reads of a cube texture at what the last read gave",
     [](uint32_t n) {
       CostText t = VectorChain("v = texture(cb, v.xyz) + w; ", n, "130");
       t.globals += "uniform samplerCube cb;\n";
       return t;
     }},
    {"every bound at once: bit counts, quotients, ldexps, moves in float[256] and plain statements",
     [](uint32_t n) {
       CostText t = VectorChain("e = bitCount(e) + k; ", 10, "400");
       t.statements = "float a[256]; " + Moves(8, 256) + t.statements + Repeat("e = e / k + k; ", 1) +
                      Repeat("v = ldexp(v, e) + w; ", 7) + Repeat(kStep, n);
       t.result += " + vec4(a[3] + y)";
       return t;
     }},
    {"a function of moves called in a loop of 32",
     [](uint32_t n) {
       return CostText{"float a[64];\nfloat f(float y){ " + Moves(n, 64) + "return a[1]; }\n",
                       NestedLoops(1, "32", "y += f(y);"), "y"};
     }},
};

// Whether the check refuses a shape's text at n (its fragment shader, or its shader_main alone),
// and the largest n it lets the fragment shader through (more of a shape is never cheaper): none
// when it refuses the shape whatever its n.
inline bool CostRefused(const CostShape& shape, uint32_t n, bool screen_quad = false) {
  const CostText text = shape.make(n);
  return !MeasureShaderText(screen_quad ? text.ScreenQuad() : text.Fragment(), GL_FRAGMENT_SHADER).refusal.empty();
}
inline bool WorstAccepted(const CostShape& shape, uint32_t& worst) {
  if (CostRefused(shape, 0)) return false;
  uint32_t low = 0, high = 1;
  while (!CostRefused(shape, high)) {
    low = high;
    high *= 2;
    if (high > (1u << 16)) break;
  }
  while (high - low > 1) {
    const uint32_t mid = low + (high - low) / 2;
    (CostRefused(shape, mid) ? high : low) = mid;
  }
  worst = low;
  return true;
}

// The .glsl files below a folder, each with its stage as its name tells.
struct ShaderFile {
  std::string path;
  std::string text;
  uint32_t stage;
};
inline std::vector<ShaderFile> ShaderFilesIn(const std::string& folder) {
  std::vector<ShaderFile> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.path().extension() != ".glsl") continue;
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    const std::string name = e.path().filename().string();
    const bool vertex = name.find("vs") != std::string::npos || name.find("vert") != std::string::npos;
    out.push_back({e.path().string(), s.str(), vertex ? uint32_t(GL_VERTEX_SHADER) : uint32_t(GL_FRAGMENT_SHADER)});
  }
  return out;
}

}  // namespace kelo::test
