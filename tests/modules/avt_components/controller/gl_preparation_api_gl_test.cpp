// The GL preparation exports as a host drives them, on the 3.3 compatibility and core contexts:
// which item is the controller item, the host's loop over a scene whose avatar draws three
// material variants (the scene clock stepped by the test, so one call cannot empty the queue),
// and the GL error the context keeps for the host between render calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/kelo_avatar_api.h"
#include "core/api/kelo_c_api.h"
#include "core/api/kelo_frame_api.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "support/item_frame_harness.h"
#include "support/prepared_avatar.h"
#include "tests/support/shared_script_global.h"
#include "tests/core/frame/render_bundles.h"

namespace kelo::test {
namespace {

using json = nlohmann::json;

constexpr int kW = 16, kH = 16;

// Each reading of the scene clock is `g_step` microseconds after the last.
uint64_t g_now = 0, g_step = 0;
uint64_t SteppedNow() { return g_now += g_step; }

template <class Base>
class PreparationApi : public Base, public ControllerBundles {
 protected:
  void SetUp() override {
    Base::SetUp();
    SetUpLibraryOnThisContext();
    vkSetFrameClock(TestClock);
    g_now = g_step = 0;
    Controller::SceneClock().SetSource(&SteppedNow);
    g_context.m_gl_error = 0;
    controller_ = CreateItem(prepared_avatar::Controller());
    ASSERT_GT(controller_, 0);
    ASSERT_TRUE(Scene() && Current());
  }
  void TearDown() override {
    Controller::SceneClock().SetSource(nullptr);
    vkSetFrameClock(nullptr);
    ReleaseLibraryGL();
    Manager().Destroy();
    Base::TearDown();
  }

  static size_t Built() { return Manager().m_global_params->tech_map.size(); }
  static size_t Queued() { return Manager().m_need_prepare_programs.size(); }
  int IsPrepared(std::vector<int> items) { return vkIsGLPrepared(items.data(), static_cast<int>(items.size())); }
  void Prepare(std::vector<int> items) { vkPrepareGLResource(items.data(), static_cast<int>(items.size())); }
  std::vector<uint8_t> Frame() {
    g_test_now += 33000;
    return RenderFull(input_, kW, kH, {controller_}, kFrameDefaultFlags, ++frame_id_);
  }
  // The garment bound to the scene, lit and shadowed, with the data bundle's define sets.
  void DressTheScene(const json& sets) {
    const int garment = CreateItem(prepared_avatar::Garment());
    const int data = CreateItem(prepared_avatar::Data(sets));
    ASSERT_GT(garment, 0);
    ASSERT_GT(data, 0);
    ASSERT_EQ(Bind(Scene()->handle, garment), 1);
    ASSERT_EQ(Bind(Scene()->handle, data), 1);
    ASSERT_EQ(Scene()->prepare_shader_defines.size(), sets.size());
    Scene()->enable_shadow = true;
  }

