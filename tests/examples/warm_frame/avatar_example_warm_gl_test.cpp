// The avatar example's frame drawn again and again through the item path: its skinned, blended
// head and shoulders over the background, with the scene's render list unchanged from frame to
// frame. Once warm, the library allocates nothing of its own in a frame (the C++ allocations of
// a frame without items are the floor).
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/api/kelo.h"
#include "support/alloc_counter.h"
#include "support/item_frame_harness.h"
#include "support/zip_writer.h"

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

class AvatarExampleWarm : public LibraryGLTest {
 protected:
  long WarmFrameAllocations(int* items, int count) {
    std::vector<uint8_t> in(size_t(kW) * kH * 4, 128), out(in.size());
    auto frame = [&] {
      EXPECT_GT(vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                 id_++, items, count, 0x1F0, nullptr),
                0);
    };
    for (int i = 0; i < 3; ++i) frame();
    const long before = bench::CppAllocations();
    for (int i = 0; i < 10; ++i) frame();
    return bench::CppAllocations() - before;
  }
  int id_ = 1;
};

TEST_F(AvatarExampleWarm, AWarmFrameAllocatesNoMoreThanAFrameWithoutItems) {
  const long floor = WarmFrameAllocations(nullptr, 0);
  int controller = Bundle("controller");
  ASSERT_GE(controller, 1);
  std::vector<int> bundles{Bundle("body"), Bundle("background"), Bundle("light")};
  const int scene = vkCreateScene();
  ASSERT_EQ(vkSetCurrentScene(scene), 1);
  ASSERT_GT(vkCreateInstance(scene), 0);
  ASSERT_EQ(vkBindItemsToScene(scene, bundles.data(), 3), 3);
  EXPECT_EQ(WarmFrameAllocations(&controller, 1), floor);
  EXPECT_EQ(vkCheckGLError(), 0);
  for (int item : bundles) vkDestroyItem(item);
  vkDestroyItem(controller);
}

}  // namespace
}  // namespace kelo::test
