// Test items whose parts of the frame fail or stop: parts of the filter chain that build and that
// do not, and video filters of a given type that draw over the frame, one of them then never
// returning.
#pragma once

#include <string>

namespace kelo::test {

// Inserts into the frame's filter chain from each of the callbacks an item has in a frame, one
// part each (a colour filter of its own name), so that every route an item's callbacks take into
// the chain has a part there. The library's later passes draw what the callbacks before its face
// passes insert; RenderNonFace draws the chain itself, publishes what it drew as the frame's input
// (ImagePreprocess) and shows that input over the right half. A stop leaves a chain never built
// before (some parts in, the rest not), whose draw is built anew in the stopped frame. Its pass key
// comes before the other items' default ones, so an item listed after it draws after it too.
inline constexpr char kChainParts[] = R"JS(({
  aitype: 256,
  opts: {},
  n: 0,
  Tint: function (where) {
    var fn = 'chain_' + where + '_' + this.n++;
    Vantelisk.InsertNonReplaceImageFilter('color',
      'vec4 ' + fn + '(vec2 st, vec4 C) { return vec4(C.rgb * 0.94, C.a); }\n', fn, fn);
  },
  OnUpdate: function () { this.n = 0; this.Tint('update'); },
  Preprocess: function () { this.Tint('preprocess'); return ['100_chain_parts']; },
  OnUpdatePerFace: function () { this.Tint('per_face'); },
  RenderARMesh: function () { this.Tint('ar_mesh'); },
  Render: function () { this.Tint('render'); },
  RenderNonFace: function (frame) {
    this.Tint('non_face');
    Vantelisk.ImagePreprocess(frame.w, frame.h);
    Vantelisk.RenderScreenQuad(
      'vec4 shader_main() { vec4 c = texture2D(tex_in, st); if (st.x < 0.5) discard; return c; }',
      { tex_in: Vantelisk.m_texid_raw_input }, this.opts);
  }
}))JS";


// An item of that name whose OnUpdate runs `update` (inserts into the frame's filter chain, drawn
// by the frame's input pass).
inline std::string ChainItem(const std::string& name, const std::string& update) {
  return "({ name: '" + name + "', OnUpdate: function () { " + update + " } })";
}

// A colour part: C of its pixel in, its colour out.
inline std::string ColourPart(const std::string& body) {
  return "Vantelisk.InsertImageFilter('color', 'vec4 shader_main(vec2 st, vec4 C) { " + body + " }', {});";
}

// Blue zeroed: 100 100 100 100 gives 100 100 0 100.
inline const std::string kBlueZeroingPart = ChainItem("blue_zeroing", ColourPart("return vec4(C.rg, 0.0, C.a);"));

// Past the shader check's weight: 900 sines in a row.
inline std::string HeavyChainPart() {
  std::string body = "float x = C.r;";
  for (int i = 0; i < 900; ++i) body += " x = sin(x);";
  return ChainItem("past_the_checks_weight", ColourPart(body + " return vec4(x, C.gba);"));
}

inline const std::string kNotCompilingPart = ChainItem("not_compiling", ColourPart("return C +;"));
inline const std::string kNotCompilingWarpPart =
    ChainItem("not_compiling_warp", "Vantelisk.InsertImageFilter('warp', 'vec2 shader_main(vec2 st) { return st +; }', {});");
inline const std::string kNotCompilingNonReplacePart = ChainItem(
    "not_compiling_non_replace",
    "Vantelisk.InsertNonReplaceImageFilter('color', 'vec4 bad_part(vec2 st, vec4 C) { return C +; }', 'bad_part', "
    "'bad_part', {});");

// A part whose text alone is all the room a program has for the chain.
inline std::string RoomFillingPart() {
  return ChainItem("filling_the_chains_room",
                   "Vantelisk.InsertImageFilter('color', 'vec4 shader_main(vec2 st, vec4 C) { return C; }\\n// ' + "
                   "new Array(130900).join('x') + '\\n', {});");
}

// A video filter of that type (absent for 0) whose VideoFilters draws the frame through `body` (of
// a main with tex and st), and then runs `after`.
inline std::string VideoFilterItem(const std::string& name, int type, const std::string& body,
                                   const std::string& after = "") {
  return "({ name: '" + name + "', " + (type ? "FilterType: " + std::to_string(type) + ", " : std::string()) +
         "VideoFilters: function () { Vantelisk.RunVideoFilters('" + name +
         "', 'void main() { vec4 c = texture2D(tex, st); " + body + " }', null, {}); " + after + " } })";
}

inline std::string Inverter(int type) {
  return VideoFilterItem("inverter", type, "gl_FragColor = vec4(1.0 - c.rgb, 1.0);");
}
inline std::string HalfTone(int type) {
  return VideoFilterItem("half_tone", type, "gl_FragColor = vec4(c.rgb * 0.5, 1.0);");
}
// Pure green over the frame, then from its second call on it never returns: its first call
// builds what it draws with.
inline std::string GreenThenStopped(int type) {
  return VideoFilterItem("green_then_stopped", type, "gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);",
                         "if (this.called) for (;;) {} this.called = true;");
}
// From its second call on stopped before it draws.
inline std::string StoppedBeforeDrawing(int type) {
  return "({ name: 'stopped_before_drawing', " + (type ? "FilterType: " + std::to_string(type) + ", " : std::string()) +
         "VideoFilters: function () { if (this.called) for (;;) {} this.called = true; } })";
}

}  // namespace kelo::test

namespace kelo::test {

// A test filter whose OnUpdate inserts a part into the filter chain and whose VideoFilters (type
// 8) draws over the frame, each beside a counted stretch of script work, long enough for a few
// of the engine's looks at the budget, as many on any machine: after what it does, so that a
// stop there lands once it inserted or drew, or before it, so that it lands before.
inline std::string WorkingFilter(const std::string& name, bool work_first) {
  const std::string work = "for (var i = 0; i < 150000; i++) {}";
  const std::string insert =
      "Vantelisk.InsertImageFilter('color', 'vec4 shader_main(vec2 st, vec4 C) { return vec4(C.r, C.g * 0.5, C.b, C.a); "
      "}', {});";
  const std::string draw = "Vantelisk.RunVideoFilters('" + name +
                           "', 'void main() { vec4 c = texture2D(tex, st); gl_FragColor = vec4(c.b, c.r, c.g, 1.0); "
                           "}', null, {});";
  auto both = [&](const std::string& act) { return work_first ? work + " " + act : act + " " + work; };
  return "({ name: '" + name + "', FilterType: 8, OnUpdate: function () { " + both(insert) +
         " }, VideoFilters: function () { " + both(draw) + " } })";
}

}  // namespace kelo::test
