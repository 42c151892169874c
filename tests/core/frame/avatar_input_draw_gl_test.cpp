// What an avatar frame draws of the host's input. Where the scene lays an opaque image over the
// whole frame behind its avatar, nothing of the input can show: the item path's default input pass
// is left out (the controller's scene covers all of it) and the full path leaves out the camera
// image behind the avatar. A background with transparent texels, no background, an item listed
// beside the controller or a controller pass that draws no scene still show the input wherever
// nothing covers it. Draws are counted in samples: the same scene under a background one alpha
// level short of opaque, which must be drawn as before, is the reference.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/api/kelo_render_api.h"
#include "core/frame/frame_flags.h"
#include "support/gl_test.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/modules/avt_components/scene/background_fixture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;
constexpr uint64_t kFramePixels = uint64_t(kW) * kH;
// RGBA in memory order: opaque blue, the same one level short of opaque, and clear.
constexpr uint32_t kBlue = 0xFFFF0000u, kAlmostBlue = 0xFEFF0000u, kNone = 0u;
const Rgba kBlueRgba{0, 0, 255, 255};

using RenderCall = int (*)(int, void*, int, void*, int, int, int, int*, int, int, const uint32_t*);

// A 4 x 1 image: the left two texels one colour, the right two another; drawn over the frame,
// its left three eighths are the left colour alone.
std::string TwoTexelPairs(uint32_t left, uint32_t right) {
  const uint32_t px[4] = {left, left, right, right};
  std::string out;
  auto append = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  stbi_write_png_to_func(append, &out, 4, 1, 4, px, 16);
  return out;
}

int AvatarPixels() {
  int n = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) n += AvatarDistance(kW, kH, x, y) < 0.0f ? 1 : 0;
  return n;
}

// The test avatar's controller (its bundle also holding the fixture's background shaders) and
// body, bound with an optional background image; all gone at the end of the test.
class AvatarInputDraw : public GLTest, public AvatarBundles {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    Manager().m_draw_camera_image = false;
    ReleaseLibraryGL();
    Manager().Destroy();
    GLTest::TearDown();
  }

  // The scene, a frame made at each step, so its programs are built: the controller item from the
  // script (the rendering one by default), the avatar, and the background when given.
  void MakeScene(const std::string& background, const char* script = kRenderingController) {
    PackageEntries files = AvatarControllerPackage(script);
    files.merge(BackgroundControllerShaders());
    controller_ = CreateItem(files);
    ASSERT_GT(controller_, 0);
    ASSERT_TRUE(Scene());
    const int body = CreateItem(AvatarBodyPackage());
    ASSERT_EQ(Bind(Scene()->handle, body), 1);
    if (!background.empty()) {
      const int layer = CreateItem(BackgroundBundle(R"({"tex_bg": "bg.png"})", {{"bg.png", background}}));
      ASSERT_EQ(Bind(Scene()->handle, layer), 1);
    }
    Manager().m_draw_camera_image = false;
  }

  // A frame of the items from the input; its samples go to `samples` when given.
  std::vector<uint8_t> Frame(RenderCall render, const std::vector<uint8_t>& input, std::vector<int> items,
                             uint64_t* samples = nullptr) {
    std::vector<uint8_t> in = input, out(in.size(), 0);
    auto draw = [&] {
      EXPECT_NE(render(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, ++frame_id_,
                       items.data(), int(items.size()), kFrameDefaultFlags, nullptr),
                0);
    };
    if (samples)
      *samples = SamplesPassed(draw);
    else
      draw();
    return out;
  }
  // The third frame of the items, after two that build what the scene draws with.
  std::vector<uint8_t> WarmFrame(RenderCall render, const std::vector<uint8_t>& input, std::vector<int> items,
                                 uint64_t* samples = nullptr) {
    Frame(render, input, items);
    Frame(render, input, items);
    return Frame(render, input, std::move(items), samples);
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  const std::vector<uint8_t> other_input_ = Inverted(Gradient(kW, kH));
  int controller_ = 0;
  int frame_id_ = 0;
};

