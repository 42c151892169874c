// The minimal avatar package (examples/items/avatar_minimal/) as a host makes and uses it, linking
// only libkelo.so: its make script writes the controller's and the body's made files, the host
// binds the one-bone box to an instance of a scene and finds the box's colour where the instance's
// screen box says. A draw call without a material is not drawn; without a piece the README's guide
// names as required, the body is refused with one line saying what is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo.h"
#include "support/suite_gl_context.h"
#include "support/zip_writer.h"
#include "tests/exports/avatar_host.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;
using namespace avatar_host;
using Edit = std::function<void(const fs::path&)>;

constexpr std::array<uint8_t, 3> kColour{40, 170, 90};  // make_files.py's COLOUR

// A bundle folder of the example completed by its make script, changed by `edit`, archived.
std::vector<unsigned char> Made(const std::string& bundle, const Edit& edit = {}) {
  const fs::path example = fs::path(KELO_EXAMPLES_SOURCE) / "items" / "avatar_minimal";
  std::vector<unsigned char> package = ZipFolderCompletedBy(example / bundle, example / "make_files.py", bundle, edit);
  EXPECT_FALSE(package.empty()) << bundle;
  return package;
}

nlohmann::json ReadJson(const fs::path& file) { return nlohmann::json::parse(std::ifstream(file)); }
void WriteJson(const fs::path& file, const nlohmann::json& doc) { std::ofstream(file) << doc.dump(); }

// An edit of one JSON file of the made body.
Edit EditJson(const std::string& file, std::function<void(nlohmann::json&)> change) {
  return [file, change](const fs::path& folder) {
    nlohmann::json doc = ReadJson(folder / file);
    change(doc);
    WriteJson(folder / file, doc);
  };
}

class AvatarMinimal : public SuiteGLContext<::testing::Test> {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedItemBudget untimed_{kRoomyBudget};
  void SetUp() override {
    ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1);
    controller_ = Create(Made("controller"));
    ASSERT_GE(controller_, 1);
    scene_ = vkCreateScene();
    ASSERT_GT(scene_, 0);
    ASSERT_EQ(vkSetCurrentScene(scene_), 1);
    instance_ = vkCreateInstance(scene_);
    ASSERT_GT(instance_, 0);
  }
  void TearDown() override {
    vkDestroyAllItems();
    vkDestroyLibData();
  }

  int controller_ = 0, scene_ = 0, instance_ = 0;
};

TEST_F(AvatarMinimal, TheBoxDrawsInItsColourWhereItsScreenBoxSays) {
  const int body = Create(Made("body"));
  ASSERT_GE(body, 1);
  ASSERT_EQ(vkBindItemsToInstance(instance_, &body, 1), 1);
  std::array<float, 6> local{};
  ASSERT_EQ(vkGetInstanceLocalBoundingBox(instance_, local.data(), 6), 1);
  const std::array<float, 6> bounding{-5, 0, -5, 5, 10, 5};  // the draw call's "bounding"
  for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(local[k], bounding[k], 1e-3f) << k;

  // The camera looks at the bone, below the box's centre: the box stands in the frame's upper half.
  FrontCamera(scene_);
  Frame({controller_}, 1);
  const std::vector<uint8_t> out = Frame({controller_}, 2);
  std::array<float, 4> box{};  // left, bottom, right, top; origin bottom-left
  ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(instance_, box.data(), 4), 1);
  ASSERT_LT(box[0], box[2]);
  ASSERT_LT(box[1], box[3]);
  EXPECT_GT(box[1], kH / 2.0f - 1.0f);
  EXPECT_NEAR((box[0] + box[2]) / 2, kW / 2.0f, 1.0f);

  // Two pixels inside each edge of the screen box the box's colour shows, two pixels outside the
  // input: the box is drawn skinned to its bone in the rest pose, upright and where it is.
  const auto row = [](float y) { return kH - 1 - static_cast<int>(y); };
  const int cx = static_cast<int>((box[0] + box[2]) / 2), cy = row((box[1] + box[3]) / 2);
  struct Probe {
    const char* where;
    int x, y;
    bool inside;
  } probes[] = {
      {"centre", cx, cy, true},
      {"left edge, inside", static_cast<int>(box[0]) + 2, cy, true},
      {"right edge, inside", static_cast<int>(box[2]) - 2, cy, true},
      {"bottom edge, inside", cx, row(box[1] + 2), true},
      {"top edge, inside", cx, row(box[3] - 2), true},
      {"left edge, outside", static_cast<int>(box[0]) - 2, cy, false},
      {"right edge, outside", static_cast<int>(box[2]) + 2, cy, false},
      {"bottom edge, outside", cx, row(box[1] - 2), false},
      {"top edge, outside", cx, row(box[3] + 2), false},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.where);
    const uint8_t* pixel = PixelAt(out, p.x, p.y);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(pixel[k], p.inside ? kColour[k] : kInput[k], 2) << k;
  }
}

