// An avatar for the frame drivers: a controller item whose bundle carries a flat mesh shader pair,
// and a body bundle holding one square that faces the scene's default camera, in one colour,
// covering the middle of the frame.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "support/item_packages.h"
#include "support/mesh_package_writer.h"

namespace kelo::test {

// The mesh shaders: the base colour, unlit, so every pixel of the square has it exactly.
inline constexpr char kFlatVertexShader[] = R"(#version 330
#define SHADER_NAME vert_default
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec2 a_uv;
layout(std140) uniform ObjectUniforms { vec4 scales; mat4 model; vec4 size_aspect; };
layout(std140) uniform FrameUniforms { mat4 view; mat4 view_inverse; mat4 projection; };
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = projection * view * model * vec4(a_position * scales.xyz, 1.0);
}
)";
inline constexpr char kFlatFragmentShader[] = R"(#version 330
#define SHADER_NAME frag_body
uniform sampler2D tex_base_color;
in vec2 v_uv;
out vec4 color;
void main() { color = vec4(texture(tex_base_color, v_uv).rgb, 1.0); }
)";

// The square's one colour.
inline constexpr std::array<uint8_t, 4> kAvatarColour{200, 40, 90, 255};

// The controller item: its script over a bundle with the flat shaders.
inline PackageEntries AvatarControllerPackage(const std::string& script) {
  return {{"script.js", script},
          {"complete_shader/vert_default.glsl", kFlatVertexShader},
          {"complete_shader/frag_body.glsl", kFlatFragmentShader}};
}

// The default camera (8.6 degrees of vertical field at 300 units from its centre (0, 140, 0))
// sees 45 scene units of height.
inline constexpr float kAvatarHalfSide = 10.0f;
inline float AvatarHalfSidePixels(int h) {
  return kAvatarHalfSide / (300.0f * std::tan(4.3f * 3.14159265f / 180.0f)) * float(h) / 2.0f;
}

// The body bundle: a square of 20 x 20 scene units centred on the camera's centre and facing it,
// so it covers the middle 44% of the frame's height; turned, it stands on a corner (a diamond
// whose half diagonal is the half side), whose slanted edges multisampling smooths.
inline PackageEntries AvatarBodyPackage(bool turned = false) {
  PkgDrawCall square;
  square.name = "square";
  // Positions are stored in [-1, 1] before the scales.
  square.scales = {100.0f, 200.0f, 100.0f};
  const float x = kAvatarHalfSide / 100.0f, y = 140.0f / 200.0f, d = kAvatarHalfSide / 200.0f;
  if (turned)
    square.positions = {{0.0f, y - d, 0.0f}, {x, y, 0.0f}, {0.0f, y + d, 0.0f}, {-x, y, 0.0f}};
  else
    square.positions = {{-x, y - d, 0.0f}, {x, y - d, 0.0f}, {x, y + d, 0.0f}, {-x, y + d, 0.0f}};
  square.normals.assign(4, {0.0f, 0.0f, 1.0f});
  square.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  square.vert_count = 4;
  square.dynamic = false;
  square.indices = {0, 1, 2, 0, 2, 3};
  const Package mesh = WritePackage(MakeSpec({square}));
  const uint32_t rgba = uint32_t(kAvatarColour[0]) | uint32_t(kAvatarColour[1]) << 8 |
                        uint32_t(kAvatarColour[2]) << 16 | uint32_t(kAvatarColour[3]) << 24;
  return {{"builtin_info.json", R"({"name": "body"})"},
          {"avatar.json", mesh.HeaderText()},
          {"avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end())},
          {"materials.json", nlohmann::json{{"square", {{"tex_base_color", "base.png"}}}}.dump()},
          {"base.png", SolidImage(4, 4, rgba)}};
}

}  // namespace kelo::test