TEST_F(AvatarInputDraw, AnOpaqueBackgroundOverTheFrameHidesTheInputWhichIsThenNotDrawn) {
  struct Case {
    const char* what;
    RenderCall render;
    bool item_beside;
    // What drawing the input costs: the item path's input pass covers the frame, the full path's
    // camera image what the avatar leaves.
    uint64_t input_samples;
  };
  const uint64_t around_avatar = kFramePixels - uint64_t(AvatarPixels());
  const Case cases[] = {
      {"item path", vkRenderItemsEx2, false, kFramePixels},
      {"full path with the camera image wanted", vkRender, false, around_avatar},
      // Kept: the plain item might read the frame target.
      {"item path with a plain item beside", vkRenderItemsEx2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t samples[2] = {0, 0};
    std::vector<uint8_t> covered;
    for (const uint32_t colour : {kAlmostBlue, kBlue}) {
      MakeScene(TwoTexelPairs(colour, colour));
      std::vector<int> items{controller_};
      if (c.item_beside) items.push_back(MakeItem("({})"));
      covered = WarmFrame(c.render, input_, items, &samples[colour == kBlue]);
      // Whatever the input, the same picture.
      if (colour == kBlue) {
        EXPECT_EQ(Frame(c.render, other_input_, items), covered);
      }
      ReleaseLibraryGL();
      Manager().Destroy();
    }
    EXPECT_LE(MaxDifference(covered, WithAvatar(Solid(kW, kH, kBlueRgba), kW, kH)), 2);
    EXPECT_EQ(samples[0] - samples[1], c.input_samples);
  }
}

TEST_F(AvatarInputDraw, WhereNothingCoversItTheInputShows) {
  struct Case {
    const char* what;
    RenderCall render;
    std::string background;
    bool item_beside;
  };
  const Case cases[] = {
      {"item path, transparent texels", vkRenderItemsEx2, TwoTexelPairs(kNone, kBlue), false},
      {"item path, no background", vkRenderItemsEx2, "", false},
      {"item path, transparent texels and a plain item beside", vkRenderItemsEx2, TwoTexelPairs(kNone, kBlue), true},
      {"full path, transparent texels", vkRender, TwoTexelPairs(kNone, kBlue), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeScene(c.background);
    std::vector<int> items{controller_};
    if (c.item_beside) items.push_back(MakeItem("({})"));
    const std::vector<uint8_t> out = WarmFrame(c.render, input_, items);
    // The avatar, the input beside it under the transparent texels (everywhere without a
    // background), blue under the opaque ones; the image's filtered middle and outline left out.
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float d = AvatarDistance(kW, kH, x, y);
        const bool left = x < kW / 4, right = x >= kW * 3 / 4;
        if (d < -1.0f)
          wrong += ColorNear(PixelAt(out, kW, x, y), kAvatarColour, 2) ? 0 : 1;
        else if (d > 1.0f && (left || c.background.empty()))
          wrong += ColorNear(PixelAt(out, kW, x, y), PixelAt(input_, kW, x, y), 1) ? 0 : 1;
        else if (d > 1.0f && right)
          wrong += ColorNear(PixelAt(out, kW, x, y), kBlueRgba, 1) ? 0 : 1;
      }
    EXPECT_EQ(wrong, 0);
    ReleaseLibraryGL();
    Manager().Destroy();
  }
}

// The scene reaches the frame only through the screen chain, whose passes this controller cannot
// build: nothing of it lands, and the frame stays the input.
TEST_F(AvatarInputDraw, APostProcessedSceneWithoutItsScreenPassesLeavesTheInputAsTheFrame) {
  MakeScene(TwoTexelPairs(kBlue, kBlue));
  Scene()->enable_hdr = true;
  EXPECT_LE(MaxDifference(WarmFrame(vkRenderItemsEx2, input_, {controller_}), input_), 1);
  EXPECT_LE(MaxDifference(Frame(vkRenderItemsEx2, other_input_, {controller_}), other_input_), 1);
}

// A controller item whose pass leaves the scene out when its script object says so, and first
// paints the frame's left half red when asked: with a clear (paint 1) or a draw (paint 2).
constexpr const char kSometimesRenderingController[] =
    "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {}, off: false, paint: 0,\n"
    "  RenderNonFace: function(f) {\n"
    "    gl.enable(gl.SCISSOR_TEST); gl.scissor(0, 0, 32, 48);\n"
    "    if (this.paint == 1) { gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }\n"
    "    if (this.paint == 2) Vantelisk.RenderScreenQuad('vec4 shader_main(){ return vec4(1.0, 0.0, 0.0, 1.0); }',"
    " {}, {});\n"
    "    gl.disable(gl.SCISSOR_TEST);\n"
    "    if (!this.off) Vantelisk.ControllerRender(); } }; })()";

TEST_F(AvatarInputDraw, AControllerPassThatDrawsNoSceneLeavesTheInputAsTheFrame) {
  MakeScene(TwoTexelPairs(kBlue, kBlue), kSometimesRenderingController);
  EXPECT_LE(MaxDifference(WarmFrame(vkRenderItemsEx2, input_, {controller_}),
                          WithAvatar(Solid(kW, kH, kBlueRgba), kW, kH)),
            2);
  ScriptSetBool(Script(controller_), "off", true);
  EXPECT_LE(MaxDifference(Frame(vkRenderItemsEx2, input_, {controller_}), input_), 1);
  EXPECT_LE(MaxDifference(Frame(vkRenderItemsEx2, other_input_, {controller_}), other_input_), 1);
  ScriptSetBool(Script(controller_), "off", false);
  EXPECT_LE(MaxDifference(Frame(vkRenderItemsEx2, input_, {controller_}), WithAvatar(Solid(kW, kH, kBlueRgba), kW, kH)),
            2);
}

TEST_F(AvatarInputDraw, WhatThePassDrawsBeforeOrInsteadOfTheSceneLiesOverTheInput) {
  for (int painter : {1, 2}) {
    SCOPED_TRACE(painter == 1 ? "a clear" : "a draw");
    MakeScene(TwoTexelPairs(kBlue, kBlue), kSometimesRenderingController);
    WarmFrame(vkRenderItemsEx2, input_, {controller_});
    ScriptSetNumber(Script(controller_), "paint", painter);
    // The scene covers the red half as it covers the input.
    EXPECT_LE(MaxDifference(Frame(vkRenderItemsEx2, input_, {controller_}),
                            WithAvatar(Solid(kW, kH, kBlueRgba), kW, kH)),
              2);
    // Without the scene: red on the left, the input on the right, under the paint's scissor box.
    ScriptSetBool(Script(controller_), "off", true);
    const std::vector<uint8_t> out = Frame(vkRenderItemsEx2, input_, {controller_});
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        wrong +=
            ColorNear(PixelAt(out, kW, x, y), x < kW / 2 ? Rgba{255, 0, 0, 255} : PixelAt(input_, kW, x, y), 1) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    ReleaseLibraryGL();
    Manager().Destroy();
  }
}

}  // namespace
}  // namespace kelo::test
