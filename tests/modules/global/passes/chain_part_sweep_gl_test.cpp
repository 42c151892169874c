// What one item's part of the frame's filter chain may hold at its top level, beside a second
// item's part that uses the same name or built-in: object-like and function-like macros (of its own
// names, of built-ins and of the library's names), #undef, #if blocks, each directive, helper
// functions, overloads and redefinitions of built-ins, globals, constants, structures, uniforms,
// precision statements, texts that do not close, and names the library makes of other parts'; the
// uniforms a map names (one name in two items' maps, the library's names) and the keys of
// non-replacing inserts (another item's, one of the library's snippets'), beside a beauty item
// whose 3D look inserts that snippet once a frame by its key (and beside a second beauty item: the
// part beside itself). Every pair of parts that share a name, both orders (a part beside itself
// too: one effect listed twice), on both contexts and the item, full and bundle paths. The verdict
// is the picture: each part alone draws its effect (a model of it, checked on the input), or is
// refused with one line that names its item and says where it was written; each pair's frame is the
// two effects composed in the pair's order, a refused part's left out, with one such line for each
// refused part. The whole table runs in the release tree, every few pairs under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_c_api.h"
#include "core/kelo_context.h"
#include "support/frame_routes.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/log_capture.h"
#include "tests/modules/beautify/beauty_package.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 36;
constexpr uint8_t kInput = 100;

// RGBA in 0 to 1.
struct Colour {
  float r, g, b, a;
};
// A part's effect on the colour the chain hands it (C) and the input's texel where it draws (T).
using Model = Colour (*)(Colour C, Colour T);

// On which contexts a part is refused (alone as beside another).
enum Refused : unsigned { kNowhere = 0, kOnCompat = 1, kOnCore = 2, kEverywhere = 3 };

struct Part {
  const char* name;                // its item's name: what its top level holds
  std::vector<const char*> names;  // what it holds or uses: it meets each part that shares one
  std::string insert;              // its script's statements that insert it; empty: a beauty item
  Model model;                     // null: refused everywhere
  Refused refused = kNowhere;
};

std::string Js(const std::string& text) { return nlohmann::json(text).dump(); }
std::string ColourInsert(const std::string& glsl) {
  return "Vantelisk.InsertImageFilter('color', " + Js(glsl) + ", {});";
}
std::string Warp(const std::string& glsl) { return "Vantelisk.InsertImageFilter('warp', " + Js(glsl) + ", {});"; }
// A renaming insert with a map of uniforms (a script object's text).
std::string ColourInsert(const std::string& glsl, const std::string& uniforms) {
  return "Vantelisk.InsertImageFilter('color', " + Js(glsl) + ", " + uniforms + ");";
}
std::string NonReplace(const std::string& glsl, const std::string& entry, const std::string& key,
                       const std::string& uniforms) {
  return "Vantelisk.InsertNonReplaceImageFilter('color', " + Js(glsl) + ", " + Js(entry) + ", " + Js(key) + ", " +
         uniforms + ");";
}
std::string NonReplace(const std::string& glsl, const std::string& entry) {
  return NonReplace(glsl, entry, entry, "{}");
}

const std::string kMain = "vec4 shader_main(vec2 st, vec4 C) ";
std::string Main(const std::string& body) { return kMain + "{ " + body + " }\n"; }

// Inserts its part from OnUpdate (the item and full paths) or, where that is not called, from
// RenderNonFace (the bundle path), once a frame.
std::string PartScript(const Part& p) {
  return "({ name: " + Js(p.name) + ", Part: function () { " + p.insert +
         " }, OnUpdate: function () { this.Part(); this.inserted = true; }, RenderNonFace: function () { if "
         "(!this.inserted) this.Part(); this.inserted = false; } })";
}

// The beauty item: its controller's 3D look (a snippet the library inserts once a frame, by its
// key, and a uniform of its map) takes the face's blue by its strength, 0.5. Its script asks for
// it twice a frame: the second finds the item's own key and inserts nothing.
constexpr char kThreeDSnippet[] =
    "vec4 shader_main_s_face_threed_shader(vec2 st, vec4 C) {\n"
    "  return vec4(C.rg, C.b * (1.0 - sharpness_s_face_threed_shader), C.a);\n}\n";
