// What the avatar host tests share: the fixture folders of tests/fixtures/avatar_host archived,
// a box body bundle, item creation from a package and one item-path frame through a controller
// item, all through the exported API alone.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/api/kelo.h"
#include "support/mesh_package_writer.h"
#include "support/zip_writer.h"

namespace kelo::test::avatar_host {

inline constexpr int kW = 128, kH = 96;
inline constexpr std::array<uint8_t, 4> kInput{90, 90, 90, 255};
inline constexpr std::array<uint8_t, 3> kBoxColour{230, 40, 60};

inline void AddPng(std::string& out, const std::array<uint8_t, 3>& rgb) {
  std::array<uint8_t, 16 * 3> texels{};
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = rgb[i % 3];
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
      },
      &out, 4, 4, 3, texels.data(), 4 * 3);
}

// A fixture folder of tests/fixtures/avatar_host, archived.
inline std::vector<unsigned char> FixturePackage(const std::string& folder) {
  return ZipFolder(std::filesystem::path(KELO_FIXTURES_DIR) / "avatar_host" / folder);
}

// A body bundle: one static box of side 10 about the origin in the base colour.
inline std::vector<unsigned char> BoxBody() {
  PkgDrawCall box = BoxMesh("box", {-5.0f, -5.0f, -5.0f}, {5.0f, 5.0f, 5.0f});
  for (auto& p : box.positions)
    for (float& c : p) c /= 10.0f;  // stored normalised, "scales" gives the size back
  box.scales = {10.0f, 10.0f, 10.0f};
  box.dynamic = false;
  box.extra["bounding"] = {-5.0f, -5.0f, -5.0f, 5.0f, 5.0f, 5.0f};
  const Package mesh = WritePackage(MakeSpec({box}));
  std::string png;
  AddPng(png, kBoxColour);
  ZipWriter zip;
  zip.Add("builtin_info.json", R"({"name": "body"})");
  zip.Add("globals.json", R"({"name": "box"})");
  zip.Add("avatar.json", mesh.HeaderText());
  zip.Add("avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end()));
  zip.Add("base.png", png);
  zip.Add("materials.json", R"({"box": {"tex_base_color": "base.png", "enable_doubleside": 1}})");
  return zip.Finish();
}

inline int Create(std::vector<unsigned char> package) {
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

// One item-path frame of the items in the kInput colour; the output, top row first.
inline std::vector<uint8_t> Frame(std::vector<int> items, int frame) {
  std::vector<uint8_t> in(static_cast<size_t>(kW) * kH * 4), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = kInput[i % 4];
  EXPECT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, frame,
                             items.data(), static_cast<int>(items.size()), 0x1F0, nullptr),
            0);
  EXPECT_EQ(vkCheckGLError(), 0);
  return out;
}

// The camera 100 in front of the origin, 30 degrees across the shorter side: the box fills the
// middle of the frame.
inline void FrontCamera(int scene) {
  EXPECT_EQ(vkSetViewMatrix(scene, 0, 0, 100, 0, 0, 0, 0, 1, 0), 1);
  EXPECT_EQ(vkSetProjectionMatrixFov(scene, 30.0f), 1);
  EXPECT_EQ(vkSetProjectionMatrixZnear(scene, 10.0f), 1);
  EXPECT_EQ(vkSetProjectionMatrixZfar(scene, 500.5f), 1);
}

inline const uint8_t* PixelAt(const std::vector<uint8_t>& frame, int x, int y) {
  return &frame[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
}

}  // namespace kelo::test::avatar_host
