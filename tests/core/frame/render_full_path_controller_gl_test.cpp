// The full path with the avatar controller made by its item: the controller item is driven only
// through the controller, its scene decides the clear colour and the camera image, multisampling
// resolves the frame, and the scene's AI types reach inference.
#include <gtest/gtest.h>

#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/render_bundles.h"

namespace kelo::test {
namespace {

constexpr int kW = 48, kH = 32;
const Rgba kSceneClear{51, 102, 153, 255};

class FullPathController : public GLTest, public ControllerBundles {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    controller_ = MakeItem(kRenderingController);
    ASSERT_GT(controller_, 0);
    ASSERT_TRUE(Scene());
    Scene()->gl_clear = true;
    Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
    Scene()->enable_render_camera = false;
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    vkSetMultiSamples(0);
    DropStandInFaces();
    ReleaseLibraryGL();
    Manager().Destroy();
    GLTest::TearDown();
  }
  std::vector<uint8_t> Frame(std::vector<int> items, int flags = kFrameDefaultFlags) {
    g_test_now += 33000;
    return RenderFull(input_, kW, kH, std::move(items), flags, ++frame_id_);
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int controller_ = 0;
  int frame_id_ = 0;
};

TEST_F(FullPathController, TheSceneChoosesTheClearColourAndTheFaceStageFlagTheCamera) {
  // The controller's frame on its clear colour; never the controller item's own callbacks.
  EXPECT_TRUE(AllNear(Frame({controller_}), kSceneClear));
  EXPECT_FALSE(Manager().m_draw_camera_image);
  // A scene that post-processes starts from transparent black.
  Scene()->enable_bloom = 1;
  EXPECT_TRUE(AllNear(Frame({controller_}), {0, 0, 0, 0}));
  Scene()->enable_bloom = 0;
  // Without the face-stage flag the camera image instead, and the controller's flag stays.
  Manager().m_draw_camera_image = true;
  EXPECT_LE(MaxDifference(Frame({controller_}, 0x100), input_), 1);
  EXPECT_TRUE(Manager().m_draw_camera_image);
  // A scene that wants the camera leaves it to the controller's render, but not without an image.
  Scene()->enable_render_camera = true;
  Frame({controller_});
  EXPECT_TRUE(Manager().m_draw_camera_image);
  std::vector<uint8_t> out(input_.size());
  int items[] = {controller_};
  vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_NONE, nullptr, kW, kH, ++frame_id_, items, 1,
           kFrameDefaultFlags, nullptr);
  EXPECT_FALSE(Manager().m_draw_camera_image);
  EXPECT_EQ(ItemLog(controller_), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

// An ordinary item that logs its callbacks and clears the frame, or its left half, to a colour.
std::string ClearingEffect(const char* colour, bool left_half) {
  return std::string("({ log: [], OnUpdate: function () { this.log.push('OnUpdate'); },\n"
                     "  RenderNonFace: function (f) { this.log.push(f.pass); gl.clearColor(") +
         colour + ", 1);\n" + (left_half ? "    gl.enable(gl.SCISSOR_TEST); gl.scissor(0, 0, f.w / 2, f.h);\n" : "") +
         "    gl.clear(gl.COLOR_BUFFER_BIT); gl.disable(gl.SCISSOR_TEST); },\n"
         "  GetParam: function (n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; } } })";
}

TEST_F(FullPathController, TheScenesOrdinaryItemsAreCalledThroughTheController) {
  // Binding reads the item's "name" and "handle"; a script item carries them on its object.
  const auto effect = [](const std::string& script) {
    const int handle = CreateItem({{"script.js", script}});
    if (handle > 0) {
      ScriptSetString(Script(handle), "name", "effect");
      ScriptSetInt(Script(handle), "handle", handle);
    }
    return handle;
  };
  // The second pass covers the first on the left, so the picture shows their order.
  const int whole = effect(ClearingEffect("1, 0, 0", false)), left = effect(ClearingEffect("0, 1, 0", true));
  ASSERT_EQ(Bind(Scene()->handle, whole), 1);
  ASSERT_EQ(Bind(Scene()->handle, left), 1);
  const std::vector<uint8_t> out = Frame({controller_});
  EXPECT_EQ(PixelAt(out, kW, 2, kH / 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(out, kW, kW - 3, kH / 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(ItemLog(whole), "OnUpdate,500_33");
  EXPECT_EQ(ItemLog(left), "OnUpdate,500_34");
  EXPECT_EQ(ItemLog(controller_), "");
  // Unbound, they are called no more.
  ASSERT_EQ(Unbind(Scene()->handle, whole), 1);
  const std::vector<uint8_t> after = Frame({controller_});
  EXPECT_EQ(PixelAt(after, kW, 2, kH / 2), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(PixelAt(after, kW, kW - 3, kH / 2), kSceneClear);
  EXPECT_EQ(ItemLog(whole), "");
  EXPECT_EQ(ItemLog(left), "OnUpdate,500_33");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPathController, MultisampledItemsAndControllerResolveIntoTheFrame) {
  const int invert = MakeItem(InvertingScript());
  ASSERT_GT(invert, 0);
  EXPECT_EQ(vkSetMultiSamples(4), 4);
  EXPECT_LE(MaxDifference(Frame({controller_, invert}), Inverted(input_)), 1);
  EXPECT_NE(g_context.QueryRtt("g_rtt_ms"), nullptr);
  EXPECT_EQ(g_context.m_multisamples_used, 4);
  EXPECT_EQ(ItemLog(controller_), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPathController, TheScenesAITypesReachInference) {
  UseStandInFaces(1);
  Scene()->face_ai_type = uint64_t(VKAITYPE_FACEPROCESSOR);
  auto runs = [] {
    return CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe");
  };
  Frame({controller_});  // the AI pipeline takes its face model at the next change of the demanded types
  VKAITEST_ClearTrace();
  Frame({controller_});
  EXPECT_EQ(runs(), 1);
  EXPECT_TRUE(HasAIType(g_context.m_render_ai_type, VKAITYPE_FACEPROCESSOR));
  // Not listed, the controller asks for nothing.
  VKAITEST_ClearTrace();
  Frame({});
  EXPECT_EQ(runs(), 0);
}

}  // namespace
}  // namespace kelo::test
