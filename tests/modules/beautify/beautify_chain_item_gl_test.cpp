// Items that use the image-beautify functions through the public render call: a colour snippet
// inserted from the render callback changes the output, and a native call that throws leaves the
// frame to complete unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/gl/gl_api.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_frame.h"
#include "tests/core/scene_package.h"
#include "tests/modules/modules_heap.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;

class BeautifyChainItem : public LibraryGLTest {
 protected:
  // The fixture item's package, made through the public item call.
  static int Fixture(const char* name) {
    const ScenePackage tree = ScenePackage::FromDirectory(std::filesystem::path(KELO_FIXTURES_DIR) / "items" / name);
    return CreateItem({{"script.js", tree.Get("script.js")}});
  }
};

TEST_F(BeautifyChainItem, ColourSnippetFromTheRenderCallbackChangesTheOutput) {
  const int item = Fixture("beautify_chain");
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {item}), Inverted(input)), 1);
  // The chain is emptied by the pass: the next frame inverts once again, not twice.
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {item}), Inverted(input)), 1);
}

TEST_F(BeautifyChainItem, ThrowingNativeCallLeavesTheFrameToComplete) {
  const int item = Fixture("beautify_chain_throwing");
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  LogTap log;
  int result = 0;
  EXPECT_EQ(RenderRgba(input, kW, kH, {item}, 0x1F0, 1, &result), input);
  EXPECT_NE(result, 0);
  char caught[64] = {};
  ASSERT_GT(vkItemGetParams(item, "caught", caught, sizeof caught - 1), 0);
  EXPECT_NE(std::string(caught).find("no head"), std::string::npos) << caught;
  EXPECT_NE(log.Text().find("RunBodyBeautify_interface: "), std::string::npos);
}

}  // namespace
}  // namespace kelo::test
