// Item packages made in memory for the item-creation and pass tests.
#pragma once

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
