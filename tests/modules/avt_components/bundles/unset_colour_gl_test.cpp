// A colour that no host, script or trigger set: a body material recolouring from it and another
// taking its emissive from it draw as though no material named it, and reading it makes no
// colour for the instance's colour triggers to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/exports/avatar_host.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

using namespace avatar_host;

// The base colour, halved, with whatever recolour and emissive shifts the material was given.
std::string ShiftsShown(const char* name) {
  return std::string("#version 330\n#define SHADER_NAME ") + name +
         "\nuniform sampler2D tex_base_color;\n"
         "layout(std140) uniform block_fs { vec4 hsv_shift; vec4 emissive_hsv_shift; vec4 emissive_change_color_hsvi; "
         "};\nin vec2 v_uv;\nout vec4 color;\n"
         "void main() {\n"
         "  vec3 shift = abs(hsv_shift.xyz) + abs(emissive_hsv_shift.xyz) + abs(emissive_change_color_hsvi.xyz);\n"
         "  color = vec4(0.5 * texture(tex_base_color, v_uv).rgb + 0.5 * clamp(shift, 0.0, 1.0), 1.0);\n"
         "}\n";
}

PackageEntries ControllerFiles() {
  PackageEntries files = ControllerBundles::HostControllerFiles();
  // The body's parts draw with frag_body, the cloth's with frag_default.
  for (const char* name : {"frag_body", "frag_default"})
    files[std::string("complete_shader/") + name + ".glsl"] = ShiftsShown(name);
  return files;
}

PkgDrawCall Box(const std::string& name, float x) {
  PkgDrawCall box = BoxMesh(name, {x - 5.0f, -5.0f, -5.0f}, {x + 5.0f, 5.0f, 5.0f});
  for (auto& p : box.positions)
    for (float& c : p) c /= 10.0f;
  box.scales = {10.0f, 10.0f, 10.0f};
  box.dynamic = false;
  box.extra["bounding"] = {x - 5.0f, -5.0f, -5.0f, x + 5.0f, 5.0f, 5.0f};
  return box;
}

std::vector<unsigned char> Bundle(const char* kind, const std::string& box, float x, const std::string& material) {
  const Package mesh = WritePackage(MakeSpec({Box(box, x)}));
  std::string png;
  AddPng(png, kBoxColour);
  ZipWriter zip;
  zip.Add("builtin_info.json", std::string(R"({"name": ")") + kind + "\"}");
  zip.Add("globals.json", R"({"name": ")" + box + "\"}");
  zip.Add("avatar.json", mesh.HeaderText());
  zip.Add("avatar.bin", std::string(mesh.blob.begin(), mesh.blob.end()));
  zip.Add("base.png", png);
  zip.Add("materials.json", "{\"" + box + "\": " + material + "}");
  return zip.Finish();
}

// The body's shirt, on the left, which may recolour from "cloth_color".
std::vector<unsigned char> Body(bool shirt_names_the_colour) {
  return Bundle("body", "shirt", -10.0f,
                shirt_names_the_colour
                    ? R"({"tex_base_color": "base.png", "enable_doubleside": 1, "color_from": "cloth_color",
                         "enable_change_color": 1, "color_change_type": "hsv_bright_shift",
                         "average_color": [0.9, 0.2, 0.2]})"
                    : R"({"tex_base_color": "base.png", "enable_doubleside": 1})");
}

// A cloth's lamp, on the right, whose emissive takes that colour.
std::vector<unsigned char> Cloth() {
  return Bundle("cloth", "lamp", 10.0f, R"({"tex_base_color": "base.png", "enable_doubleside": 1,
                "emissive_color_from": "cloth_color", "average_emissive_color": [200, 60, 40]})");
}

std::vector<uint8_t> PixelOf(const std::vector<uint8_t>& picture, int x) {
  return std::vector<uint8_t>(PixelAt(picture, x, kH / 2), PixelAt(picture, x, kH / 2) + 4);
}
// Where the shirt and the lamp stand in the picture.
constexpr int kBoxes[] = {kW / 2 - 14, kW / 2 + 14};

class UnsetColour : public LibraryGLTest, public ControllerBundles {
 protected:
  void TearDown() override {
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
  struct Drawn {
    std::vector<uint8_t> picture;
    std::vector<std::string> colours;  // the instance's, by name
  };
  // The second frame of the body and the cloth in a scene of their own.
  Drawn Draw(bool shirt_names_the_colour, bool host_sets_it) {
    const int bundles[] = {Create(Body(shirt_names_the_colour)), Create(Cloth())};
    const int scene = vkCreateScene();
    EXPECT_EQ(vkSetCurrentScene(scene), 1);
    const int instance = vkCreateInstance(scene);
    EXPECT_EQ(vkBindItemsToInstance(instance, bundles, 2), 2);
    FrontCamera(scene);
    if (host_sets_it) {
      EXPECT_EQ(vkSetInstanceColor(instance, "cloth_color", 40, 200, 90), 1);
    }
    Frame({controller}, ++frame_id);
    Drawn drawn{Frame({controller}, ++frame_id), {}};
    const auto& state = *Manager().m_scenes.at(static_cast<uint32_t>(scene))->instances.at(
        static_cast<uint32_t>(instance))->state;
    for (const auto& [name, item] : state.color_change_items) drawn.colours.push_back(name);
    std::sort(drawn.colours.begin(), drawn.colours.end());
    EXPECT_EQ(vkDestroyScene(scene), 1);
    for (const int bundle : bundles) vkDestroyItem(bundle);
    return drawn;
  }

  int controller = 0, frame_id = 0;
};

TEST_F(UnsetColour, AColourNobodySetLeavesEveryMaterialAsItWas) {
  controller = CreateItem(ControllerFiles());
  ASSERT_GE(controller, 1);
  const Drawn unnamed = Draw(false, false);
  const Drawn named = Draw(true, false);
  const std::vector<uint8_t> input(kInput.begin(), kInput.end());
  for (const int x : kBoxes) {
    EXPECT_GT(MaxDifference(PixelOf(named.picture, x), input), 8) << x;
  }
  EXPECT_EQ(MaxDifference(named.picture, unnamed.picture), 0);
  EXPECT_EQ(named.colours, unnamed.colours);
  EXPECT_EQ(std::count(named.colours.begin(), named.colours.end(), "cloth_color"), 0);

  // Once a host sets it, both take it.
  const Drawn coloured = Draw(true, true);
  for (const int x : kBoxes) {
    EXPECT_GT(MaxDifference(PixelOf(coloured.picture, x), PixelOf(named.picture, x)), 8) << x;
  }
}

}  // namespace
}  // namespace kelo::test
