// The full path through vkRender: the frame clock and "deltatime", scene entities that live only
// in frames listing their item (sprite frames, animation curves, entity scripts, collisions), the
// callbacks and sizes it differs in from the item path, controller items kept out of the item
// callbacks, multisampling, input without an image, and script errors in every callback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/kelo_frame_api.h"
#include "core/api/kelo_settings_api.h"
#include "core/ecs/state_manager.h"
#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "support/gl_test.h"
#include "tests/core/frame/full_path_scene.h"
#include "tests/core/log_capture.h"

namespace kelo::test {
namespace {

constexpr int kW = 64, kH = 48;
constexpr uint64_t kStep = 33000;  // one frame at 30 frames a second, in microseconds
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBack{20, 40, 60, 255};

class FullPath : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    g_test_now = 5'000'000;
    vkSetFrameClock(TestClock);
    vkSetRenderPauseState(true);  // the next full-path frame starts the clock
    EvalOnModules("SceneLog = undefined;");
  }
  void TearDown() override {
    vkSetFrameClock(nullptr);
    vkSetMultiSamples(0);
    vkSetOutputResolution(0, 0);
    DropStandInFaces();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
  static void EvalOnModules(const std::string& text) { dukglue_peval<void>(g_context.m_jscontext.get(), text.c_str()); }

  // One frame at the next step of the test clock.
  std::vector<uint8_t> Step(std::vector<int> items, const std::vector<uint8_t>& input, int flags = 0x1F0) {
    g_test_now += kStep;
    return RenderFull(input, kW, kH, std::move(items), flags, ++frame_id_);
  }
  static nlohmann::json SceneLog(int item) {
    const std::string text = ItemLog(item);
    return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
  }
  static std::string Param(int item, const char* name) {
    char buffer[256] = {};
    const int n = vkItemGetParams(item, name, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
  }
  // The hero sprite's centre column after t ms on its curve.
  static int HeroColumn(double t_ms) { return int(kW / 4 + kW / 2 * t_ms / 400.0); }

  int frame_id_ = 0;
};

constexpr const char kDeltaScript[] =
    "({ GetParam: function(n) { return String(Vantelisk.deltatime) + '/' + Vantelisk.use_input_mat + '/' +"
    " Vantelisk.g_current_rmode; } })";

TEST_F(FullPath, DeltaTimeFollowsTheFrameClockAndRestartsAfterAPause) {
  const int item = CreateItem({{"script.js", kDeltaScript}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "0/1/0");  // the first frame after the pause flag
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "33000/1/0");
  // Frames of the item path do not advance the full path's clock.
  g_test_now += kStep;
  RenderRgba(input, kW, kH, {item});
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "66000/1/0");
  // However long the pause, the frame after it reports 0; taking the pause back first keeps it.
  vkSetRenderPauseState(true);
  g_test_now += 10'000'000;
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "0/1/0");
  vkSetRenderPauseState(true);
  vkSetRenderPauseState(false);
  g_test_now += 1'000'000;
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "1033000/1/0");
  // A clock that goes back restarts instead of reporting a negative time.
  g_test_now -= 2'000'000;
  Step({item}, input);
  EXPECT_EQ(ItemLog(item), "0/1/0");
}

