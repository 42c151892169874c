// Flip-book state per avatar entity: the clocks, the sampled animation frames, the merge of the
// three frame-id layers, the UV rectangles, and the manager's binding and play controls.
#include "modules/avt_components/behaviour/uv_animation_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/uv_fixtures.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using test::Sheet;

struct TestEngine : Kelo::FEngine {};

// One entity's record with a mesh bundle (handle 1) whose draw calls "sheet" (self-playing, 8
// cells of a 2 x 4 sheet at 10 fps) and "anim" (frames from the layers, same sheet) flip-book.
class UVAnimation : public ::testing::Test {
 protected:
  static constexpr int32_t kMesh = 1;

  void SetUp() override {
    UVConfigMap configs;
    configs["sheet"] = Sheet(UVConfig::kSelfPlay, 8, 10.0f, 2, 4);
    configs["anim"] = Sheet(UVConfig::kAnim, 8, 10.0f, 2, 4);
    ASSERT_TRUE(uv.AddBundleUVConfig(index, kMesh, configs));
  }
  UVAnimComponentData& Record() { return uv.FGetData(index); }
  // Advances the record by n steps of dt, then merges.
  void Step(double dt, int n = 1) {
    for (int i = 0; i < n; ++i) uv.UpdateAnim(dt);
    uv.UpdateState();
  }
  int Frame(const std::string& name, int32_t bundle = kMesh) {
    int frame = -1;
    glm::vec4 rect(-1.0f);
    return uv.GetUVState(index, bundle, name, frame, rect) ? frame : -1;
  }
  glm::vec4 Rect(const std::string& name) {
    int frame = -1;
    glm::vec4 rect(-1.0f);
    uv.GetUVState(index, kMesh, name, frame, rect);
    return rect;
  }
  int32_t Sampled(const std::string& name) {
    const UVFrameIdMap& layer = Record().frame_id_maps[0];
    const auto it = layer.find(name);
    return it == layer.end() ? -1 : it->second;
  }

  TestEngine engine;
  FUVAnimationManager uv{engine};
  FUVAnimationManager::Index index = uv.FCreate(Kelo::Entity(5));
};

TEST_F(UVAnimation, NewRecordsStartEmptyAndChanged) {
  const UVAnimComponentData fresh;
  for (const UVFrameIdMap& layer : fresh.frame_id_maps) EXPECT_TRUE(layer.empty());
  EXPECT_TRUE(fresh.frame_ids_changed);
  EXPECT_FALSE(fresh.paused);
  EXPECT_EQ(uv.FCreate(Kelo::Entity(5)), index);
  EXPECT_EQ(uv.FCreate(Kelo::Entity()), FUVAnimationManager::Index(0));
}

TEST_F(UVAnimation, AnimationsSampleTheirClipsByTime) {
  // 5 frames at 10 fps, looping: 0.55 s is frame 5, shown as 0.
  ASSERT_TRUE(uv.AddBundleUVAnim(index, 10, test::Decoded(10.0, 5, {{"anim", {10, 11, 12, 13, 14}}}, 1)));
  Step(0.05, 11);
  EXPECT_EQ(Sampled("anim"), 10);
  EXPECT_EQ(Frame("anim"), 10);  // ids are not clamped to the sheet

  // Played once from the start: frame 4 at 0.4 s, then held and ended.
  ASSERT_TRUE(uv.ResetAnimation(index));
  ASSERT_TRUE(uv.PlayAnimation(index, 10, false));
  Step(0.3);
  EXPECT_EQ(Sampled("anim"), 13);
  EXPECT_FALSE(Record().playing_states.at(1).ended);
  Step(0.1);
  EXPECT_EQ(Sampled("anim"), 14);
  EXPECT_TRUE(Record().playing_states.at(1).ended);
  Step(0.5);
  EXPECT_EQ(Sampled("anim"), 14);
  EXPECT_GT(Record().playing_states.at(1).time, 0.85);  // the clock runs on

  // A host clock that goes back shows the first frame instead of reading before the clip.
  ASSERT_TRUE(uv.PlayAnimation(index, 10, true));
  Step(-3.0);
  EXPECT_EQ(Sampled("anim"), 10);
  ASSERT_TRUE(uv.PlayAnimation(index, 10, false));
  Step(-3.0);
  EXPECT_EQ(Sampled("anim"), 10);
}