constexpr char kBeautyScript[] = R"JS((function () {
  var controller = new BeautificationController();
  controller.LoadResource();
  controller.SetParamD('face_threed', 0.5);
  return { name: 'beauty: 3D look halving blue', aitype: 256, controller: controller,
    Look: function () { controller.FilterImage2(); controller.FilterImage2(); },
    OnUpdate: function () { this.Look(); this.inserted = true; },
    RenderNonFace: function () { if (!this.inserted) this.Look(); this.inserted = false; } };
})())JS";
constexpr char kThreeDKey[] = "shader_main_s_face_threed_shader";

// The bundle path draws the chain where an item's RenderNonFace asks: this one, listed last, draws
// it over the frame.
constexpr char kDrawer[] = R"JS(({ name: 'drawer', RenderNonFace: function (frame) {
  Vantelisk.ImagePreprocess(frame.w, frame.h);
  Vantelisk.RenderScreenQuad('vec4 shader_main() { return texture2D(tex_in, st); }',
    { tex_in: Vantelisk.m_texid_raw_input }, {});
} }))JS";

Colour Same(Colour C, Colour) { return C; }

ScenePackage BeautyPart() {
  ScenePackage package = BeautyPackage();
  package.Set("face_threed.glsl", kThreeDSnippet);
  package.Set("script.js", kBeautyScript);
  return package;
}