  const std::vector<uint8_t> input_ = Gradient(kW, kH);
  int controller_ = 0;
  int frame_id_ = 0;
};

using Contexts = ::testing::Types<GLTest, GLCoreTest>;
TYPED_TEST_SUITE(PreparationApi, Contexts);

TYPED_TEST(PreparationApi, OnlyANamedControllerItemWithAControllerManagerIsAsked) {
  // One variant queued afresh, nothing built; the clock stands still, so a call that is let
  // through empties the queue.
  auto requeue = [this] {
    this->Manager().m_global_params->tech_map.clear();
    this->Manager().m_need_prepare_programs.clear();
    this->Manager().m_need_prepare_gl_resource = true;
    this->Scene()->prepare_shader_defines = {{"A_VARIANT"}};
    this->Manager().PrepareGLResource();
    ASSERT_EQ(this->Queued(), 1u);
  };
  requeue();
  EXPECT_EQ(vkIsGLPrepared(nullptr, 0), 1);
  int one = this->controller_;
  EXPECT_EQ(vkIsGLPrepared(&one, 0), 1);
  EXPECT_EQ(this->Queued(), 1u);
  const struct {
    const char* script;
    bool taken;
  } kCases[] = {
      {"({})", false},
      {"({ name: 'controller' })", false},
      {"({ name: 'controller', controller_manager: 0 })", false},
      {"({ name: 'controller', controller_manager: null })", false},
      {"({ name: 'controller', controller_manager: undefined })", false},
      {"({ name: 'controller', controller_manager: {} })", false},
      {"({ name: 'controller', controller_manager: -4 })", false},
      {"({ name: 'Controller', controller_manager: 1 })", false},
      {"({ name: 'controller ', controller_manager: 1 })", false},
      {"({ name: ['controller'], controller_manager: 1 })", false},
      {"({ controller_manager: 1 })", false},
      {"({ get name() { throw new Error('no name'); }, controller_manager: 1 })", false},
      {"({ name: 'controller', controller_manager: '3' })", true},
      {"({ name: 'controller', controller_manager: true })", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    requeue();
    const int item = this->MakeItem(c.script);
    ASSERT_GT(item, 0);
    // Invalid handles around it are skipped.
    EXPECT_EQ(this->IsPrepared({-3, 0, item, 100000}), 1);
    EXPECT_EQ(this->Queued(), c.taken ? 0u : 1u);
    EXPECT_EQ(this->Built(), c.taken ? 2u : 0u);
  }
}

// The host's calls are no call for any item: the scan reads each item's values as data, so a
// getter is never run and an item whose name only a getter gives is not the controller item.
TYPED_TEST(PreparationApi, TheScanRunsNoItemCode) {
  this->Eval("Reads = [];");
  const int ordinary = this->MakeItem("({ get name() { Reads.push('o'); return 'item'; } })");
  const int getter = this->MakeItem("({ get name() { Reads.push('g'); return 'controller'; }, controller_manager: 1 })");
  ShareScriptGlobal("Reads");
  EXPECT_EQ(this->IsPrepared({ordinary, getter, this->controller_}), 1);
  const size_t queued = this->Queued();
  this->Prepare({ordinary, getter});
  EXPECT_EQ(this->Queued(), queued) << "no controller item among them";
  EXPECT_EQ(this->Eval("Reads.join(',')").as_string(), "");
}

TYPED_TEST(PreparationApi, TheHostsLoopPreparesEveryVariantTheNextFrameDraws) {
  this->DressTheScene(prepared_avatar::GarmentVariants());
  // Every clock reading is 4 ms on against a budget of 6 ms: one program per call.
  ASSERT_EQ(vkItemSetParamd(this->controller_, "prepare_gl_time_per_frame", 0.006), 1);
  EXPECT_FLOAT_EQ(this->Scene()->prepare_gl_time_per_frame, 0.006f);
  g_step = 4000;
  this->Prepare({this->controller_});
  ASSERT_EQ(this->Queued(), 3u);

  const size_t before = this->Built();
  std::vector<int> results;
  for (int call = 0; call < 30 && (results.empty() || results.back() == 0); ++call) {
    results.push_back(this->IsPrepared({this->controller_}));
    EXPECT_LE(this->Built(), before + static_cast<size_t>(call) + 1);  // at most one program a call
  }
  // The composition targets first, then seven programs: the shadow variant in queues 1, 4 and 8,
  // the others in 4 and 8.
  ASSERT_GT(results.size(), 7u);
  EXPECT_EQ(std::count(results.begin(), results.end(), 0), static_cast<long>(results.size()) - 1);
  EXPECT_EQ(results.back(), 1);
  EXPECT_EQ(this->Built(), before + 7);
  EXPECT_EQ(this->IsPrepared({this->controller_}), 1);
  EXPECT_EQ(this->Built(), before + 7);
  EXPECT_EQ(vkCheckGLError(), 0);

  LogCapture log;
  this->Frame();
  EXPECT_FALSE(log.Has("create new gl program")) << log.text();
  EXPECT_EQ(vkCheckGLError(), 0);
}

TYPED_TEST(PreparationApi, WithoutPreparationTheFrameBuildsItsVariants) {
  this->DressTheScene(prepared_avatar::GarmentVariants());
  LogCapture log;
  this->Frame();
  EXPECT_TRUE(log.Has("create new gl program")) << log.text();
}

TYPED_TEST(PreparationApi, ABrokenVariantGivesMinusOneAndTheErrorStaysUntilTheNextRenderCall) {
  this->DressTheScene(json::array({json::array({"ENABLE_LIGHT_0"}), json::array({"SF_BROKEN"})}));
  this->Prepare({this->controller_});
  ASSERT_EQ(this->Queued(), 2u);
  // The broken set is the last record, built first: the call still builds the good one.
  EXPECT_EQ(this->IsPrepared({this->controller_}), -1);
  EXPECT_EQ(this->Queued(), 0u);
  EXPECT_EQ(this->IsPrepared({this->controller_}), 1);
  EXPECT_EQ(vkCheckGLError(), 0x502);
  EXPECT_EQ(vkCheckGLError(), 0x502);
  this->Frame();
  EXPECT_EQ(vkCheckGLError(), 0);
  EXPECT_EQ(vkCheckGLError(), 0);
}

// A pass that makes a new target whose colour format cannot be drawn into, as an item's pass
// would make its target.
int MakeIncompleteTarget(DukValue::jscontext) {
  g_context.CheckAndCreateRTT("incomplete_target", 4, 4, 0, 0, false, GL_DEPTH_COMPONENT16);
  return 0;
}

TYPED_TEST(PreparationApi, AFrameWhoseNewTargetIsIncompleteLeavesInvalidFramebufferOperation) {
  g_context.m_jscontext["Vantelisk"]["MakeIncompleteTarget"] = MakeIncompleteTarget;
  this->Eval("MakeIncompleteTarget = Vantelisk.MakeIncompleteTarget;");
  const int item = this->MakeItem("({ RenderNonFace: function () { MakeIncompleteTarget(); } })");
  ASSERT_GT(item, 0);
  ShareScriptGlobal("MakeIncompleteTarget");
  RenderBundles(this->input_, kW, kH, {item});
  EXPECT_EQ(vkCheckGLError(), 0x506);
  EXPECT_EQ(vkCheckGLError(), 0x506);
  // The next frame starts clean and, drawing without a GL error, leaves none.
  g_context.m_rtts.erase("incomplete_target");
  const int plain = this->MakeItem("({})");
  RenderBundles(this->input_, kW, kH, {plain});
  EXPECT_EQ(vkCheckGLError(), 0);
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