TEST_F(FullPath, SceneSpriteAndCurveAdvanceOnlyInFramesThatListTheirItem) {
  const int scene = CreateSceneItem(SpriteScene(kW, kH));
  ASSERT_GT(scene, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  const int row = kH / 2;

  // t = 0: the first frame, red, at the start of the curve; no fixed step yet.
  std::vector<uint8_t> out = Step({scene}, input);
  EXPECT_TRUE(ColorNear(PixelAt(out, kW, HeroColumn(0), row), kRed));
  nlohmann::json log = SceneLog(scene);
  ASSERT_TRUE(log.is_object());
  EXPECT_EQ(log["fixed"], 0);
  EXPECT_EQ(log["updates"], 1);
  EXPECT_EQ(log["ms"], 0);

  // Each 33 ms frame runs one or two fixed steps of 20 ms and one update of 33 ms.
  int fixed = 0;
  for (int frame = 1; frame <= 3; ++frame) {
    out = Step({scene}, input);
    log = SceneLog(scene);
    const int steps = log["fixed"].get<int>() - fixed;
    EXPECT_TRUE(steps == 1 || steps == 2) << steps;
    fixed = log["fixed"];
    EXPECT_EQ(log["fixedMs"], 20);
    EXPECT_NEAR(log["ms"].get<double>(), 33.0 * frame, 1e-3);
  }
  EXPECT_TRUE(ColorNear(PixelAt(out, kW, HeroColumn(99), row), kRed));

  // Frames that do not list the item neither draw nor advance its entities.
  for (int frame = 0; frame < 5; ++frame) {
    out = Step({}, input);
    EXPECT_TRUE(ColorNear(PixelAt(out, kW, HeroColumn(99), row), kBack));
  }
  EXPECT_EQ(SceneLog(scene), log);

  // Listed again: 33 ms later on its own clock, past 100 ms, so the second sprite frame.
  out = Step({scene}, input);
  EXPECT_TRUE(ColorNear(PixelAt(out, kW, HeroColumn(132), row), kGreen));
  EXPECT_TRUE(ColorNear(PixelAt(out, kW, HeroColumn(0), row), kBack));
  EXPECT_NEAR(SceneLog(scene)["ms"].get<double>(), 132.0, 1e-3);
  EXPECT_EQ(vkCheckGLError(), 0);

  // After every frame the entities are off again, also behind an item without a scene.
  const int plain = CreateItem({{"script.js", "({})"}});
  Step({plain, scene}, input);
  for (Entity e : g_context.m_scene_entities.at(scene))
    EXPECT_FALSE(g_context.m_state_manager->getActive(g_context.m_state_manager->getInstance(e), ECS_STATE_BUNDLE));
}

// A frame long after the last one catches up at most 0.1 s of fixed steps and drops the rest, so
// the frames after it run one or two again.
TEST_F(FullPath, FixedStepsCatchUpAtMostTheLagAndDropTheRest) {
  const int scene = CreateSceneItem(SpriteScene(kW, kH));
  ASSERT_GT(scene, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  Step({scene}, input);
  Step({scene}, input);
  int fixed = SceneLog(scene)["fixed"];
  g_test_now += 1'000'000;
  Step({scene}, input);
  EXPECT_EQ(SceneLog(scene)["fixed"].get<int>() - fixed, 5);
  fixed = SceneLog(scene)["fixed"];
  Step({scene}, input);
  const int steps = SceneLog(scene)["fixed"].get<int>() - fixed;
  EXPECT_TRUE(steps == 1 || steps == 2) << steps;
}

TEST_F(FullPath, ForcedPortraitTurnsTheEntitySteps) {
  EXPECT_EQ(g_context.GetFixedMode(), g_context.GetAlignedMode());
  vkSetForcePortraitMode(3);
  EXPECT_EQ(g_context.GetFixedMode(), 2);
  vkSetForcePortraitMode(0);
  EXPECT_EQ(g_context.GetFixedMode(), g_context.GetAlignedMode());
}

TEST_F(FullPath, CollidingBoxesDeliverEnterStayAndExitToBothScripts) {
  const int scene = CreateSceneItem(SpriteScene(kW, kH));
  ASSERT_GT(scene, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  for (int frame = 0; frame < 13; ++frame) Step({scene}, input);  // t = 0 .. 396 ms
  const nlohmann::json events = SceneLog(scene)["events"];
  for (const std::string who : {"hero", "wall"}) {
    std::vector<std::string> mine;
    for (const auto& e : events) {
      const std::string text = e;
      if (text.rfind(who + ":", 0) == 0) mine.push_back(text.substr(who.size() + 1));
    }
    ASSERT_GE(mine.size(), 3u) << who;
    EXPECT_EQ(mine.front(), "enter") << who;
    EXPECT_EQ(mine.back(), "exit") << who;
    for (size_t i = 1; i + 1 < mine.size(); ++i) EXPECT_EQ(mine[i], "stay") << who;
  }
}

// Every callback of the full path, and the two it adds, in the order it calls them.
constexpr const char kRecorder[] =
    "({ aitype: 256, log: [], note: function(s) { this.log.push(s); },\n"
    "  GreenBeforeImage: function(w, h) { this.note('GreenBeforeImage'); },\n"
    "  BeautifyImage: function(w, h) { this.note('BeautifyImage'); },\n"
    "  OnGeneralExtraDetector: function() { this.note('OnGeneralExtraDetector'); },\n"
    "  FilterEntireImage: function() { this.note('FilterEntireImage'); },\n"
    "  GreenBackSegment: function(w, h) { this.note('GreenBackSegment:' + w + 'x' + h); },\n"
    "  OnUpdate: function(u) { this.note('OnUpdate'); },\n"
    "  Preprocess: function(u) { this.note('Preprocess'); },\n"
    "  OnUpdatePerFace: function(f) { this.note('OnUpdatePerFace'); },\n"
    "  Render: function(f) { this.note('Render'); },\n"
    "  ChangeFaceFilter: function(o) { this.note('ChangeFaceFilter:' + o.w + 'x' + o.h); },\n"
    "  MakeupBeautifyBody: function(a, b) { this.note('MakeupBeautifyBody:' + a.w + 'x' + a.h + ':' +"
    " a.rot_enable + ':' + a.Orientation); },\n"
    "  RenderNonFace: function(f) { this.note('RenderNonFace:' + f.w + 'x' + f.h); },\n"
    "  GetParam: function(n) { if (n == 'log') { var s = this.log.join(','); this.log = []; return s; } }\n"
    "})";

TEST_F(FullPath, CallbacksRunInOrderWithTheWorkingSize) {
  const int item = CreateItem({{"script.js", kRecorder}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  std::vector<uint8_t> out(input.size()), in = input;
  int items[] = {item};
  auto full = [&](int flags) {
    g_test_now += kStep;
    vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, ++frame_id_, items, 1,
             flags, nullptr);
    return ItemLog(item);
  };
  auto item_path = [&]() {
    vkRenderItemsEx2(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_RGBA_BUFFER, in.data(), kW, kH, ++frame_id_,
                     items, 1, 0x1F0, nullptr);
    return ItemLog(item);
  };
  // Both paths hand the passes the working size (here the output resolution); the item path
  // without the green-screen callbacks.
  vkSetOutputResolution(32, 24);
  EXPECT_EQ(full(0x1F0),
            "GreenBeforeImage,BeautifyImage,OnGeneralExtraDetector,FilterEntireImage,GreenBackSegment:32x24,OnUpdate,"
            "Preprocess,MakeupBeautifyBody:32x24:false:0,RenderNonFace:32x24");
  EXPECT_EQ(item_path(),
            "BeautifyImage,OnGeneralExtraDetector,FilterEntireImage,OnUpdate,Preprocess,"
            "MakeupBeautifyBody:32x24:undefined:undefined,RenderNonFace:32x24");
  // Without the render-pass flag: no FilterEntireImage and no green screen.
  EXPECT_EQ(full(0x60), "BeautifyImage,OnGeneralExtraDetector,OnUpdate,Preprocess");
}

TEST_F(FullPath, FaceFramesCallOnUpdatePerFaceAfterTheFaceObjects) {
  UseStandInFaces(1);
  const int item = CreateItem({{"script.js", kRecorder}});
  ASSERT_GT(item, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, kBack);
  Step({}, input);  // the AI pipeline takes its face model at the next change of the demanded types
  Step({item}, input);
  // FilterEntireImage here is the face warp's, on the last face.
  EXPECT_EQ(ItemLog(item),
            "GreenBeforeImage,BeautifyImage,OnGeneralExtraDetector,GreenBackSegment:64x48,OnUpdate,Preprocess,"
            "OnUpdatePerFace,FilterEntireImage,Render,ChangeFaceFilter:64x48,MakeupBeautifyBody:64x48:false:0,"
            "RenderNonFace:64x48");
}

TEST_F(FullPath, ControllerItemsAreKeptOutOfTheItemCallbacks) {
  const int controller = CreateItem(
      {{"script.js", "({ controller_manager: true, log: [], OnUpdate: function() { this.log.push('OnUpdate'); },"
                     " RenderNonFace: function() { this.log.push('RenderNonFace'); },"
                     " GetParam: function(n) { return this.log.join(','); } })"}});
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(controller, 0);
  ASSERT_GT(invert, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  // With a plain item the frame is the plain item's picture.
  EXPECT_LE(MaxDifference(Step({controller, invert}, input), Inverted(input)), 1);
  EXPECT_EQ(ItemLog(controller), "");
  // A controller item alone: without the face-stage flag the camera image is drawn; with it, the
  // controller's frame over its clear colour (a controller without a scene draws nothing).
  EXPECT_LE(MaxDifference(Step({controller}, input, 0x100), input), 1);
  const std::vector<uint8_t> cleared = Step({controller}, input, 0x1F0);
  int lit = 0;
  for (size_t i = 0; i < cleared.size(); i += 4) lit += cleared[i] + cleared[i + 1] + cleared[i + 2];
  EXPECT_EQ(lit, 0);
  EXPECT_EQ(ItemLog(controller), "");
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPath, MultisamplingResolvesThroughTheMultisampledTarget) {
  // A sprite turned by 30 degrees: its edges cut pixels, which only multisampling blends.
  ScenePackage p = SpriteScene(kW, kH);
  const float k = ScreenScaleFor(kW, kH);
  const std::string half = std::to_string(12.f / k);
  p.Set("scene.json", R"({"scene": [{"name": "hero", "components": [
      {"type": "transform", "localtrans": [0.866,0.5,0,0, -0.5,0.866,0,0, 0,0,1,0, 0,0,0,1]},
      {"type": "sprite", "fps": 1, "sort_layer": 1, "order_layer": 0, "texture_frames": [
        {"v": [-)" + half + ", -" + half + ", " + half + ", " + half + R"(], "vt": [0, 0, 1, 1], "bigtexidx": 0}]}]},
    {"name": "wall", "components": []}]})");
  const int scene = CreateSceneItem(p);
  ASSERT_GT(scene, 0);
  const std::vector<uint8_t> input = Solid(kW, kH, {0, 0, 0, 255});
  auto blended = [](const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 8 && px[i] < 247;
    return n;
  };
  Step({scene}, input);
  EXPECT_EQ(blended(Step({scene}, input)), 0);
  EXPECT_EQ(vkSetMultiSamples(4), 4);
  const std::vector<uint8_t> out = Step({scene}, input);
  EXPECT_GT(blended(out), 10);
  const std::shared_ptr<GLRenderTarget> ms = g_context.QueryRtt("g_rtt_ms");
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(g_context.m_multisamples_used, 4);
  EXPECT_TRUE(ColorNear(PixelAt(out, kW, kW / 2, kH / 2), kRed));
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(FullPath, InputFormatNoneRunsNoInference) {
  UseStandInFaces(1);
  const int item = CreateItem({{"script.js", RecordingScript(int(VKAITYPE_FACEPROCESSOR))}});
  ASSERT_GT(item, 0);
  int items[] = {item};
  std::vector<uint8_t> out(size_t(kW) * kH * 4);
  VKAITEST_ClearTrace();
  g_test_now += kStep;
  vkRender(FRAME_FORMAT_RGBA_BUFFER, out.data(), FRAME_FORMAT_NONE, nullptr, kW, kH, 1, items, 1, 0x1F0, nullptr);
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe"),
            0);
  EXPECT_EQ(vkCheckGLError(), 0);
  // The same frame with an image runs it once.
  VKAITEST_ClearTrace();
  Step({item}, Gradient(kW, kH));
  EXPECT_EQ(CountCalls("VKAI_FaceProcessorProcess2Result") + CountCalls("VKAI_FaceProcessorProcess2ResultThreadSafe"),
            1);
  // Without the inner timer the item and bundle paths have.
  for (const Call& c : ReadTrace()) EXPECT_EQ(c.args.find("timer_cache_cpu_buffer"), std::string::npos) << c.name;
}

TEST_F(FullPath, AScriptErrorInAnyCallbackLeavesTheFrameAndTheNextIntact) {
  LogCapture log;
  const int broken = CreateItem(
      {{"script.js",
        "({ aitype: 256, NewFaceTrack: 1, FilterType: 0,\n"
        "  GetParam: function(n) { throw new Error('GetParam'); },\n"
        "  GreenBeforeImage: function() { throw new Error('GreenBeforeImage'); },\n"
        "  BeautifyImage: function() { throw new Error('BeautifyImage'); },\n"
        "  OnGeneralExtraDetector: function() { throw new Error('OnGeneralExtraDetector'); },\n"
        "  OnGeneralSSDDetector: function() { throw new Error('OnGeneralSSDDetector'); },\n"
        "  FilterEntireImage: function() { throw new Error('FilterEntireImage'); },\n"
        "  GreenBackSegment: function() { throw new Error('GreenBackSegment'); },\n"
        "  OnUpdate: function() { throw new Error('OnUpdate'); },\n"
        "  Preprocess: function() { throw new Error('Preprocess'); },\n"
        "  OnUpdatePerFace: function() { throw new Error('OnUpdatePerFace'); },\n"
        "  Render: function() { throw new Error('Render'); },\n"
        "  ChangeFaceFilter: function() { throw new Error('ChangeFaceFilter'); },\n"
        "  MakeupBeautifyBody: function() { throw new Error('MakeupBeautifyBody'); },\n"
        "  RenderNonFace: function() { throw new Error('RenderNonFace'); } })"}});
  // Entity scripts that throw at every step, on entities without sprites.
  ScenePackage throwing = SpriteScene(kW, kH);
  throwing.Set("scene.json", R"({"scene": [
      {"name": "hero", "components": [{"type": "script", "path": "scripts/logger.js", "script_type": "js"}]},
      {"name": "wall", "components": [{"type": "script", "path": "scripts/logger.js", "script_type": "js"}]}]})");
  throwing.Set("scripts/logger.js", "({ FixedUpdate: function() { throw new Error('FixedUpdate'); },"
                                    " Update: function() { throw new Error('Update'); } })");
  const int scene = CreateSceneItem(throwing);
  const int invert = CreateItem({{"script.js", InvertingScript()}});
  ASSERT_GT(broken, 0);
  ASSERT_GT(scene, 0);
  ASSERT_GT(invert, 0);
  const std::vector<uint8_t> input = Gradient(kW, kH);
  for (int faces : {0, 1}) {
    SCOPED_TRACE(faces);
    if (faces) {
      UseStandInFaces(faces);
      Step({}, input);  // the face model is taken at the next change of the demanded types
    }
    for (int frame = 0; frame < 2; ++frame) {
      int result = 0;
      g_test_now += kStep;
      const std::vector<uint8_t> out =
          RenderFull(input, kW, kH, {broken, scene, invert}, 0x1F0, ++frame_id_, &result);
      EXPECT_NE(result, 0);
      EXPECT_LE(MaxDifference(out, Inverted(input)), 1);
    }
  }
  for (const char* name : {"GreenBeforeImage", "BeautifyImage", "OnGeneralExtraDetector", "OnGeneralSSDDetector",
                           "FilterEntireImage", "GreenBackSegment", "OnUpdate", "Preprocess", "OnUpdatePerFace",
                           "Render", "ChangeFaceFilter", "MakeupBeautifyBody", "RenderNonFace", "FixedUpdate",
                           "Update"})
    EXPECT_TRUE(log.Has(std::string("Error: ") + name)) << name;
  // The lock is free and the next frame of either path renders.
  EXPECT_LE(MaxDifference(RenderRgba(input, kW, kH, {invert}), Inverted(input)), 1);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