// One part a row.
// clang-format off
const std::vector<Part>& Parts() {
  static const std::vector<Part>& parts = *new std::vector<Part>{
      // An author's name, held every way a part can.
      {"A: helper amt halving red", {"amt", "shape"},
       ColourInsert("float amt(float x) { return x * 0.5; }\n" + Main("return vec4(amt(C.r), C.gba);")),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g, C.b, C.a}; }},
      {"B: helper amt zeroing blue", {"amt"},
       ColourInsert("float amt(float x) { return x * 0.0; }\n" + Main("return vec4(C.rg, amt(C.b), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.f, C.a}; }},
      {"C: helper amt_b zeroing blue", {"amt"},
       ColourInsert("float amt_b(float x) { return x * 0.0; }\n" + Main("return vec4(C.rg, amt_b(C.b), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.f, C.a}; }},
      {"helper amt of a non-replacing insert", {"amt", "key"},
       NonReplace("float amt(float x) { return x * 0.5; }\nvec4 halve_green(vec2 st, vec4 C) { return vec4(C.r, "
                  "amt(C.g), C.ba); }\n",
                  "halve_green"),
       [](Colour C, Colour) { return Colour{C.r, C.g * 0.5f, C.b, C.a}; }},
      {"global amt", {"amt"}, ColourInsert("float amt = 0.25;\n" + Main("return vec4(C.r, amt, C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, 0.25f, C.b, C.a}; }},
      {"constant amt", {"amt"}, ColourInsert("const float amt = 2.0;\n" + Main("return vec4(C.rg, min(C.b * amt, 1.0), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, std::min(C.b * 2.f, 1.f), C.a}; }},
      {"structure amt", {"amt"}, ColourInsert("struct amt { float v; };\n" + Main("amt a = amt(0.75); return vec4(C.rgb, a.v);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b, 0.75f}; }},
      {"uniform amt of its own", {"amt"}, ColourInsert("uniform float amt;\n" + Main("return vec4(C.r + amt, C.gba);")), Same},
      {"object-like macro amt", {"amt"}, ColourInsert("#define amt 0.6\n" + Main("return vec4(C.r, amt, C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, 0.6f, C.b, C.a}; }},
      {"function-like macro amt", {"amt"}, ColourInsert("#define amt(x) ((x) + 0.2)\n" + Main("return vec4(amt(C.r), C.gba);")),
       [](Colour C, Colour) { return Colour{C.r + 0.2f, C.g, C.b, C.a}; }},
      {"macro amt taken back by #undef", {"amt"},
       ColourInsert("#define amt 0.1\n#undef amt\nfloat amt(float x) { return 1.0 - x; }\n" +
               Main("return vec4(C.rg, amt(C.b), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 1.f - C.b, C.a}; }},
      {"helper amt in an #if block", {"amt"},
       ColourInsert("#if 1\nfloat amt(float x) { return x * 0.25; }\n#else\nfloat amt(float x) { return x; }\n#endif\n" +
               Main("return vec4(C.r, amt(C.g), C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, C.g * 0.25f, C.b, C.a}; }},
      {"helper amt behind an #ifndef guard, an #elif and an #if 0", {"amt"},
       ColourInsert("#ifndef AMT_GUARD\n#define AMT_GUARD\n#if 0\nfloat amt(float x) { return x; }\n#elif 1\n"
                    "float amt(float x) { return x * 0.75; }\n#endif\n#endif\n" + Main("return vec4(amt(C.r), C.gba);")),
       [](Colour C, Colour) { return Colour{C.r * 0.75f, C.g, C.b, C.a}; }},
      {"member and local named amt", {"amt"},
       ColourInsert("struct Pick { float amt; };\n" + Main("Pick p = Pick(0.3); float amt = p.amt; return vec4(C.rg, amt, C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.3f, C.a}; }},
      {"helper amt of its earlier insert", {"amt"},
       ColourInsert("float amt(float x) { return x * 0.5; }\n" + Main("return C;")) +
           ColourInsert(Main("return vec4(C.rg, amt(C.b), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f, C.a}; }},

      // The uniforms of a map: two items' of one name, a renaming insert's, the library's names.
      {"map uniform amt into red", {"amt", "map"},
       NonReplace("vec4 amt_red(vec2 st, vec4 C) { return vec4(amt, C.gba); }\n", "amt_red", "amt_red", "{amt: 0.25}"),
       [](Colour C, Colour) { return Colour{0.25f, C.g, C.b, C.a}; }},
      {"map uniform amt into blue", {"amt", "map"},
       NonReplace("vec4 amt_blue(vec2 st, vec4 C) { return vec4(C.rg, amt, C.a); }\n", "amt_blue", "amt_blue", "{amt: 0.75}"),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.75f, C.a}; }},
      {"renaming insert's map uniform amt into green", {"amt", "map"},
       ColourInsert(Main("return vec4(C.r, amt, C.ba);"), "{amt: 0.5}"),
       [](Colour C, Colour) { return Colour{C.r, 0.5f, C.b, C.a}; }},
      {"map naming the library's tex, ar_mat and use_stf2", {"map", "library"},
       NonReplace("vec4 halve_blue(vec2 st, vec4 C) { return vec4(C.rg, C.b * 0.5, C.a); }\n", "halve_blue", "halve_blue",
                  "{tex: 3, ar_mat: [0, 0, 0, 0], use_stf2: 1}"),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f, C.a}; }},
      {"map uniform ar_mat read by its part", {"map", "library"},
       NonReplace("vec4 own_ar(vec2 st, vec4 C) { return vec4(C.r, ar_mat.y, C.ba); }\n", "own_ar", "own_ar",
                  "{ar_mat: [0, 0.5, 0, 1]}"),
       [](Colour C, Colour) { return Colour{C.r, 0.5f, C.b, C.a}; }},

      // The keys of non-replacing inserts, and the library's snippet that a beauty item inserts
      // once a frame by its key (a second beauty item beside it: the part beside itself).
      {"keyed as another's", {"key"},
       NonReplace("vec4 zero_blue(vec2 st, vec4 C) { return vec4(C.rg, 0.0, C.a); }\n", "zero_blue", "halve_green", "{}"),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.f, C.a}; }},
      {"beauty: 3D look halving blue", {"beauty"}, "",
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f, C.a}; }},
      {"keyed as the library's 3D look", {"beauty", "key"},
       NonReplace("vec4 halve_red(vec2 st, vec4 C) { return vec4(C.r * 0.5, C.gba); }\n", "halve_red", kThreeDKey, "{}"),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g, C.b, C.a}; }},
      {"the library's 3D look's entry, key and uniform", {"beauty"},
       NonReplace("vec4 shader_main_s_face_threed_shader(vec2 st, vec4 C) { return vec4(C.r, C.g * 0.5, C.ba); }\n",
                  kThreeDKey, kThreeDKey, "{sharpness_s_face_threed_shader: 1}"),
       [](Colour C, Colour) { return Colour{C.r, C.g * 0.5f, C.b, C.a}; }},

      // A built-in function.
      {"E: max of red", {"max", "library", "directive", "precision", "shape"},
       ColourInsert(Main("return vec4(max(C.r, 0.9), C.g, 0.0, C.a);")),
       [](Colour C, Colour) { return Colour{std::max(C.r, 0.9f), C.g, 0.f, C.a}; }},
      {"D: function-like macro max", {"max"}, ColourInsert("#define max(a, b) (a)\n" + Main("return C;")), Same},
      {"object-like macro max", {"max"}, ColourInsert("#define max min\n" + Main("return vec4(C.r, max(C.g, 0.2), C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, std::min(C.g, 0.2f), C.b, C.a}; }},
      {"overload of max", {"max"},
       ColourInsert("float max(float a, float b, float c) { return a; }\n" + Main("return vec4(C.r, max(C.g, 0.2, 0.0), C.ba);")),
       nullptr, kEverywhere},
      {"global max", {"max"}, ColourInsert("float max = 0.5;\n" + Main("return vec4(C.rgb, max);")), nullptr, kEverywhere},
      {"#undef max", {"max"}, ColourInsert("#undef max\n" + Main("return vec4(C.r, max(C.g, 0.7), C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, std::max(C.g, 0.7f), C.b, C.a}; }},
      {"#ifdef max", {"max"},
       ColourInsert("#ifdef max\n" + Main("return vec4(1.0);") + "#else\n" + Main("return vec4(C.r * 0.5, C.gba);") +
               "#endif\n"),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g, C.b, C.a}; }},
      {"warp part defining max", {"max"}, Warp("#define max(a, b) (a)\nvec2 shader_main(vec2 st) { return st; }\n"), Same},
      {"redefinition of mix", {"mix"},
       ColourInsert("vec4 mix(vec4 a, vec4 b, float t) { return b; }\n" + Main("return mix(C, vec4(0.0), 0.5);")), nullptr,
       kEverywhere},
      {"mix of blue", {"mix"}, ColourInsert(Main("return vec4(C.rg, mix(C.b, 1.0, 0.5), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f + 0.5f, C.a}; }},

      // The library's sampling: a built-in on a compatibility context, the library's macro on a
      // core one.
      {"G: samples the input", {"texture2D", "library"},
       ColourInsert(Main("return vec4(C.rg, texture2D(tex, st).b * 0.5, C.a);")),
       [](Colour C, Colour T) { return Colour{C.r, C.g, T.b * 0.5f, C.a}; }},
      {"function-like macro texture2D making red", {"texture2D"},
       ColourInsert("#define texture2D(s, c) vec4(1.0, 0.0, 0.0, 1.0)\n" + Main("return texture2D(tex, st);")),
       [](Colour, Colour) { return Colour{1.f, 0.f, 0.f, 1.f}; }},
      {"object-like macro texture2D", {"texture2D"},
       ColourInsert("#define texture2D dim_sample\nvec4 dim_sample(sampler2D s, vec2 c) { return vec4(0.0, 0.0, 0.0, 1.0); }\n" +
               Main("return vec4(texture2D(tex, st).rgb, C.a);")),
       [](Colour C, Colour) { return Colour{0.f, 0.f, 0.f, C.a}; }},
      {"#undef texture2D", {"texture2D"}, ColourInsert("#undef texture2D\n" + Main("return vec4(C.r, texture2D(tex, st).g * 0.5, C.ba);")),
       [](Colour C, Colour T) { return Colour{C.r, T.g * 0.5f, C.b, C.a}; }},
      {"function texture2D", {"texture2D"},
       ColourInsert("vec4 texture2D(sampler2D s, vec2 c) { return vec4(0.0, 0.0, 1.0, 1.0); }\n" + Main("return texture2D(tex, st);")),
       [](Colour, Colour) { return Colour{0.f, 0.f, 1.f, 1.f}; }, kOnCompat},

      // Names of the library's own text around the parts.
      {"macro C", {"library"}, ColourInsert("#define C vec4(0.0, 1.0, 0.0, 1.0)\nvec4 shader_main(vec2 st, vec4 c) { return C; }\n"),
       [](Colour, Colour) { return Colour{0.f, 1.f, 0.f, 1.f}; }},
      {"macro st", {"library"},
       ColourInsert("#define st p\nvec4 shader_main(vec2 p, vec4 C) { return vec4(C.r, texture2D(tex, st).g * 0.25, C.ba); }\n"),
       [](Colour C, Colour T) { return Colour{C.r, T.g * 0.25f, C.b, C.a}; }},
      {"helper real_main", {"library"},
       ColourInsert("float real_main(float x) { return x * 0.5; }\n" + Main("return vec4(C.rg, real_main(C.b), C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f, C.a}; }},
      {"macro main", {"library"}, ColourInsert("#define main halve\nvec4 main(vec4 C) { return C * 0.5; }\n" + Main("return halve(C);")),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g * 0.5f, C.b * 0.5f, C.a * 0.5f}; }},
      {"macro gl_FragColor", {"library"},
       ColourInsert("#define gl_FragColor out_colour\n" + Main("vec4 out_colour = vec4(C.rg, 0.5, C.a); return gl_FragColor;")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.5f, C.a}; }},
      {"global stf", {"library"}, ColourInsert("vec2 stf = vec2(0.25);\n" + Main("return vec4(stf.x, C.gba);")),
       [](Colour C, Colour) { return Colour{0.25f, C.g, C.b, C.a}; }},
      {"global tex", {"library"}, ColourInsert("vec3 tex = vec3(0.2);\n" + Main("return vec4(tex, C.a);")),
       [](Colour C, Colour) { return Colour{0.2f, 0.2f, 0.2f, C.a}; }},
      {"macro OUTSIDE_FACES", {"library", "OUTSIDE_FACES"},
       ColourInsert("#define OUTSIDE_FACES\n#ifdef OUTSIDE_FACES\n" + Main("return vec4(C.rgb, 0.5);") + "#else\n" +
               Main("return C;") + "#endif\n"),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b, 0.5f}; }},
      {"tests OUTSIDE_FACES", {"OUTSIDE_FACES"},
       ColourInsert("#ifdef OUTSIDE_FACES\n" + Main("return vec4(0.0);") + "#else\n" + Main("return vec4(C.r, C.g * 0.5, C.ba);") +
               "#endif\n"),
       [](Colour C, Colour) { return Colour{C.r, C.g * 0.5f, C.b, C.a}; }},

      // Each directive.
      {"#version", {"directive"}, ColourInsert("#version 330\n" + Main("return C;")), nullptr, kEverywhere},
      {"#extension", {"directive"}, ColourInsert("#extension GL_OES_standard_derivatives : enable\n" + Main("return C;")), nullptr,
       kEverywhere},
      {"#pragma", {"directive"}, ColourInsert("#pragma optimize(off)\n" + Main("return C;")), nullptr, kEverywhere},
      {"#pragma STDGL", {"directive"}, ColourInsert("#pragma STDGL invariant(all)\n" + Main("return C;")), nullptr, kEverywhere},
      {"#line", {"directive"}, ColourInsert("#line 7\n" + Main("return C;")), nullptr, kEverywhere},
      {"#error", {"directive"}, ColourInsert("#error not this part\n" + Main("return C;")), nullptr, kEverywhere},
      {"#include", {"directive"}, ColourInsert("#include \"other.glsl\"\n" + Main("return C;")), nullptr, kEverywhere},
      {"#if left open", {"directive"}, ColourInsert("#if 1\n" + Main("return C;")), nullptr, kEverywhere},
      {"null directive", {"directive"}, ColourInsert("#\n" + Main("return vec4(C.r * 0.5, C.gba);")),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g, C.b, C.a}; }},

      // Precision statements.
      {"precision highp", {"precision"}, ColourInsert("precision highp float;\n" + Main("return vec4(C.r, C.g * 0.5, C.ba);")),
       [](Colour C, Colour) { return Colour{C.r, C.g * 0.5f, C.b, C.a}; }},
      {"precision lowp", {"precision"}, ColourInsert("precision lowp float;\n" + Main("return vec4(C.rg, C.b * 0.5, C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, C.b * 0.5f, C.a}; }},

      // Structures and constants of one name.
      {"structure S of a float", {"S"}, ColourInsert("struct S { float v; };\n" + Main("S s = S(0.5); return vec4(C.r * s.v, C.gba);")),
       [](Colour C, Colour) { return Colour{C.r * 0.5f, C.g, C.b, C.a}; }},
      {"structure S of a vec2", {"S"},
       ColourInsert("struct S { vec2 v; };\n" + Main("S s = S(vec2(0.0, 0.25)); return vec4(C.rg, s.v.y, C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.25f, C.a}; }},
      {"constant K of 0.2", {"K"}, ColourInsert("const float K = 0.2;\n" + Main("return vec4(K, C.gba);")),
       [](Colour C, Colour) { return Colour{0.2f, C.g, C.b, C.a}; }},
      {"constant K of 0.8", {"K"}, ColourInsert("const float K = 0.8;\n" + Main("return vec4(C.rg, K, C.a);")),
       [](Colour C, Colour) { return Colour{C.r, C.g, 0.8f, C.a}; }},

      // Texts that would reach past the part, and names that would reach another's.
      {"brackets that do not pair", {"shape"}, ColourInsert(Main("return C;") + "}\n"), nullptr, kEverywhere},
      {"a declaration left open", {"shape"}, ColourInsert(Main("return C;") + "float open_end = 1.0"), nullptr, kEverywhere},
      {"a block of the interface", {"shape"}, ColourInsert("uniform Block { float v; };\n" + Main("return C;")), nullptr,
       kEverywhere},
      {"another part's name", {"shape"}, ColourInsert(Main("return vec4(C.rgb, kelo_1_amt(C.a));")), nullptr, kEverywhere},
      {"another part's uniform", {"shape"}, ColourInsert(Main("return C * intensity_SHADER0;")), nullptr, kEverywhere},
      {"another part's entry", {"shape"}, ColourInsert(Main("return shader_main_0(st, C);")), nullptr, kEverywhere},
      {"another item's map uniform", {"shape"}, ColourInsert(Main("return C * amtKelo1;")), nullptr, kEverywhere},
      {"a character GLSL has no use for", {"shape"}, ColourInsert(Main("return C; @")), nullptr, kEverywhere},
      {"a gl_ name", {"shape"}, ColourInsert("float gl_mine = 0.5;\n" + Main("return C;")), nullptr, kEverywhere},
      {"an entry that is no name", {"shape"},
       NonReplace("vec4 f(vec2 st, vec4 C) { return C; }\n", "f(st, C); C.r = 1.0; C"), nullptr, kEverywhere},
      {"an entry of no function of its own", {"shape"}, NonReplace("vec4 f(vec2 st, vec4 C) { return C; }\n", "g"), nullptr,
       kEverywhere},
      {"a text that does not compile", {"shape"}, ColourInsert(Main("return C +;")), nullptr, kEverywhere},
  };
  return parts;
}
// clang-format on

bool RefusedOn(const Part& p, GLVariant v) {
  return !p.model || (p.refused & (v == GLVariant::Core33 ? kOnCore : kOnCompat)) != 0;
}

struct Pair {
  size_t first, second;
};

// Every ordered pair of parts that share a name, each part beside itself too.
std::vector<Pair> Pairs() {
  std::vector<Pair> pairs;
  const std::vector<Part>& parts = Parts();
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = 0; j < parts.size(); ++j) {
      bool share = false;
      for (const char* a : parts[i].names)
        for (const char* b : parts[j].names) share = share || std::string(a) == b;
      if (share) pairs.push_back({i, j});
    }
  return pairs;
}

constexpr int kShards = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPairStride = 7;  // every 7th pair of the shard's
#else
constexpr size_t kPairStride = 1;
#endif

struct Shard {
  GLVariant variant;
  int shard;
};

std::string ShardName(const ::testing::TestParamInfo<Shard>& info) {
  return std::string(VariantName(info.param.variant)) + "_" + std::to_string(info.param.shard);
}

constexpr Route kRoutes[] = {Route::kItem, Route::kFull, Route::kBundle};

uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

std::string Rgba(const uint8_t* p) {
  return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
}

// The library on a context, the parts' items made as they are first listed.
class ChainParts : public GLTestBase {
 protected:
  explicit ChainParts(GLVariant variant) : GLTestBase(variant), variant_(variant) {}
  void SetUp() override {
    GLTestBase::SetUp();
    SetUpLibraryOnThisContext();
    input_.assign(size_t(kW) * kH * 4, kInput);
    drawer_ = CreateItem({{"script.js", kDrawer}});
    ASSERT_GT(drawer_, 0);
  }
  void TearDown() override {
    vkDestroyAllItems();
    Faces(false);
    ReleaseLibraryGL();
    GLTestBase::TearDown();
  }

  // The item of part i (its twin: a second item of the same part).
  int Item(size_t i, bool twin) {
    std::vector<int>& made = twin ? twins_ : items_;
    if (made.size() < Parts().size()) made.resize(Parts().size(), 0);
    if (made[i] == 0)
      made[i] = Parts()[i].insert.empty() ? MakeBeautyItem(BeautyPart())
                                          : CreateItem({{"script.js", PartScript(Parts()[i])}});
    return made[i];
  }

  // The frame of the parts in this order on the path, checked against their models; false on a
  // difference (said by a failure).
  // The items of the parts in this order (a part listed again: its twin), the drawer last on the
  // bundle path.
  std::vector<int> Listed(const std::vector<size_t>& list, Route route) {
    std::vector<int> items;
    for (size_t k = 0; k < list.size(); ++k) items.push_back(Item(list[k], k > 0 && list[k] == list[0]));
    if (route == Route::kBundle) items.push_back(drawer_);
    return items;
  }

  // A face in the frames while a beauty item is listed (its 3D look is drawn for a face), none
  // otherwise.
  void Faces(bool on) {
    if (on == faces_) return;
    if (on) UseStandInFaces(1);
    else DropStandInFaces();
    faces_ = on;
  }

  bool Check(const std::vector<size_t>& list, Route route) {
    const GLVariant variant = variant_;
    Faces(std::any_of(list.begin(), list.end(), [](size_t i) { return Parts()[i].insert.empty(); }));
    const std::vector<int> items = Listed(list, route);
    Colour expected{kInput / 255.f, kInput / 255.f, kInput / 255.f, kInput / 255.f};
    const Colour texel = expected;
    size_t refused = 0;
    for (size_t i : list) {
      if (RefusedOn(Parts()[i], variant)) {
        ++refused;
        continue;
      }
      expected = Parts()[i].model(expected, texel);
    }
    const uint8_t want[4] = {Byte(expected.r), Byte(expected.g), Byte(expected.b), Byte(expected.a)};

    std::string what;
    for (size_t i : list) what += std::string(what.empty() ? "[" : ", ") + Parts()[i].name;
    what += std::string("] on the ") + RouteName(route) + " path";
    SCOPED_TRACE(what);

    LogCapture log(3, false, "[%s:%#] %v");
    const std::vector<uint8_t> out = RenderOn(route, items, input_, kW, kH, ++frame_id_);
    bool ok = true;
    int worst = 0;
    for (size_t p = 0; p < out.size(); p += 4)
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(out[p + size_t(c)]) - int(want[c])));
    if (worst > 1) {
      ADD_FAILURE() << "frame " << Rgba(out.data()) << ", where the parts composed give " << Rgba(want) << "\n"
                    << log.text();
      ok = false;
    }
    // One line for each refused part, naming its item and where it was written.
    const std::string lines = log.text();
    if (log.Count("\n") != refused) {
      ADD_FAILURE() << log.Count("\n") << " lines for " << refused << " refused parts\n" << lines;
      ok = false;
    }
    static const std::regex kSourced(R"(^\[[A-Za-z0-9_.]+:[0-9]+\] )");
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
      if (!std::regex_search(line, kSourced)) {
        ADD_FAILURE() << "a line that does not say where it was written: " << line;
        ok = false;
      }
    for (size_t k = 0; k < list.size(); ++k) {
      if (!RefusedOn(Parts()[list[k]], variant)) continue;
      const std::string label = "item " + std::to_string(items[k]) + " (" + Parts()[list[k]].name + ")";
      if (log.Count(label) != 1) {
        ADD_FAILURE() << "the refused " << label << " is named " << log.Count(label) << " times\n" << lines;
        ok = false;
      }
    }
    return ok;
  }

  const GLVariant variant_;
  std::vector<uint8_t> input_;
  std::vector<int> items_, twins_;
  int drawer_ = 0;
  int frame_id_ = 0;
  bool faces_ = false;
};

class ChainPartSweep : public ChainParts, public ::testing::WithParamInterface<Shard> {
 protected:
  ChainPartSweep() : ChainParts(GetParam().variant) {}
};

TEST_P(ChainPartSweep, EachPartIsItsOwnTextBesideAnyOtherThatSharesItsNames) {
  const auto begun = std::chrono::steady_clock::now();
  const int shard = GetParam().shard;
  size_t alone = 0, pairs = 0, failed = 0;
  // Each part alone, on every path, in every shard: the models the pairs are judged by.
  for (size_t i = 0; i < Parts().size(); ++i)
    for (Route route : kRoutes) {
      ++alone;
      failed += Check({i}, route) ? 0 : 1;
    }
  const std::vector<Pair> all = Pairs();
  size_t nth = 0;
  for (size_t n = size_t(shard); n < all.size(); n += kShards) {
    if (nth++ % kPairStride != 0) continue;
    for (Route route : kRoutes) {
      ++pairs;
      failed += Check({all[n].first, all[n].second}, route) ? 0 : 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  std::printf("shard %d: %zu frames of a part alone, %zu of pairs (of %zu pairs in all), %zu failed, %.1f s\n", shard,
              alone, pairs, all.size(), failed, seconds);
}

std::vector<Shard> Shards() {
  std::vector<Shard> shards;
  for (GLVariant v : {GLVariant::Compat33, GLVariant::Core33})
    for (int s = 0; s < kShards; ++s) shards.push_back({v, s});
  return shards;
}

INSTANTIATE_TEST_SUITE_P(Contexts, ChainPartSweep, ::testing::ValuesIn(Shards()), ShardName);

class NamedPairs : public ChainParts, public ::testing::WithParamInterface<GLVariant> {
 protected:
  NamedPairs() : ChainParts(GetParam()) {}
};

// Two authors' colour parts, one defining max, or both a helper amt, at 64 x 36 over 100 100 100
// 100: each pair's frame, exactly, and no line.
TEST_P(NamedPairs, TwoPartsOfOneNameDrawBothEffectsInEitherOrder) {
  const auto at = [](const char* prefix) {
    for (size_t i = 0; i < Parts().size(); ++i)
      if (std::string(Parts()[i].name).rfind(prefix, 0) == 0) return i;
    return Parts().size();
  };
  const size_t a = at("A:"), b = at("B:"), c = at("C:"), d = at("D:"), e = at("E:");
  ASSERT_LT(std::max({a, b, c, d, e}), Parts().size());
  const struct {
    std::vector<size_t> list;
    const char* frame;
  } cases[] = {{{d, e}, "230 100 0 100"},
               {{e, d}, "230 100 0 100"},
               {{a, b}, "50 100 0 100"},
               {{b, a}, "50 100 0 100"},
               {{a, c}, "50 100 0 100"}};
  for (const auto& k : cases)
    for (Route route : kRoutes) {
      LogCapture log(3);
      const std::vector<uint8_t> out = RenderOn(route, Listed(k.list, route), input_, kW, kH, ++frame_id_);
      EXPECT_EQ(Rgba(out.data()), k.frame)
          << Parts()[k.list[0]].name << ", " << Parts()[k.list[1]].name << " on the " << RouteName(route) << " path\n"
          << log.text();
      EXPECT_EQ(log.text(), "");
    }
}

// An item made again (its realm another) in the same place of the list holds the same text: the
// frame finds its programs built.
TEST_P(NamedPairs, AnItemMadeAgainFindsItsPartsProgramsBuilt) {
  const Part& a = Parts()[0];
  int item = CreateItem({{"script.js", PartScript(a)}});
  ASSERT_GT(item, 0);
  RenderOn(Route::kItem, {item}, input_, kW, kH, ++frame_id_);
  const size_t built = g_context.m_techniques.size();
  for (int again = 0; again < 3; ++again) {
    vkDestroyItem(item);
    g_context.DestroyPendingItems();
    item = CreateItem({{"script.js", PartScript(a)}});
    ASSERT_GT(item, 0);
    const std::vector<uint8_t> out = RenderOn(Route::kItem, {item}, input_, kW, kH, ++frame_id_);
    EXPECT_EQ(Rgba(out.data()), "50 100 100 100");
    EXPECT_EQ(g_context.m_techniques.size(), built) << "made again " << again + 1 << " times";
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, NamedPairs, ::testing::Values(GLVariant::Compat33, GLVariant::Core33),
                         [](const ::testing::TestParamInfo<GLVariant>& info) { return VariantName(info.param); });

}  // namespace
}  // namespace kelo::test
