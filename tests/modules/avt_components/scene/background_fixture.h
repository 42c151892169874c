// Background fixtures of our own: the controller bundle's five background shaders, which show in
// pixels which program drew and what reached it, and background bundles made in memory.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "support/item_packages.h"

namespace kelo::test {

// Quad positions scaled by "size" and moved by "offset" (clip units); "uv_transform" crops.
inline constexpr char kBackgroundVertex[] =
    "layout(location = 0) in vec2 position;\n"
    "uniform block_vs { vec4 offset; vec4 size; vec4 uv_transform; };\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  uv = (position * 0.5 + 0.5) * uv_transform.xy + uv_transform.zw;\n"
    "  gl_Position = vec4(position * size.xy + offset.xy, 0.0, 1.0);\n"
    "}\n";
// The texture tinted by the recolouring mask; green from the post-processing program, magenta
// for a mask layer.
inline constexpr char kBackgroundFragment[] =
    "uniform sampler2D tex_color;\n"
    "uniform sampler2D tex_change_mask;\n"
    "uniform block_fs { vec4 is_mask; vec4 anim_time; };\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "#ifdef USE_POSTPROCESSING\n"
    "  colour = vec4(0.0, 1.0, 0.0, 1.0);\n"
    "#else\n"
    "  colour = is_mask.x > 0.5 ? vec4(1.0, 0.0, 1.0, 1.0) : texture(tex_color, uv) * texture(tex_change_mask, uv);\n"
    "#endif\n"
    "}\n";
inline constexpr char kBackground3DVertex[] =
    "layout(location = 0) in vec3 position;\n"
    "uniform block_vs { vec4 offset; vec4 size; mat4 mat_view; mat4 mat_proj; };\n"
    "void main() { gl_Position = mat_proj * mat_view * vec4(position * size.xyz + offset.xyz, 1.0); }\n";
inline constexpr char kBackground3DFragment[] =
    "uniform sampler2D tex_color;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(tex_color, vec2(0.5)); }\n";
// A layer of "col_start" (times "tex_col" where the layer has one); the circle shapes keep only
// the pixels within "radius_start" pixels of "center_start" (frame fractions).
inline constexpr char kBackgroundAnimationFragment[] =
    "uniform sampler2D tex_col;\n"
    "uniform sampler2D tex_lookuptable;\n"
    "uniform block_fs { vec4 screen_size; vec4 this_time; vec4 col_start; vec4 center_start; vec4 radius_start; };\n"
    "out vec4 colour;\n"
    "void main() {\n"
    "  vec2 st = gl_FragCoord.xy / screen_size.xy;\n"
    "  vec4 c = vec4(col_start.rgb, 1.0);\n"
    "#ifdef BA_USE_COL_TEX\n"
    "  c *= texture(tex_col, st);\n"
    "#endif\n"
    "#ifdef BA_USE_LOOK_UP_TEX\n"
    "  c *= texture(tex_lookuptable, st);\n"
    "#endif\n"
    "#if defined(BA_SHAPE_CIRCLE) || defined(BA_SHAPE_CIRCLE_WIRE)\n"
    "  if (distance(gl_FragCoord.xy, center_start.xy * screen_size.xy) > radius_start.x) discard;\n"
    "#endif\n"
    "  colour = c;\n"
    "}\n";

inline PackageEntries BackgroundControllerShaders() {
  return {{"complete_shader/background_vs.glsl", kBackgroundVertex},
          {"complete_shader/background_fs.glsl", kBackgroundFragment},
          {"complete_shader/background3d_vs.glsl", kBackground3DVertex},
          {"complete_shader/background3d_fs.glsl", kBackground3DFragment},
          {"complete_shader/background_animation_fs.glsl", kBackgroundAnimationFragment}};
}

// RGBA in memory order as SolidImage takes it.
inline constexpr uint32_t kRedImage = 0xFF0000FFu;
inline constexpr uint32_t kBlueImage = 0xFFFF0000u;

// A "background" bundle with this globals.json and further files.
inline PackageEntries BackgroundBundle(const std::string& globals, const PackageEntries& extra = {}) {
  PackageEntries files = extra;
  files["builtin_info.json"] = "{\"name\": \"background\"}";
  if (!globals.empty()) files["globals.json"] = globals;
  return files;
}

inline std::string FixtureImage(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/images/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kelo::test
