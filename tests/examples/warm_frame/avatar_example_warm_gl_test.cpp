// The avatar example's frame drawn again and again: its skinned, blended head and shoulders,
// recoloured, over the background, with the scene's render list unchanged from frame to frame,
// bound to an instance or to the scene. Once warm, the library allocates nothing of its own in a
// frame on any render path. What the AI stand-in allocates (told apart by its frames on the call
// stack; its call trace, a test aid, is off meanwhile) is the AI library's, not ours.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <vivazur_test.h>

#include "core/api/kelo.h"
#include "support/alloc_counter.h"
#include "support/item_frame_harness.h"
#include "support/zip_writer.h"
#include "tests/support/promised_bounds.h"

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 320, kH = 180;

int Bundle(const std::string& name) {
  const fs::path example = fs::path(KELO_EXAMPLES_SOURCE) / "items" / "avatar";
  const std::vector<unsigned char> package =
      name == "body" || name == "background"
          ? ZipFolderCompletedBy(example / name, example / "make_files.py", name)
          : ZipFolder(example / name);
  return vkCreateItemFromPackage(package.data(), static_cast<int>(package.size()));
}

using Render = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

class AvatarExampleWarm : public LibraryGLTest {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void SetUp() override {
    LibraryGLTest::SetUp();
    ASSERT_TRUE(bench::WatchLibraryAndStandIn());
    VKAITEST_SetTraceEnabled(0);
  }
  void TearDown() override {
    VKAITEST_SetTraceEnabled(1);
    LibraryGLTest::TearDown();
  }
  static long Ours() { return bench::CppAllocations() - bench::StandInCppAllocations(); }

  // Our C++ allocations over ten frames after three that build the targets and programs.
  long WarmFrameAllocations(Render render, int* items, int count) {
    std::vector<uint8_t> in(size_t(kW) * kH * 4, 128), out(in.size());
    auto frame = [&] {
      EXPECT_GT(render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, id_++, items,
                       count, 0x1F0, nullptr),
                0);
    };
    for (int i = 0; i < 3; ++i) frame();
    const long before = Ours();
    for (int i = 0; i < 10; ++i) frame();
    return Ours() - before;
  }
  int id_ = 1;
};

// Bound to the instance the host made, and to its scene, whose current instance it is.
TEST_F(AvatarExampleWarm, AWarmFrameAllocatesNothingOfOurs) {
  int controller = Bundle("controller");
  ASSERT_GE(controller, 1);
  const struct {
    const char* name;
    bool to_scene;
  } bindings[] = {{"bound to the instance", false}, {"bound to the scene", true}};
  const struct {
    const char* name;
    Render render;
  } cases[] = {
      {"item path", vkRenderItemsEx2},
      {"full path", vkRender},
      {"bundle path", vkRenderBundlesEx},
  };
  for (const auto& binding : bindings) {
    SCOPED_TRACE(binding.name);
    std::vector<int> bundles{Bundle("body"), Bundle("background"), Bundle("light")};
    const int scene = vkCreateScene();
    ASSERT_EQ(vkSetCurrentScene(scene), 1);
    const int instance = vkCreateInstance(scene);
    ASSERT_GT(instance, 0);
    ASSERT_EQ(binding.to_scene ? vkBindItemsToScene(scene, bundles.data(), 3)
                               : vkBindItemsToInstance(instance, bundles.data(), 3),
              3);
    // Recoloured, so the frames draw the recolouring variants of its skin and shirt.
    ASSERT_EQ(vkSetInstanceColor(instance, "skin_color", 90, 160, 230), 1);
    ASSERT_EQ(vkSetInstanceColor(instance, "shirt_color", 60, 170, 90), 1);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(WarmFrameAllocations(c.render, &controller, 1), 0);
    }
    EXPECT_EQ(vkCheckGLError(), 0);
    EXPECT_EQ(vkDestroyScene(scene), 1);
    for (int item : bundles) vkDestroyItem(item);
  }
  vkDestroyItem(controller);
}

}  // namespace
}  // namespace kelo::test