TEST_F(UVAnimation, SelfPlayingSheetsShowTheirCellAndRectangle) {
  // Cell floor(10 t) mod 8 of the 2 x 4 sheet, numbered row by row.
  struct Case {
    double t;
    int frame;
    glm::vec4 rect;
  };
  const Case cases[] = {
      {0.0, 0, {0.25f, 0.5f, 0.0f, 0.0f}},
      {0.35, 3, {0.25f, 0.5f, 0.75f, 0.0f}},
      {0.55, 5, {0.25f, 0.5f, 0.25f, 0.5f}},
      {1.25, 4, {0.25f, 0.5f, 0.0f, 0.5f}},
  };
  double now = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    Step(c.t - now);
    now = c.t;
    EXPECT_EQ(Frame("sheet"), int(std::floor(10.0 * c.t)) % 8);
    EXPECT_EQ(Frame("sheet"), c.frame);
    EXPECT_EQ(Rect("sheet"), c.rect);
  }
  // Played once, the sheet holds its last cell; an animated texture's rectangle stays as built.
  UVConfigMap once;
  once["once"] = Sheet(UVConfig::kSelfPlayOnce, 8, 10.0f, 2, 4);
  UVConfig texture = Sheet(UVConfig::kSelfPlay, 3, 10.0f, 1, 1);
  texture.use_uv_sheet = false;
  once["texture"] = texture;
  ASSERT_TRUE(uv.AddBundleUVConfig(index, 2, once));
  Step(2.0);
  EXPECT_EQ(Frame("once", 2), 7);
  EXPECT_EQ(Frame("texture", 2), 2);  // floor(20) mod 3
  int frame = -1;
  glm::vec4 rect(-1.0f);
  ASSERT_TRUE(uv.GetUVState(index, 2, "texture", frame, rect));
  EXPECT_EQ(rect, glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
}

TEST_F(UVAnimation, LaterLayersWinAndTypeThreeFollowsThemWhilePaused) {
  ASSERT_TRUE(uv.AddBundleUVAnim(index, 10, test::Decoded(1.0, 1, {{"anim", {1}}}, 1)));
  Step(0.0);
  EXPECT_EQ(Frame("anim"), 1);
  UVFrameIdMap host;
  host["anim"] = 6;  // what the host's UV array sets
  ASSERT_TRUE(uv.SetFrameIDMap(index, UVAnimLayer::Host, host));
  Step(0.0);
  EXPECT_EQ(Frame("anim"), 6);
  EXPECT_EQ(Rect("anim"), glm::vec4(0.25f, 0.5f, 0.5f, 0.5f));

  ASSERT_TRUE(uv.PauseAnimation(index));
  const int sheet = Frame("sheet");
  UVFrameIdMap expression;
  expression["anim"] = 3;
  ASSERT_TRUE(uv.SetFrameIDMap(index, UVAnimLayer::Expression, expression));
  ASSERT_TRUE(uv.SetFrameIDMap(index, UVAnimLayer::Host, {}));
  Step(1.0, 3);
  EXPECT_EQ(Frame("anim"), 3);
  EXPECT_EQ(Frame("sheet"), sheet);  // its clock holds still
  EXPECT_DOUBLE_EQ(Record().uv_configs.at(kMesh).time, 0.0);

  // An equal map changes nothing; a layer outside the three is refused.
  Record().frame_ids_changed = false;
  EXPECT_TRUE(uv.SetFrameIDMap(index, UVAnimLayer::Expression, expression));
  EXPECT_FALSE(Record().frame_ids_changed);
  EXPECT_FALSE(uv.SetFrameIDMap(index, static_cast<UVAnimLayer>(3), expression));
  EXPECT_FALSE(uv.SetFrameIDMap(index, static_cast<UVAnimLayer>(-1), expression));
  EXPECT_FALSE(Record().frame_ids_changed);
}

