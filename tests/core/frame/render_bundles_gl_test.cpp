// The bundle path through vkRenderBundles and vkRenderBundlesEx: its flags, who draws the camera
// image under the avatar, the AI types it asks for, the pass order, the results of the host
// outputs, frames without a working size, multisampling, and the host's state and the lock after
// every frame.
#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "modules/global/vantelisk/vantelisk_functions.h"
#include "support/gl_test.h"
#include "tests/support/shared_script_global.h"
#include "tests/core/frame/avatar_frame.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;
const Rgba kClear{0, 0, 0, 0};

// Logs the callbacks the bundle path makes: GetParam with its argument, and the frame object of
// RenderNonFace.
constexpr const char kRecorder[] =
    "({ dynamic_aitype: 1, log: [], note: function(s) { this.log.push(s); },\n"
    "  OnUpdate: function(u) { this.note('OnUpdate'); },\n"
    "  Preprocess: function(u) { this.note('Preprocess'); },\n"
    "  RenderNonFace: function(f) { this.note('RenderNonFace:' + f.frame_id + ':' + f.w + 'x' + f.h + ':' +"
    " f.face_count); },\n"
    "  GetParam: function(n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; }\n"
    "    this.note('GetParam:' + n); return 0; }\n"
    "})";

class Bundles : public GLTest, public AvatarBundles {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
  }
  void TearDown() override {
    vkSetMultiSamples(0);
    DropStandInFaces();
    ReleaseLibraryGL();
    g_context.DestroyAllItems();
    Manager().Destroy();
    GLTest::TearDown();
  }
  // The avatar on a scene that has the clear colour (0.2, 0.4, 0.6, 1) and needs the camera or not.
  int MakeSceneController(bool needs_camera, bool turned = false) {
    const int controller = MakeAvatar(turned);
    if (controller <= 0) return 0;
    Scene()->gl_clear = true;
    Scene()->gl_clear_color = {0.2f, 0.4f, 0.6f, 1.f};
    Scene()->enable_render_camera = needs_camera;
    return controller;
  }
  std::vector<uint8_t> Frame(std::vector<int> items, int flags = kFrameDefaultFlags, int* result = nullptr) {
    return RenderBundles(input_, kW, kH, std::move(items), flags, ++frame_id_, result);
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int frame_id_ = 0;
};