TEST_F(AvatarMinimal, ADrawCallWithoutAMaterialIsNotDrawnAndHasNoBox) {
  const int body = Create(Made("body", EditJson("materials.json", [](nlohmann::json& m) { m.erase("box"); })));
  ASSERT_GE(body, 1);
  ASSERT_EQ(vkBindItemsToInstance(instance_, &body, 1), 1);
  FrontCamera(scene_);
  Frame({controller_}, 1);
  const std::vector<uint8_t> out = Frame({controller_}, 2);
  std::array<float, 6> local{};
  EXPECT_EQ(vkGetInstanceLocalBoundingBox(instance_, local.data(), 6), 0);
  size_t drawn = 0;  // pixels other than the input
  for (size_t i = 0; i < out.size(); i += 4)
    if (!std::equal(kInput.begin(), kInput.begin() + 3, out.begin() + static_cast<std::ptrdiff_t>(i))) ++drawn;
  EXPECT_EQ(drawn, 0u);
}

Edit Remove(const std::string& file) {
  return [file](const fs::path& folder) { fs::remove(folder / file); };
}
Edit RemoveHeaderKey(const std::string& key) {
  return EditJson("avatar.json", [key](nlohmann::json& header) { header.erase(key); });
}

// The first vertex's first bone is bone 1, which the one-bone map lacks.
void NameASecondBone(const fs::path& folder) {
  const nlohmann::json header = ReadJson(folder / "avatar.json");
  const int at = header["ofs_vbo_static"][0].get<int>() + header["drawcalls"][0]["alt_streams"][0]["ofs"].get<int>();
  std::fstream blob(folder / "avatar.bin", std::ios::in | std::ios::out | std::ios::binary);
  const float bone = 1.0f;
  blob.seekp(at);
  blob.write(reinterpret_cast<const char*>(&bone), sizeof bone);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(AvatarMinimal, ABodyWithoutAPieceTheGuideRequiresIsRefusedWithOneLine) {
  struct Case {
    const char* missing;
    Edit edit;
    bool refused_at_creation;  // else the item is made and binding it answers 0
    const char* line;
  } cases[] = {
      {"the header", Remove("avatar.json"), true, "the package has no avatar.json"},
      {"the blob", Remove("avatar.bin"), false, "avatar.json comes without an avatar.bin"},
      {"the draw calls", RemoveHeaderKey("drawcalls"), true, "missing drawcalls"},
      {"the static array", RemoveHeaderKey("ofs_vbo_static"), true, "missing region: ofs_vbo_static"},
      {"the index array", RemoveHeaderKey("ofs_ebo"), true, "missing region: ofs_ebo"},
      {"the dynamic array", RemoveHeaderKey("ofs_vbo_dyn"), true, "missing region: ofs_vbo_dyn"},
      {"the deltas", RemoveHeaderKey("ofs_bs_deltas"), true, "missing region: ofs_bs_deltas"},
      {"the delta ranges", RemoveHeaderKey("ofs_bs_add_ranges"), true, "missing region: ofs_bs_add_ranges"},
      {"the blendshape bounds", RemoveHeaderKey("ofs_bs_padd_ranges"), true, "missing region: ofs_bs_padd_ranges"},
      {"a stream's channels",
       EditJson("avatar.json", [](nlohmann::json& h) { h["drawcalls"][0]["alt_streams"][0].erase("channels"); }), true,
       "stream descriptor without ofs or channels"},
      {"the bone a stream names", NameASecondBone, true, "names bone 1, outside the 1 bones of boneMap.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    const std::vector<unsigned char> package = Made("body", c.edit);
    testing::internal::CaptureStdout();
    const int body = Create(package);
    const int bound = body > 0 ? vkBindItemsToInstance(instance_, &body, 1) : 0;
    std::fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(log, c.line), 1u) << log;
    EXPECT_EQ(body > 0, !c.refused_at_creation);
    EXPECT_EQ(bound, 0);
    if (body > 0) vkDestroyItem(body);
  }
}

}  // namespace
}  // namespace kelo::test
