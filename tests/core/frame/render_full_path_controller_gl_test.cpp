// The full path with the avatar controller made by its item and an avatar bound to its scene:
// the controller item is driven only through the controller, its scene decides the clear colour
// and the camera image, a frame without the face-stage flag shows the camera and leaves the scene
// where it was, the scene's ordinary items are called through the controller, multisampling
// smooths the avatar and resolves the frame, and the scene's AI types and its items' reach
// inference.
#include <gtest/gtest.h>

#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/kelo_context.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "support/gl_test.h"
#include "tests/core/frame/avatar_frame.h"

namespace kelo::test {
namespace {

constexpr int kW = 48, kH = 32;
const Rgba kSceneClear{51, 102, 153, 255};

uint64_t g_scene_now = 0;
uint64_t SceneNow() { return g_scene_now; }

class FullPathController : public GLTest, public AvatarBundles {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    Controller::SceneClock().SetSource(SceneNow);
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    Controller::SceneClock().SetSource(nullptr);
    vkSetMultiSamples(0);
    DropStandInFaces();
    ReleaseLibraryGL();
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLTest::TearDown();
  }
  // The avatar on a scene that clears to (0.2, 0.4, 0.6, 1) and needs no camera image.
  void MakeController(bool turned = false) {
    controller_ = MakeAvatar(turned);
    ASSERT_GT(controller_, 0);
    Scene()->gl_clear = true;
    Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
    Scene()->enable_render_camera = false;
  }
  // An ordinary item for the scene. Binding reads the item's "name" and "handle"; a script item
  // carries them on its object.
  static int MakeEffect(const std::string& script) {
    const int handle = CreateItem({{"script.js", script}});
    if (handle > 0) {
      ScriptSetString(Script(handle), "name", "effect");
      ScriptSetInt(Script(handle), "handle", handle);
    }
    return handle;
  }
  std::vector<uint8_t> Frame(std::vector<int> items, int flags = kFrameDefaultFlags) {
    g_test_now += 33000;
    g_scene_now += 33000;
    return RenderFull(input_, kW, kH, std::move(items), flags, ++frame_id_);
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int controller_ = 0;
  int frame_id_ = 0;
};

TEST_F(FullPathController, TheAvatarDrawsOnTheSceneAndWithoutTheFaceStageFlagTheCameraShowsInstead) {
  MakeController();
  // The avatar on the scene's clear colour; never the controller item's own callbacks.
  EXPECT_LE(MaxDifference(Frame({controller_}), WithAvatar(Solid(kW, kH, kSceneClear), kW, kH)), 2);
  EXPECT_FALSE(Manager().m_draw_camera_image);
  // A scene that post-processes starts from transparent black.
  Scene()->enable_bloom = 1;
  const std::vector<uint8_t> glowing = Frame({controller_});
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (AvatarDistance(kW, kH, x, y) > 1.0f) {
        ASSERT_TRUE(ColorNear(PixelAt(glowing, kW, x, y), {0, 0, 0, 0}));
      }
  Scene()->enable_bloom = 0;

  // Without the face-stage flag the camera image alone, the scene not advanced though its clock
  // moved, and the controller's flag as it was.
  const int frames = Scene()->frame_counter;
  const double time = Scene()->time_current;
  Manager().m_draw_camera_image = true;
  EXPECT_LE(MaxDifference(Frame({controller_}, 0x100), input_), 1);
  EXPECT_EQ(Scene()->frame_counter, frames);
  EXPECT_EQ(Scene()->time_current, time);
  EXPECT_TRUE(Manager().m_draw_camera_image);
  Frame({controller_});
  EXPECT_EQ(Scene()->frame_counter, frames + 1);
  EXPECT_GT(Scene()->time_current, time);

  // A scene that wants the camera draws it behind the avatar, but not without an image.
  Scene()->enable_render_camera = true;
  EXPECT_LE(MaxDifference(Frame({controller_}), WithAvatar(input_, kW, kH)), 2);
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
  MakeController();
  // The second pass covers the first on the left, so the picture shows their order; both draw
  // after the avatar.
  const int whole = MakeEffect(ClearingEffect("1, 0, 0", false)), left = MakeEffect(ClearingEffect("0, 1, 0", true));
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

TEST_F(FullPathController, MultisamplingSmoothsTheAvatarUnderTheItemsPassesAndResolvesIntoTheFrame) {
  MakeController(true);
  const int inverter = MakeItem(LeftHalfInverter());
  ASSERT_GT(inverter, 0);
  // Over the camera image the items drew first: the avatar, then the item's pass.
  ExpectMultisamplingSmoothsTheAvatar([&] { return Frame({controller_, inverter}); }, input_, kW, kH);
  EXPECT_EQ(ItemLog(controller_), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPathController, TheScenesAndItsItemsAITypesReachInference) {
  MakeController();
  UseStandInFaces(1);
  auto runs = [] {
    return CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe");
  };
  // Each of the scene's three masks joins the frame's; the face type runs the face model once.
  struct Case {
    uint64_t Controller::SceneParams::*mask;
    int64_t type;
  };
  for (const Case& k : {Case{&Controller::SceneParams::face_ai_type, VKAITYPE_FACEPROCESSOR},
                        Case{&Controller::SceneParams::human_ai_type, VKAITYPE_HUMAN_PROCESSOR},
                        Case{&Controller::SceneParams::hand_ai_type, VKAITYPE_HANDGESTURE}}) {
    SCOPED_TRACE(k.type);
    Scene()->face_ai_type = Scene()->human_ai_type = Scene()->hand_ai_type = 0;
    Scene().get()->*k.mask = uint64_t(k.type);
    Frame({controller_});  // the AI pipeline takes its face model at the next change of the demanded types
    VKAITEST_ClearTrace();
    EXPECT_LE(MaxDifference(Frame({controller_}), WithAvatar(Solid(kW, kH, kSceneClear), kW, kH)), 2);
    EXPECT_EQ(g_context.m_render_ai_type, uint64_t(k.type));
    EXPECT_EQ(runs(), k.type == VKAITYPE_FACEPROCESSOR ? 1 : 0);
  }
  // An ordinary item bound to the scene adds its "aitype".
  Scene()->hand_ai_type = 0;
  const int tracker = MakeEffect("({ aitype: " + std::to_string(VKAITYPE_FACEPROCESSOR) + " })");
  ASSERT_EQ(Bind(Scene()->handle, tracker), 1);
  Frame({controller_});
  VKAITEST_ClearTrace();
  Frame({controller_});
  EXPECT_EQ(g_context.m_render_ai_type, uint64_t(VKAITYPE_FACEPROCESSOR));
  EXPECT_EQ(runs(), 1);
  // Not listed, the controller asks for nothing.
  VKAITEST_ClearTrace();
  Frame({});
  EXPECT_EQ(runs(), 0);
  EXPECT_EQ(g_context.m_render_ai_type, 0u);
}

}  // namespace
}  // namespace kelo::test
