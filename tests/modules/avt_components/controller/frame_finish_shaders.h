// Fixture shaders of ours standing for the controller package's frame-finish sources (tone map,
// screen copies, shadow view, cartoon bloom): legacy texts without a version line, each writing
// what it was given into pixels so a read-back shows which pass ran with which values.
#pragma once

#include <string>

#include "modules/avt_components/params/controller_global_params.h"
#include "support/item_packages.h"
#include "tests/modules/avt_components/bundles/avatar_draw_fixture.h"
#include "tests/modules/avt_components/scene/avatar_pass_shaders.h"

namespace kelo::test {

// Red: the bloom sampler's red at half; green: the HDR green through exposure, contrast and bias;
// blue: the lookup texel's blue scaled by its size over 8; alpha: the target width over 32.
inline constexpr char kToneMapFragment[] =
    "uniform sampler2D tex_color;\nuniform sampler2D tex_bloom;\nuniform sampler2D tex_lut;\n"
    "uniform vec4 bloom_color;\nuniform float lut_size;\nuniform vec4 viewport_size;\nuniform vec4 vignette;\n"
    "uniform vec4 exposure;\nuniform vec4 scale;\nuniform vec4 bias;\nuniform vec4 saturation;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  vec3 hdr = texture2D(tex_color, uv).rgb;\n"
    "  float bloom = texture2D(tex_bloom, uv).r * bloom_color.r * 0.5;\n"
    "  float lut = texture2D(tex_lut, vec2(0.5)).b * lut_size / 8.0;\n"
    "  float unused = 0.0 * (vignette.x + saturation.x);\n"
    "  gl_FragColor = vec4(bloom, hdr.g * exposure.g * scale.g + bias.g, lut, viewport_size.x / 32.0 + unused);\n"
    "}\n";
// The HDR image, encoded for the screen, with a fixed alpha where asked.
inline constexpr char kScreenCopyFragment[] =
    "uniform sampler2D tex_color;\nuniform float fixed_alpha;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  vec4 c = texture2D(tex_color, uv);\n"
    "#ifdef USE_LINEAR_TO_SRGB\n  c.rgb = pow(c.rgb, vec3(1.0 / 2.2));\n#endif\n"
    "#ifdef USE_FIXED_ALPHA\n  c.a = fixed_alpha;\n#endif\n"
    "  gl_FragColor = c;\n"
    "}\n";
inline constexpr char kShadowViewFragment[] =
    "uniform sampler2D tex_color;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0) + 0.0 * texture2D(tex_color, uv); }\n";

// The cartoon bloom: copies, except the threshold pass (its three values), the first blur
// (its step), the merge (its weights) and the composite (the scene's coefficient).
inline constexpr char kCartoonCopy[] =
    "uniform sampler2D tex_color;\nuniform vec2 texelsize;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(tex_color, uv + 0.0 * texelsize); }\n";
inline constexpr char kCartoonThreshold[] =
    "uniform sampler2D tex_color;\nuniform vec2 texelsize;\nuniform float _EnableLum;\nuniform float _Scaler;\n"
    "uniform float _Threshhold;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(_EnableLum, _Scaler - 1.0, _Threshhold, 1.0)"
    " + 0.0 * texture2D(tex_color, uv + texelsize); }\n";
inline constexpr char kCartoonStep[] =
    "uniform sampler2D tex_color;\nuniform vec2 texelsize;\nuniform vec2 _scaler;\nvarying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(_scaler, 0.0, 1.0) + 0.0 * texture2D(tex_color, uv + texelsize); }\n";
inline constexpr char kCartoonMerge[] =
    "uniform sampler2D tex_color_0;\nuniform sampler2D tex_color_1;\nuniform sampler2D tex_color_2;\n"
    "uniform sampler2D tex_color_3;\nuniform vec2 texelsize;\nuniform vec4 coeff;\nvarying vec2 uv;\n"
    "void main() { vec4 s = texture2D(tex_color_0, uv) + texture2D(tex_color_1, uv) + texture2D(tex_color_2, uv)"
    " + texture2D(tex_color_3, uv + texelsize);\n  gl_FragColor = coeff + 0.0 * s; }\n";
inline constexpr char kCartoonComposite[] =
    "uniform sampler2D tex_main;\nuniform sampler2D tex_bloom;\nuniform vec4 texelsize;\nuniform vec4 texScaleOffset;\n"
    "uniform vec3 coeff;\nuniform float constrast;\nuniform float exposure;\nuniform float EdgeSharpness;\n"
    "uniform float EdgeThreshold;\nuniform float EdgeThresholdMin;\nvarying vec2 uv;\n"
    "void main() {\n"
    "  float unused = 0.0 * (texture2D(tex_main, uv).r + texture2D(tex_bloom, uv).r + texelsize.x + texScaleOffset.x\n"
    "                        + constrast + exposure + EdgeSharpness + EdgeThreshold + EdgeThresholdMin);\n"
    "  gl_FragColor = vec4(coeff, 1.0 + unused);\n"
    "}\n";
// The composite at the near plane, so the depth test passes over any drawn avatar.
inline constexpr char kCartoonCompositeVertex[] =
    "attribute vec2 position;\nvarying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, -1.0, 1.0); }\n";

inline PackageEntries FrameFinishShaders() {
  PackageEntries files;
  for (const auto& [name, text] : ScreenPassShaders()) files[name] = text;
  files["complete_shader/quad_fs.glsl"] = kScreenCopyFragment;
  files["complete_shader/frag_tone.glsl"] = kToneMapFragment;
  files["complete_shader/render_shadow.glsl"] = kShadowViewFragment;
  files["complete_shader/cartoon_bloom_1_vs.glsl"] = kQuadVertex;
  files["complete_shader/cartoon_bloom_2_vs.glsl"] = kCartoonCompositeVertex;
  for (int i : {1, 4, 5, 6, 7, 8})
    files["complete_shader/cartoon_bloom_" + std::to_string(i) + "_fs.glsl"] = kCartoonCopy;
  files["complete_shader/cartoon_bloom_2_fs.glsl"] = kCartoonThreshold;
  files["complete_shader/cartoon_bloom_3_fs.glsl"] = kCartoonStep;
  files["complete_shader/cartoon_bloom_9_fs.glsl"] = kCartoonMerge;
  files["complete_shader/cartoon_bloom_10_fs.glsl"] = kCartoonComposite;
  return files;
}

// The avatar example controller's own finish shaders (tone map, copies, shadow view, bloom
// highlights and blur, cartoon bloom) in place of the global data's; false when one is missing.
inline bool UseExampleFinishShaders(Controller::ControllerGlobalParams& g) {
  const struct {
    std::string Controller::ControllerGlobalParams::*source;
    const char* file;
  } kSources[] = {
      {&Controller::ControllerGlobalParams::quad_vs, "quad_vs.glsl"},
      {&Controller::ControllerGlobalParams::quad_fs, "quad_fs.glsl"},
      {&Controller::ControllerGlobalParams::frag_tone, "frag_tone.glsl"},
      {&Controller::ControllerGlobalParams::render_shadow, "render_shadow.glsl"},
      {&Controller::ControllerGlobalParams::threshold_fs, "threshold_fs.glsl"},
      {&Controller::ControllerGlobalParams::dual_kawase_blur_vs, "dual_kawase_blur_vs.glsl"},
      {&Controller::ControllerGlobalParams::dual_kawase_blur_fs, "dual_kawase_blur_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_1_vs, "cartoon_bloom_1_vs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_2_vs, "cartoon_bloom_2_vs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_1_fs, "cartoon_bloom_1_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_2_fs, "cartoon_bloom_2_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_3_fs, "cartoon_bloom_3_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_4_fs, "cartoon_bloom_4_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_5_fs, "cartoon_bloom_5_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_6_fs, "cartoon_bloom_6_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_7_fs, "cartoon_bloom_7_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_8_fs, "cartoon_bloom_8_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_9_fs, "cartoon_bloom_9_fs.glsl"},
      {&Controller::ControllerGlobalParams::cartoon_bloom_10_fs, "cartoon_bloom_10_fs.glsl"},
  };
  bool all = true;
  for (const auto& row : kSources) {
    g.*row.source = ExampleShader(row.file);
    all = all && !(g.*row.source).empty();
  }
  return all;
}

}  // namespace kelo::test
