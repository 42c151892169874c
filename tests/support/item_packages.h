// Item packages made in memory for the item-creation and pass tests.
#pragma once

#include <stb/stb_image_write.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "support/zip_writer.h"

namespace kelo::test {

using PackageEntries = std::map<std::string, std::string>;

inline std::vector<unsigned char> PlainPackage(const PackageEntries& entries) {
  ZipWriter zip;
  for (const auto& [name, bytes] : entries) zip.Add(name, bytes);
  return zip.Finish();
}

// A w x h image of one colour (0xAABBGGRR in memory order R, G, B, A): PNG, or JPEG at quality 95.
inline std::string SolidImage(int w, int h, uint32_t rgba, bool jpeg = false) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, rgba);
  std::string out;
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (jpeg) stbi_write_jpg_to_func(append, &out, w, h, 4, px.data(), 95);
  else stbi_write_png_to_func(append, &out, w, h, 4, px.data(), w * 4);
  return out;
}

inline int CreateItem(const std::vector<unsigned char>& package) {
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

inline int CreateItem(const PackageEntries& entries) { return CreateItem(PlainPackage(entries)); }

// An item whose "RenderNonFace" draws the raw input inverted over the bound framebuffer.
inline constexpr const char kInvertShader[] =
    "vec4 shader_main(){ vec4 c = texture2D(tex_in, st); return vec4(1.0 - c.rgb, 1.0); }";

inline std::string InvertingScript() {
  return std::string("({ opts: {}, RenderNonFace: function(frame) {\n"
                     "  Vantelisk.RenderScreenQuad(\"") +
         kInvertShader + "\", {tex_in: Vantelisk.m_texid_raw_input}, this.opts);\n} })";
}

}  // namespace kelo::test