TEST_F(Bundles, RenderBundlesIsTheExFormWithTheDefaultFlagsAndNoMasks) {
  const int recorder = MakeItem(kRecorder);
  const int invert = MakeItem(InvertingScript());
  ASSERT_GT(recorder, 0);
  ASSERT_GT(invert, 0);
  int items[] = {recorder, invert};
  std::vector<uint8_t> in = input_, plain(input_.size()), ex(input_.size());
  const int r1 = vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, plain.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                 5, items, 2);
  const std::string plain_log = ItemLog(recorder);
  const int r2 = vkRenderBundlesEx(FRAME_FORMAT_RGBA_BUFFER, ex.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                                   5, items, 2, kFrameDefaultFlags, nullptr);
  EXPECT_EQ(plain_log, "GetParam:aitype,Preprocess,RenderNonFace:5:64x48:0");
  EXPECT_EQ(ItemLog(recorder), plain_log);
  EXPECT_NE(r1, 0);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(plain, ex);
  EXPECT_LE(MaxDifference(plain, Inverted(input_)), 1);
  // vkRender is the full path: its items also get OnUpdate.
  vkRender(FRAME_FORMAT_RGBA_BUFFER, ex.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 6, items, 2,
           kFrameDefaultFlags, nullptr);
  EXPECT_NE(ItemLog(recorder).find("OnUpdate"), std::string::npos);
  // The avatar's frame alike.
  const int controller = MakeSceneController(true);
  ASSERT_GT(controller, 0);
  int avatar[] = {controller};
  EXPECT_NE(vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, plain.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 7,
                            avatar, 1),
            0);
  EXPECT_NE(vkRenderBundlesEx(FRAME_FORMAT_RGBA_BUFFER, ex.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, 8,
                              avatar, 1, kFrameDefaultFlags, nullptr),
            0);
  EXPECT_EQ(plain, ex);
  EXPECT_LE(MaxDifference(plain, WithAvatar(input_, kW, kH)), 2);
  EXPECT_EQ(ItemLog(controller), "RenderNonFace,RenderNonFace");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(Bundles, FlagsChooseThePassesTheCameraImageAndTheClear) {
  const int recorder = MakeItem(kRecorder);
  ASSERT_GT(recorder, 0);
  struct Case {
    int flags;
    const char* log;
    bool camera;
  };
  const Case cases[] = {
      {0, "GetParam:aitype", true},  // no item names its passes, so no pass runs
      {0x40, "GetParam:aitype,Preprocess,RenderNonFace:{}:64x48:0", true},
      {0x100, "GetParam:aitype,Preprocess", true},
      // Avatar-information mode: the passes, but neither inference nor the camera image.
      {0x41, "GetParam:aitype,Preprocess,RenderNonFace:{}:64x48:0", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    const std::vector<uint8_t> out = Frame({recorder}, k.flags);
    std::string expected = k.log;
    const size_t id = expected.find("{}");
    if (id != std::string::npos) expected.replace(id, 2, std::to_string(frame_id_));
    EXPECT_EQ(ItemLog(recorder), expected);
    if (k.camera)
      EXPECT_LE(MaxDifference(out, input_), 1);
    else
      EXPECT_TRUE(AllNear(out, kClear));
  }
  // Flag 0x4000 keeps what the target held: the avatar-information frame draws over the last one.
  Frame({recorder}, 0x40);
  EXPECT_LE(MaxDifference(Frame({recorder}, 0x4001), input_), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(Bundles, TheCameraImageIsTheDriversWithoutAControllerAndTheControllersWithOne) {
  const Rgba scene_clear{51, 102, 153, 255};
  struct Case {
    const char* name;
    bool controller, needs_camera, plain, overlay;
    int flags;
    bool driver_camera, controller_camera;
  };
  const Case cases[] = {
      {"no item", false, false, false, false, kFrameDefaultFlags, true, false},
      {"a plain item", false, false, true, false, kFrameDefaultFlags, true, false},
      {"a filter-type-4 item", false, false, false, true, kFrameDefaultFlags, true, false},
      {"avatar-information mode", false, false, true, false, kFrameDefaultFlags | 0x1, false, false},
      {"a controller whose scene needs no camera", true, false, false, false, kFrameDefaultFlags, false, false},
      {"a controller whose scene needs the camera", true, true, false, false, kFrameDefaultFlags, false, true},
      {"a controller and a filter-type-4 item", true, false, false, true, kFrameDefaultFlags, false, false},
      {"a controller and a plain item", true, false, true, false, kFrameDefaultFlags, false, true},
      {"a controller in avatar-information mode", true, true, false, false, kFrameDefaultFlags | 0x1, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<int> items;
    if (k.controller) items.push_back(MakeSceneController(k.needs_camera));
    if (k.overlay) items.push_back(MakeItem("({ FilterType: 4 })"));
    if (k.plain) items.push_back(MakeItem("({ FilterType: 0 })"));
    for (int item : items) ASSERT_GT(item, 0);
    Manager().m_draw_camera_image = !k.controller_camera;
    const std::vector<uint8_t> out = Frame(items, k.flags);
    // Drawn by the driver, or by the controller's scene render behind the avatar.
    const std::vector<uint8_t> background = k.driver_camera || k.controller_camera
                                                ? input_
                                                : Solid(kW, kH, k.controller ? scene_clear : kClear);
    EXPECT_LE(MaxDifference(out, k.controller ? WithAvatar(background, kW, kH) : background), 2);
    if (k.controller) {
      EXPECT_EQ(Manager().m_draw_camera_image, k.controller_camera);
      EXPECT_EQ(ItemLog(items.front()), "RenderNonFace");
    }
    EXPECT_EQ(vkCheckGLError(), 0);
    g_context.DestroyAllItems();
    Manager().Destroy();
  }
}

TEST_F(Bundles, TheAvatarIsDrawnFromTheControllerItemsNonFacePassAlone) {
  const int controller = MakeSceneController(true);
  ASSERT_GT(controller, 0);
  // Flags 0 name no pass; without 0x40 the passes do not run; in avatar-information mode the
  // avatar draws without the camera.
  struct Case {
    int flags;
    bool avatar, camera;
  };
  for (const Case& k : {Case{0, false, false}, Case{0x100, false, false}, Case{0x40, true, true},
                        Case{0x41, true, false}, Case{kFrameDefaultFlags, true, true}}) {
    SCOPED_TRACE(k.flags);
    const std::vector<uint8_t> out = Frame({controller}, k.flags);
    const std::vector<uint8_t> background = k.camera ? input_ : Solid(kW, kH, {51, 102, 153, 255});
    EXPECT_LE(MaxDifference(out, k.avatar ? WithAvatar(background, kW, kH) : background), 2);
    EXPECT_EQ(ItemLog(controller), k.avatar ? "RenderNonFace" : "");
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(Bundles, TheAITypeIsTheItemsAitypeAndTheDynamicAnswers) {
  const int fixed = MakeItem("({ aitype: 2 })");
  const int yes = MakeItem("({ dynamic_aitype: 1, GetParam: function(n) { return n == 'aitype'; } })");
  const int number = MakeItem("({ dynamic_aitype: 0, GetParam: function(n) { return 8.9; } })");
  const int text = MakeItem("({ dynamic_aitype: 1, GetParam: function(n) { return '64'; } })");
  const int thrower = MakeItem("({ dynamic_aitype: 1, GetParam: function(n) { throw new Error('no'); } })");
  // Without "dynamic_aitype" the answer is not asked for.
  const int quiet = MakeItem("({ GetParam: function(n) { return 256; } })");
  for (int item : {fixed, yes, number, text, thrower, quiet}) ASSERT_GT(item, 0);
  LogCapture log;
  const std::vector<uint8_t> out = Frame({fixed, yes, number, text, thrower, quiet});
  EXPECT_EQ(g_context.m_frame_ai_type, 2u | 1u | 8u);
  EXPECT_TRUE(log.Has("duk error:Error: no"));
  EXPECT_LE(MaxDifference(out, input_), 1);
}

TEST_F(Bundles, InferenceRunsOnceAndOnlyForAFrameWithAnImage) {
  UseStandInFaces(1);
  const int item = MakeItem(RecordingScript(int(VKAITYPE_FACEPROCESSOR)));
  ASSERT_GT(item, 0);
  int items[] = {item};
  std::vector<uint8_t> out(input_.size());
  auto runs = [] {
    return CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe");
  };
  VKAITEST_ClearTrace();
  vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_NONE, nullptr, kW, kH, 1, items, 1);
  EXPECT_EQ(runs(), 0);
  VKAITEST_ClearTrace();
  Frame({item});
  EXPECT_EQ(runs(), 1);
  // The frame record is stored and taken under the inference stage's inner timer.
  std::vector<std::string> timers;
  for (const Call& c : ReadTrace())
    if ((c.name == "VKAI_StackTimeProfileStart" || c.name == "VKAI_StackTimeProfileStop") &&
        (c.args.find("timer_vkai_inference") != std::string::npos ||
         c.args.find("timer_cache_cpu_buffer") != std::string::npos))
      timers.push_back(c.name.substr(21) + " " + c.args);
  EXPECT_EQ(timers, (std::vector<std::string>{"Start \"timer_vkai_inference\"", "Start \"timer_cache_cpu_buffer\"",
                                              "Stop \"timer_cache_cpu_buffer\"", "Stop \"timer_vkai_inference\""}));
  VKAITEST_ClearTrace();
  Frame({item}, kFrameDefaultFlags | 0x1);
  EXPECT_EQ(runs(), 0);
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(Bundles, DefaultPassNamesKeepItemOrderUpToTheSixtySeventhItem) {
  std::vector<int> items;
  for (int i = 0; i < 68; ++i) {
    items.push_back(MakeItem("({ RenderNonFace: function(f) { PassOrder.push(" + std::to_string(i) + "); } })"));
    ASSERT_GT(items.back(), 0);
  }
  dukglue_peval<void>(g_context.m_jscontext.get(), "PassOrder = [];");
  ShareScriptGlobal("PassOrder");
  Frame(items);
  const std::string order =
      dukglue_peval<DukValue>(g_context.m_jscontext.get(), "PassOrder.join(',')").as_string();
  // "500_100" sorts before "500_33".
  std::string expected = "67";
  for (int i = 0; i < 67; ++i) expected += "," + std::to_string(i);
  EXPECT_EQ(order, expected);
}

// An active item the bundle path runs nothing of (no non-face pass of its own, no video filter of
// the bundle path's) is named once in its life by a warning, by its handle and the name of its
// script object where it has one, and the frame is what it was without it; items with a non-face
// pass or a video filter there are not named.
TEST_F(Bundles, AnItemWithNothingToRunIsNamedOnceAndChangesNothing) {
  const int face_only = MakeItem("({ name: 'faces only', Render: function(f) {} })");
  const int no_passes = MakeItem("({ Preprocess: function(u) { return []; }, RenderNonFace: function(f) {} })");
  const int early_filter = MakeItem("({ FilterType: 1, VideoFilters: function(p) {} })");
  const int pass = MakeItem("({ RenderNonFace: function(f) {} })");
  const int filter = MakeItem("({ VideoFilters: function(p) {} })");
  for (int item : {face_only, no_passes, early_filter, pass, filter}) ASSERT_GT(item, 0);
  const std::string line = " registers no RenderNonFace pass and no video filter";
  LogCapture log;
  const std::vector<uint8_t> without = Frame({});
  EXPECT_EQ(Frame({face_only}), without);
  for (int i = 0; i < 2; ++i) Frame({face_only, no_passes, early_filter, pass, filter});
  EXPECT_EQ(log.Count(line), 3u) << log.text();
  EXPECT_EQ(log.Count("item " + std::to_string(face_only) + " (faces only)" + line), 1u) << log.text();
  for (int item : {no_passes, early_filter}) EXPECT_EQ(log.Count("item " + std::to_string(item) + line), 1u);
  for (int item : {pass, filter}) EXPECT_FALSE(log.Has("item " + std::to_string(item) + line));
}

TEST_F(Bundles, HostOutputsHoldTheAvatarAndReturnTheFaceCountOrATexture) {
  UseStandInFaces(1);
  const int controller = MakeSceneController(true);
  const int tracker = MakeItem(RecordingScript(int(VKAITYPE_FACEPROCESSOR)));
  const int overlay = MakeItem("({ FilterType: 4 })");
  ASSERT_GT(controller, 0);
  ASSERT_GT(tracker, 0);
  ASSERT_GT(overlay, 0);
  Frame({tracker});  // the AI pipeline takes its face model at the next change of the demanded types
  const std::vector<uint8_t> expected = WithAvatar(input_, kW, kH);
  // Output format 3: straight into the host's framebuffer, answering the face count; with a
  // filter-type-4 item into the frame target, answering its texture.
  HostTargetWithDepth target_with_depth(kW, kH);
  const TestFramebuffer& host = target_with_depth.colour;
  for (bool with_overlay : {false, true}) {
    SCOPED_TRACE(with_overlay);
    host.Bind();
    ClearColor(0.f, 0.f, 0.f, 0.f);
    HostFramebufferOutput record{};
    std::vector<uint8_t> in = input_;
    std::vector<int> items = {controller, tracker};
    if (with_overlay) items.push_back(overlay);
    const int result = vkRenderBundles(FRAME_FORMAT_HOST_FRAMEBUFFER, &record, FRAME_FORMAT_RGBA_BUFFER, in.data(),
                                       kW, kH, ++frame_id_, items.data(), int(items.size()));
    EXPECT_EQ(BoundFramebuffer(), int(host.fbo()));
    if (with_overlay) {
      const std::shared_ptr<GLRenderTarget> frame = g_context.QueryRtt("g_rtt_context");
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(result, int(frame->getTex()));
      glBindFramebuffer(GL_FRAMEBUFFER, frame->getFBO());
    } else {
      EXPECT_EQ(result, 1);
    }
    EXPECT_LE(MaxDifference(ReadPixels(0, 0, kW, kH), expected), 2);
  }
  // Output format 10: the host's texture every frame, the map's entry emptied each time.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    host.Bind();
    ClearColor(0.f, 0.f, 0.f, 0.f);
    HostRenderTargetOutput target{host.fbo(), host.texture()};
    std::vector<uint8_t> in = input_;
    int items[] = {controller};
    const int result =
        vkRenderBundles(FRAME_FORMAT_HOST_RENDER_TARGET, &target, FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH,
                        ++frame_id_, items, 1);
    EXPECT_EQ(result, int(host.texture()));
    EXPECT_EQ(g_context.QueryRtt("g_rtt_context"), nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, host.fbo());
    EXPECT_LE(MaxDifference(ReadPixels(0, 0, kW, kH), expected), 2);
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(Bundles, MultisampledAvatarAndPassesAreResolvedIntoTheFrame) {
  const int controller = MakeSceneController(false, true);
  const int inverter = MakeItem(LeftHalfInverter());
  ASSERT_GT(controller, 0);
  ASSERT_GT(inverter, 0);
  // The controller's pass sorts first: the avatar over the camera image its scene render draws
  // for the plain item, then the item's pass.
  ExpectMultisamplingSmoothsTheAvatar([&] { return Frame({controller, inverter}); }, input_, kW, kH);
  EXPECT_EQ(vkCheckGLError(), 0);
}

// What the host had bound and enabled, read back as one record.
std::array<int, 8> HostBindingsNow() {
  std::array<int, 8> s{};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s[0]);
  glGetIntegerv(GL_VIEWPORT, &s[1]);
  s[5] = glIsEnabled(GL_BLEND);
  s[6] = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s[7]);
  return s;
}

TEST_F(Bundles, EveryWayOutGivesBackTheHostStateAndTheLock) {
  LogCapture log;
  const int broken = MakeItem(
      "({ dynamic_aitype: 1, GetParam: function() { throw new Error('GetParam'); },\n"
      "  Preprocess: function() { throw new Error('Preprocess'); },\n"
      "  RenderNonFace: function() { throw new Error('RenderNonFace'); } })");
  const int invert = MakeItem(InvertingScript());
  ASSERT_GT(broken, 0);
  ASSERT_GT(invert, 0);
  TestFramebuffer host(kW, kH);
  host.Bind();
  glViewport(1, 2, 30, 20);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 4);
  const std::array<int, 8> before = HostBindingsNow();
  struct Case {
    const char* name;
    int width;
    bool rendered;
  };
  for (const Case& k : {Case{"a frame", kW, true}, Case{"no width", 0, false}}) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> in = input_, out(input_.size(), 7);
    int items[] = {broken, invert};
    const int result = vkRenderBundles(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(),
                                       k.width, kH, ++frame_id_, items, 2);
    EXPECT_EQ(HostBindingsNow(), before);
    EXPECT_FALSE(g_projection_flip_y);
    std::unique_lock<std::mutex> lock(g_context.GetGMutex(), std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
    if (k.rendered) {
      EXPECT_NE(result, 0);
      EXPECT_LE(MaxDifference(out, Inverted(input_)), 1);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(out, std::vector<uint8_t>(input_.size(), 7));
      EXPECT_TRUE(log.Has("vkRenderBundles: size 0x48 refused, each side must be 1 to")) << log.text();
    }
  }
  for (const char* name : {"GetParam", "Preprocess", "RenderNonFace"})
    EXPECT_TRUE(log.Has(std::string("Error: ") + name)) << name;
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
