// The beauty example's whitening under the AI library's skin mask, through the public render
// call: a mask of one side of the input whitens that side of the frame, wherever the input buffer
// transform turns the frame, on the first frame and on the frames smoothed against the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/frame_formats.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "support/example_package.h"
#include "support/gl_test.h"
#include "support/item_frame_harness.h"
#include "tests/examples/frame_turns.h"
#include "tests/support/promised_bounds.h"
#include "tools/kelo_render/scenario.h"

namespace kelo::test {
namespace {

using nlohmann::json;

constexpr int kW = 96, kH = 64;  // not square, so a turn cannot pass for a mirror
constexpr int kMask = 8;
constexpr uint8_t kColour[3] = {128, 110, 100};

// A frame with no face and a kMask x kMask skin mask over the whole input: 1 on one side, 0 on
// the other.
json OneSidedMask(bool topHalf) {
  json data = json::array();
  for (int y = 0; y < kMask; ++y)
    for (int x = 0; x < kMask; ++x) data.push_back((topHalf ? y : x) < kMask / 2 ? 1.0 : 0.0);
  const double sx = double(kMask) / kW, sy = double(kMask) / kH;
  return {{"kind", "face"},
          {"frames", {{{"faces", json::array()},
                       {"skin", {{"width", kMask}, {"height", kMask}, {"data", data}}},
                       {"skin_matrix", {sx, 0, 0, 0, sy, 0}}}}}};
}

// The mean of the channels' rise over the input colour inside box.
double MeanRise(const Image& out, const Box& box) {
  double sum = 0;
  long n = 0;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      if (!box.Holds(x, y)) continue;
      for (int c = 0; c < 3; ++c) sum += double(out.At(x, y)[c]) - double(kColour[c]);
      n += 3;
    }
  return n ? sum / double(n) : 0.0;
}

class SkinMaskSides : public GLTest {
 protected:
  // Not about time: a first frame on a slow or busy machine fits this budget.
  const ScopedScriptBudget untimed_{kRoomyBudget};
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    vkSetInputCameraBufferMatrixState(false);
    vkSetInputCameraTextureMatrixState(false);
    ReleaseLibraryGL();
    GLTest::TearDown();
  }

  // One frame over the flat picture, read back row 0 first.
  Image Render(int item, bool turned) {
    Image in{kW, kH, std::vector<uint8_t>(size_t(kW) * kH * 4, 255)};
    for (size_t i = 0; i < in.px.size(); i += 4) std::copy_n(kColour, 3, &in.px[i]);
    int result = 0;
    Image out = RenderedFrame(in, item, turned, ++frame_, &result);
    EXPECT_NE(result, 0);
    return out;
  }

  int frame_ = 0;
};

TEST_F(SkinMaskSides, TheWhitenedSideIsTheMasksSideInTheFrame) {
  const std::vector<unsigned char> package = ExamplePackage("beauty");
  const int item = vkCreateItemFromPackage(package.data(), int(package.size()));
  ASSERT_GT(item, 0);
  // The whitening alone, under the skin mask.
  for (const char* off : {"blur_level", "red_level", "sharpen", "eye_bright", "tooth_whiten"})
    ASSERT_EQ(vkItemSetParamd(item, off, 0.0), 1) << off;
  ASSERT_EQ(vkItemSetParamd(item, "skin_segment", 1.0), 1);
  // Input pixels away from the mask's edge, whose blur reaches a little past it.
  const struct Side {
    const char* name;
    bool top;
    Box skin, bare;
  } sides[] = {{"top half", true, {0, 0, kW, 0.3f * kH}, {0, 0.7f * kH, kW, kH}},
               {"left half", false, {0, 0, 0.3f * kW, kH}, {0.7f * kW, 0, kW, kH}}};
  // -1: no transform set.
  for (int t = -1; t < 8; ++t) {
    const Turn turn = t < 0 ? Turn{false, false, false} : kFrameTurns[t];
    vkSetInputCameraTextureMatrixState(false);
    if (t >= 0) vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(t));
    vkSetInputCameraBufferMatrixState(t >= 0);
    for (const Side& side : sides) {
      SCOPED_TRACE(std::string(side.name) + ", transform " + std::to_string(t));
      std::string error;
      ASSERT_TRUE(LoadScenarioAsHost(OneSidedMask(side.top).dump(), error)) << error;
      // The first frame's mask stands alone; the next two are smoothed against the one before.
      for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Image out = Render(item, turn.swap);
        const double skin = MeanRise(out, Turned(side.skin, kW, kH, turn));
        const double bare = MeanRise(out, Turned(side.bare, kW, kH, turn));
        EXPECT_GT(skin, 6.0);
        EXPECT_LT(bare, 1.0);
      }
    }
  }
  vkDestroyItem(item);
}

}  // namespace
}  // namespace kelo::test