TEST_F(UVAnimation, TheManagerBindsPlaysStopsAndPauses) {
  LogCapture log;
  EXPECT_FALSE(uv.AddBundleUVConfig(index, 3, {}));
  EXPECT_FALSE(log.Has("AddBundleUVConfig"));
  UVConfigMap other;
  other["x"] = Sheet(UVConfig::kSelfPlay, 2, 1.0f, 1, 2);
  EXPECT_FALSE(uv.AddBundleUVConfig(index, kMesh, other));
  EXPECT_TRUE(log.Has("AddBundleUVConfig: same bundle has been added, handle = 1"));
  EXPECT_EQ(Frame("sheet"), 0);  // the first configs stay

  // The first bundle of a layer plays at once; the second waits until named, then starts at 0.
  ASSERT_TRUE(uv.AddBundleUVAnim(index, 10, test::Decoded(10.0, 4, {{"anim", {0, 1, 2, 3}}}, 7)));
  EXPECT_TRUE(log.Has("AddBundleUVAnim: play anim bundle(handle = 10), for layer(hash_code = 7)"));
  EXPECT_FALSE(uv.AddBundleUVAnim(index, 10, test::Decoded(10.0, 1, {{"anim", {5}}}, 7)));
  EXPECT_TRUE(log.Has("AddBundleUVAnim: same bundle has been added, handle = 10"));
  ASSERT_TRUE(uv.AddBundleUVAnim(index, 11, test::Decoded(10.0, 4, {{"anim", {4, 5, 6, 7}}}, 7)));
  Step(0.25);
  EXPECT_EQ(Frame("anim"), 2);
  ASSERT_TRUE(uv.PlayAnimation(index, 11, true));
  EXPECT_TRUE(log.Has("PlayAnimation: play anim(handle = 11) for layer(hash_code = 7), is_loop = true"));
  Step(0.15);
  EXPECT_EQ(Frame("anim"), 5);

  // Stop, then start: from 0. Pause, then start: on from where it stood.
  ASSERT_TRUE(uv.StopAnimation(index));
  Step(0.3);
  EXPECT_EQ(Frame("anim"), 5);  // stopped: layer 0 is not sampled
  ASSERT_TRUE(uv.StartAnimation(index));
  Step(0.0);
  EXPECT_EQ(Frame("anim"), 4);
  Step(0.1);
  ASSERT_TRUE(uv.PauseAnimation(index));
  Step(0.3);
  ASSERT_TRUE(uv.StartAnimation(index));
  Step(0.1);
  EXPECT_EQ(Frame("anim"), 6);

  // An unknown bundle: false, and the record runs again.
  uv.PauseAnimation(index);
  EXPECT_FALSE(uv.PlayAnimation(index, 99, true));
  EXPECT_TRUE(log.Has("PlayAnimation: find no anim, handle = 99"));
  EXPECT_FALSE(Record().paused);

  // Removing the playing bundle leaves its slot idle; the name leaves layer 0 and shows 0.
  ASSERT_TRUE(uv.RemoveBundleUVAnim(index, 11));
  EXPECT_TRUE(log.Has("RemoveBundleUVAnim: stop play anim bundle(handle = 11), for layer(hash_code = 7)"));
  EXPECT_EQ(Record().playing_states.at(7).handle, -1);
  Step(0.1);
  EXPECT_EQ(Sampled("anim"), -1);
  EXPECT_EQ(Frame("anim"), 0);
  EXPECT_FALSE(uv.RemoveBundleUVAnim(index, 11));
  EXPECT_TRUE(log.Has("RemoveBundleUVAnim: find no item, handle = 11"));
  EXPECT_TRUE(uv.RemoveBundleUVConfig(index, kMesh));
  EXPECT_FALSE(uv.RemoveBundleUVConfig(index, kMesh));
  EXPECT_TRUE(log.Has("RemoveBundleUVConfig: find no bundle, handle = 1"));
  EXPECT_EQ(Frame("sheet"), -1);
}

TEST_F(UVAnimation, TheReservedRecordAndIndexesPastTheStoreAreRefused) {
  LogCapture log;
  UVConfigMap configs;
  configs["x"] = Sheet(UVConfig::kSelfPlay, 2, 1.0f, 1, 2);
  for (const FUVAnimationManager::Index bad : {FUVAnimationManager::Index(0), FUVAnimationManager::Index(9)}) {
    SCOPED_TRACE(bad.asValue());
    EXPECT_FALSE(uv.AddBundleUVConfig(bad, 4, configs));
    EXPECT_FALSE(uv.AddBundleUVAnim(bad, 4, test::Decoded(1.0, 1, {{"x", {0}}})));
    EXPECT_FALSE(uv.PlayAnimation(bad, 4, true));
    EXPECT_FALSE(uv.SetFrameIDMap(bad, UVAnimLayer::Host, {}));
    int frame = 0;
    glm::vec4 rect(0.0f);
    EXPECT_FALSE(uv.GetUVState(bad, 4, "x", frame, rect));
    EXPECT_TRUE(uv.PauseAnimation(bad));
  }
  EXPECT_TRUE(log.Has("AddBundleUVConfig: invalid record index = 0"));
  EXPECT_TRUE(uv.FGetData(FUVAnimationManager::Index(0)).uv_configs.empty());
  EXPECT_FALSE(uv.FGetData(FUVAnimationManager::Index(0)).paused);
}

TEST_F(UVAnimation, RemovalMovesTheLastRecordWithItsState) {
  const auto b = uv.FCreate(Kelo::Entity(6));
  const auto c = uv.FCreate(Kelo::Entity(7));
  UVFrameIdMap ids;
  ids["n"] = 2;
  uv.SetFrameIDMap(c, UVAnimLayer::Host, ids);
  uv.PauseAnimation(c);
  uv.UpdateState();
  EXPECT_EQ(uv.FDestroy(Kelo::Entity(5)), c.asValue());
  EXPECT_EQ(uv.FGetInstance(Kelo::Entity(7)), index);
  EXPECT_EQ(uv.FGetInstance(Kelo::Entity(6)), b);
  const UVAnimComponentData& moved = uv.FGetData(index);
  EXPECT_EQ(moved.frame_ids.at("n"), 2);
  EXPECT_TRUE(moved.paused);
  EXPECT_FALSE(moved.frame_ids_changed);
  EXPECT_FALSE(uv.FHasComponent(Kelo::Entity(5)));
}

}  // namespace
}  // namespace Controller
