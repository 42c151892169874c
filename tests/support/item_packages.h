// Item packages made in memory for the item-creation and pass tests.
#pragma once

#include <stb/stb_image_write.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/zip_file.h"
#include "core/api/kelo_c_api.h"
#include "core/raw_item.h"
#include "script/script_budget.h"
#include "support/promised_bounds.h"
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

// The least mesh an avatar mesh package can hold: no draw calls, over a blob of four bytes.
inline PackageEntries WithEmptyMesh(PackageEntries entries) {
  entries.emplace(
      "avatar.json",
      R"({"drawcalls": [], "ofs_vbo_dyn": [0, 0], "ofs_vbo_static": [0, 0], "ofs_ebo": [0, 0], "ofs_bs_deltas": [0, 0], "ofs_bs_add_ranges": [0, 0], "ofs_bs_padd_ranges": [0, 0]})");
  entries.emplace("avatar.bin", std::string(4, '\0'));
  return entries;
}

// An archive reader over the files (and a readme, so that no archive is empty).
inline std::shared_ptr<CVeraRUD::CZipFile> ArchiveOf(const PackageEntries& files) {
  ZipWriter zip;
  zip.Add("readme.txt", "package");
  for (const auto& [name, bytes] : files) zip.Add(name, bytes);
  return std::make_shared<CVeraRUD::CZipFile>(std::make_shared<std::vector<unsigned char>>(zip.Finish()));
}

// An item record over an archive of the files, made without the context (no handle, no script).
inline std::shared_ptr<CRawItem> PackageItem(const PackageEntries& files) {
  return std::make_shared<CRawItem>(ArchiveOf(files));
}

// An item made under the budget in force: for tests of what a creation does within its budget.
inline int CreateItemInBudget(const std::vector<unsigned char>& package) {
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

inline int CreateItemInBudget(const PackageEntries& entries) { return CreateItemInBudget(PlainPackage(entries)); }

// An item a test makes to work with: set-up, made under at least the default budget whatever
// shorter one the test set for what it measures, so that a slow or busy machine still makes it.
inline int CreateItem(const std::vector<unsigned char>& package) {
  if (ScriptTimeBudget() >= kDefaultScriptTimeBudget) return CreateItemInBudget(package);
  const ScopedScriptBudget at_least(kDefaultScriptTimeBudget);
  return CreateItemInBudget(package);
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
