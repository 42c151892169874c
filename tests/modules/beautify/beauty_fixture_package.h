// The beauty item package as the fixtures hold it: the source tree under tests/fixtures/beauty/
// plus the images it names, each made here in its own colour. Free of the test framework, so the
// benchmarks use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/item_packages.h"
#include "tests/core/scene_package.h"

namespace kelo::test {

// Every image the package names: the fixed mask, curve and lookup images, the filter images of
// filter_config.json ("filters/missing_*.png" stay absent) and the warp templates, each its own
// colour.
inline const std::vector<std::string>& BeautyImageNames() {
  static const std::vector<std::string> names = {
      "face_mask.png",      "face_mask_v2.png",   "face_mask_ertou.png",          "face_mask_standard.png",
      "face_mask_v2_standard.png", "face_mask_ertou_standard.png", "black.png", "white.jpg",
      "lut2.png",           "curve1.png",         "eye_curve.jpg",                "threed_curve.jpg",
      "threed_mask.png",    "threed_mask_standard.png", "delspot_mask.png",     "filters/origin.png",
      "filters/whiten.png", "filters/mitao3.png",
      // the feature warps' displacement templates
      "mouth_template_gs.png", "eye_template.png", "meimao_space.png", "meimao_space_fu.png", "meimao_hight.png",
      "eye_height_fu.png", "lip_thick.png", "lip_thick_fu.png", "brow_thick.png", "eye_lid.png"};
  return names;
}

inline ScenePackage BeautyPackage() {
  ScenePackage package = ScenePackage::FromDirectory(std::filesystem::path(KELO_FIXTURES_DIR) / "beauty");
  uint32_t colour = 0xFF102030u;
  for (const std::string& name : BeautyImageNames()) {
    const bool jpeg = name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0;
    package.Set(name, SolidImage(4, 4, colour, jpeg));
    colour += 0x00080C10u;
  }
  return package;
}

// The package with the example beauty item's shaders in place of the fixture's.
inline ScenePackage WithExampleShaders(ScenePackage package) {
  const std::filesystem::path root = std::filesystem::path(KELO_FIXTURES_DIR) / ".." / ".." / "examples" / "items" / "beauty";
  for (const auto& file : std::filesystem::directory_iterator(root)) {
    if (!file.is_regular_file() || file.path().extension() != ".glsl") continue;
    std::ifstream bytes(file.path(), std::ios::binary);
    package.Set(file.path().filename().string(),
                std::string(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>()));
  }
  return package;
}

// The package with standard texture coordinates for the whole face-mask mesh (the face points,
// the template points and the mesh's added points: 109), which spot removal's mask draw needs.
inline ScenePackage WithWholeStandardUV(ScenePackage package) {
  constexpr size_t kMeshPoints = 109;
  nlohmann::json mask = nlohmann::json::parse(package.Get("face_mask.json"));
  nlohmann::json& uv = mask["face_uv_standard"];
  while (uv.size() < 2 * kMeshPoints) uv.push_back(0.5f);
  return std::move(package.Set("face_mask.json", mask.dump()));
}

}  // namespace kelo::test
