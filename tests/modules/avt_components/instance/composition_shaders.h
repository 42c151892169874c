// Fixture shaders of ours standing for the controller package's composition pair, written without
// a version line (the GL layer adds the one the context takes): an echo of one uniform, fills, a
// broken text, an echo of every uniform of the contract in a column of its own, and a three-slot
// mix that places each layer by its offset_size. Plus read-backs of a composition target.
#pragma once

#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "support/gl_test.h"

namespace kelo::test {

inline constexpr char kCompositionVertex[] =
    "layout(location = 0) in vec2 position;\nout vec2 uv;\n"
    "void main() { uv = position; gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }\n";
inline constexpr char kEchoColorScale[] =
    "layout(std140) uniform Composition { vec4 colorScale; };\nout vec4 color;\n"
    "void main() { color = colorScale; }\n";
inline constexpr char kFillBlue[] = "out vec4 color;\nvoid main() { color = vec4(0.0, 0.0, 1.0, 1.0); }\n";
inline constexpr char kBroken[] = "void main() { this is not a shader }\n";

// The vec4 uniforms and then the samplers (sampled at the centre), one column each.
inline const std::vector<std::string>& EchoVectors() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"colorScale", "avgMainColor", "mul_composition"};
    for (const char* k : {"1", "2", "3"})
      for (const char* u : {"offset_size_", "blend_weight_", "enable_change_color_", "use_change_mask_",
                            "blend_color_", "color_change_type_", "hsv_shift_", "hsv_max_"})
        n.push_back(std::string(u) + k);
    return n;
  }();
  return names;
}
inline const std::vector<std::string>& EchoSamplers() {
  static const std::vector<std::string> names = {"tex_main",   "tex_blend_1", "tex_mask_1", "tex_blend_2",
                                                 "tex_mask_2", "tex_blend_3", "tex_mask_3"};
  return names;
}

inline std::string EchoAllShader() {
  std::string block = "layout(std140) uniform Composition {\n", samplers, body;
  int column = 0;
  for (const std::string& v : EchoVectors()) {
    block += "  vec4 " + v + ";\n";
    body += "  if (c == " + std::to_string(column++) + ") v = " + v + ";\n";
  }
  for (const std::string& s : EchoSamplers()) {
    samplers += "uniform sampler2D " + s + ";\n";
    body += "  if (c == " + std::to_string(column++) + ") v = texture(" + s + ", vec2(0.5));\n";
  }
  return block + "};\n" + samplers + "out vec4 color;\nvoid main() {\n  int c = int(gl_FragCoord.x);\n"
         "  vec4 v = vec4(0.0);\n" + body + "  color = v;\n}\n";
}

// The base scaled by colorScale, then each used slot's layer over it where the layer covers the
// head texture, by the layer's alpha and its blend weight.
inline constexpr char kMixThree[] =
    "layout(std140) uniform Composition { vec4 colorScale; vec4 offset_size_1; vec4 offset_size_2;\n"
    "  vec4 offset_size_3; vec4 blend_weight_1; vec4 blend_weight_2; vec4 blend_weight_3; };\n"
    "uniform sampler2D tex_main;\nuniform sampler2D tex_blend_1;\nuniform sampler2D tex_blend_2;\n"
    "uniform sampler2D tex_blend_3;\nin vec2 uv;\nout vec4 color;\n"
    "vec4 over(vec4 base, sampler2D layer, vec4 o, vec4 w) {\n"
    "  vec2 p = (uv - o.xy) * o.zw;\n"
    "  if (p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) return base;\n"
    "  vec4 l = texture(layer, p);\n"
    "  return mix(base, l, l.a * w.x);\n"
    "}\n"
    "void main() {\n"
    "  vec4 c = texture(tex_main, uv) * colorScale;\n"
    "  c = over(c, tex_blend_1, offset_size_1, blend_weight_1);\n"
    "  c = over(c, tex_blend_2, offset_size_2, blend_weight_2);\n"
    "  c = over(c, tex_blend_3, offset_size_3, blend_weight_3);\n"
    "  color = vec4(c.rgb, 1.0);\n"
    "}\n";

inline std::vector<Rgba> ReadTargetRow(const Controller::PingPongInfo& target, int y, int width) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  std::vector<Rgba> row(static_cast<size_t>(width));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return row;
}

inline Rgba ReadTarget(const Controller::PingPongInfo& target, int x, int y) {
  return ReadTargetRow(target, y, x + 1)[static_cast<size_t>(x)];
}

inline std::vector<Rgba> ReadTargetAll(const Controller::PingPongInfo& target, int size) {
  std::vector<Rgba> all;
  for (int y = 0; y < size; ++y) {
    const std::vector<Rgba> row = ReadTargetRow(target, y, size);
    all.insert(all.end(), row.begin(), row.end());
  }
  return all;
}

}  // namespace kelo::test
