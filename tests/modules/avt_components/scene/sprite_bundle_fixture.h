// Nine-slice fixtures of our own: the controller bundle's nine-slice shaders, reading the vertex
// layout the nine-slice renderer writes, and sprite bundles whose images have coloured corner
// cells, so a read-back shows where each slice of the image landed.
#pragma once

#include <stb/stb_image_write.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/item_packages.h"

namespace kelo::test {

// Frame units (0 to 1, y up) to clip space. The image's first row is its top, so v is turned
// over: the picture stands upright and the y = height slice border is the image's top border.
inline constexpr char kSprite9Vertex[] =
    "#version 330\n"
    "layout(location = 0) in vec2 position;\n"
    "layout(location = 4) in vec2 texcoord;\n"
    "out vec2 uv;\n"
    "void main() { uv = vec2(texcoord.x, 1.0 - texcoord.y); gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }\n";
// A mask layer shows magenta, so a draw shows whether "is_mask" reached the program.
inline constexpr char kSprite9Fragment[] =
    "#version 330\n"
    "uniform sampler2D tex_color;\n"
    "uniform block_fs { vec4 is_mask; };\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = is_mask.x > 0.5 ? vec4(1.0, 0.0, 1.0, 1.0) : texture(tex_color, uv); }\n";

inline PackageEntries Sprite9ControllerShaders() {
  return {{"complete_shader/sprite9_vs.glsl", kSprite9Vertex}, {"complete_shader/sprite9_fs.glsl", kSprite9Fragment}};
}

using Texel = std::array<uint8_t, 4>;

struct CornerColours {
  Texel top_left, top_right, bottom_left, bottom_right, inside;
};

inline constexpr CornerColours kLiveCorners{
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {128, 128, 128, 255}};
inline constexpr CornerColours kSmallCorners{
    {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};

// A size x size image, rows top first, with corner cells of w x h in the corner colours.
inline std::vector<uint8_t> CornerTexels(int size, int w, int h, const CornerColours& c) {
  std::vector<uint8_t> texels;
  texels.reserve(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool left = x < w, right = x >= size - w, top = y < h, bottom = y >= size - h;
      const Texel& t = left && top       ? c.top_left
                       : right && top    ? c.top_right
                       : left && bottom  ? c.bottom_left
                       : right && bottom ? c.bottom_right
                                         : c.inside;
      texels.insert(texels.end(), t.begin(), t.end());
    }
  }
  return texels;
}

inline std::string CornerPng(int size, int w, int h, const CornerColours& c) {
  const std::vector<uint8_t> texels = CornerTexels(size, w, h, c);
  std::string out;
  auto append = [](void* ctx, void* data, int n) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(n));
  };
  stbi_write_png_to_func(append, &out, size, size, 4, texels.data(), size * 4);
  return out;
}

// A "sprite9" bundle with this globals.json: "live.png" is 100 x 100 with 20 x 10 corners,
// "small/live.png" 50 x 50 in other colours.
inline PackageEntries Sprite9Bundle(const std::string& globals, bool with_small = true) {
  PackageEntries files{{"builtin_info.json", "{\"name\": \"sprite9\"}"},
                       {"globals.json", globals},
                       {"live.png", CornerPng(100, 20, 10, kLiveCorners)}};
  if (with_small) files["small/live.png"] = CornerPng(50, 10, 5, kSmallCorners);
  return files;
}

inline constexpr char kLiveGlobals[] = R"({"name": "frame", "tex_live": "live.png"})";

}  // namespace kelo::test
