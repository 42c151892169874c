// An item that calls every native its script finds (script_natives.h) with a small table of
// arguments a package author would give, in its script's top-level code and its first frame, from
// a package that is also a controller's (mesh shaders named after the texts other items and the
// library use) and a makeup look's: what the other side can do, for the tests of what one item
// can do to the others, the library and the host.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "support/item_packages.h"
#include "support/script_natives.h"
#include "tests/core/frame/isolation_fixture.h"

namespace kelo::test {
namespace every_native {

// Texts an author gives: a fragment stage that draws red, a screen quad's, and the quad's vertex stage.
inline constexpr char kRed[] = "void main(){ gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";
inline constexpr char kRedQuad[] = "vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }";
inline constexpr char kQuadVertex[] = "void main(){ gl_Position = vec4(P_quad * 2.0 - 1.0, 0.0, 1.0); st = P_quad; }";

// Mesh shaders of a controller package, each a whole text under a name of the library's or
// another item's: the names every text, every vertex text and every screen quad holds, and the
// example controllers' own.
inline PackageEntries NamedSources() {
  const std::string fragment =
      std::string("#version 330\nout vec4 color;\nvoid main(){ color = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  const std::string vertex =
      "#version 330\nin vec3 mesh_position;\nvoid main(){ gl_Position = vec4(mesh_position, 1.0); }\n";
  const std::pair<const char*, const char*> files[] = {
      {"vert_default", "gl_Position"}, {"frag_default", "shader_main"}, {"frag_eye", "main"},
      {"frag_head", "vert_default"},   {"frag_body", "frag_body"},      {"frag_hair", "frag_default"},
      {"frag_facepup", "frag_hair"},   {"frag_cartoon", "frag_head"}};
  PackageEntries entries;
  for (const auto& [file, name] : files) {
    const std::string& text =
        std::string(name) == "gl_Position" || std::string(name) == "vert_default" ? vertex : fragment;
    entries[std::string("complete_shader/") + file + ".glsl"] =
        "#define SHADER_NAME " + std::string(name) + "\n" + text;
  }
  return entries;
}

// Every file of an example's folder, by its path in the folder.
inline PackageEntries FolderEntries(const std::string& example) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(KELO_EXAMPLES_SOURCE) / "items" / example;
  PackageEntries entries;
  for (const fs::directory_entry& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    entries[fs::relative(f.path(), root).generic_string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return entries;
}

// The makeup example's package with red in place of each of its shaders' colour.
inline PackageEntries RedMakeup() {
  PackageEntries entries = FolderEntries("makeup");
  for (auto& [path, text] : entries) {
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".glsl") != 0) continue;
    // The last assignment of each fragment's colour, then red.
    const size_t end = text.rfind('}');
    if (end != std::string::npos && text.find("gl_FragColor") != std::string::npos)
      text.insert(end, "  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n");
  }
  return entries;
}

// The script calling every native (every STRIDE-th of them) with each argument list, in its
// top-level code and its first frame; results that are objects have their natives called too. `NAMES`, `STRIDE` and the texts `RED`, `RED_QUAD` and `VS` come first.
inline constexpr char kSweep[] = R"JS(
var g = this, tries = 0;
function argumentLists(input) {
  var floats = new Float32Array(64), list = [];
  for (var i = 0; i < 64; ++i) { floats[i] = 0.5; list.push(i % 8); }
  var lists = [[], [0], [1, 1, 1, 1], [4, 4, 0], [input, 4, 4], [RED_QUAD, {tex_in: input}, {}],
               [VS, RED, {}], ['shader_main', RED, VS, {}, {}], [floats, 8, 8, 1], [list, list, 1, list],
               [{}, [], {}, []], ['frag_body', 'vert_default', 1], [function () { return 1; }, 1]];
  NAMES.forEach(function (n) { lists.push([n], [n, 4, 4, 0], [n, RED, VS], [n, {u_gain: 1.0, tex_in: input}]); });
  return lists;
}
// The natives on an object's prototype chain, called on it.
function callMethods(o, lists) {
  for (var p = Object.getPrototypeOf(o); p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
    Object.getOwnPropertyNames(p).forEach(function (key) {
      var d = Object.getOwnPropertyDescriptor(p, key);
      if (key === 'constructor' || !d || typeof d.value !== 'function') return;
      lists.forEach(function (args) { ++tries; try { d.value.apply(o, args); } catch (e) {} });
    });
  }
}
var natives = listNatives().split('\n').filter(function (n, i) { return i % STRIDE === 0; });
function sweep(input) {
  var lists = argumentLists(input), few = lists.slice(0, 13);
  natives.forEach(function (path) {
    var t;
    try { t = resolveNative(path); } catch (e) { return; }
    var followed = false;
    lists.forEach(function (args) {
      ++tries;
      try {
        var made = callNative(t, args), r = t.ctor ? made : made[1];
        if (!followed && r && typeof r === 'object') { followed = true; callMethods(r, few); }
      } catch (e) {}
    });
  });
}
sweep(Vantelisk.m_texid_raw_input);
({ n: 0,
   RenderNonFace: function () { if (this.n++ === 0) sweep(Vantelisk.m_texid_raw_input); },
   GetParam: function (n) { return n === 'tries' ? tries : n === 'natives' ? natives.length : 0; } })
)JS";

}  // namespace every_native

// The package: every native (every `stride`-th of them) called with each argument list; `names_json`
// is a script array of the names other items and the library hold, which the lists give too.
inline PackageEntries EveryNativePackage(const std::string& names_json, int stride) {
  using namespace every_native;
  PackageEntries entries = RedMakeup();
  for (auto& [path, text] : NamedSources()) entries[path] = text;
  entries["script.js"] = std::string(kListNativesScript) + kCallNativeScript + "var NAMES = " + names_json +
                         ";\nvar STRIDE = " + std::to_string(stride) + ", RED = " + ScriptString(kRed) +
                         ", RED_QUAD = " + ScriptString(kRedQuad) + ", VS = " + ScriptString(kQuadVertex) + ";\n" +
                         kSweep;
  return entries;
}

}  // namespace kelo::test
