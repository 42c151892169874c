// The host's trigger callback: handed to the controller item through vkSetItemCallBack, told of
// every activation with (controller item handle, 1), and called only after the render call that
// follows has let the global mutex go, so it may call back into the library.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "core/api/kelo_settings_api.h"
#include "modules/avt_components/behaviour/trigger_system.h"
#include "support/item_frame_harness.h"
#include "tests/core/frame/full_path_scene.h"
#include "tests/core/frame/render_bundles.h"
#include "tests/core/frame/render_frame.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

constexpr int kW = 16, kH = 16;
constexpr char kControllerWithCallback[] =
    "(function () { Vantelisk.ControllerCreate(0); return { controller_manager: {},"
    " SetCallBack: function (id) { Vantelisk.ControllerSetCallBack(0, id); },"
    " RenderNonFace: function (f) { Vantelisk.ControllerRender(); } }; })()";
constexpr char kParamItem[] =
    "({ v: 0, SetParam: function (n, x) { this.v = x; }, GetParam: function (n) { return String(this.v); } })";

std::vector<std::pair<int, int>> g_calls;
int g_param_item = 0;

// Calls the library back: it would deadlock if it ran under the render call's mutex.
void OnTrigger(int controller, int value) {
  g_calls.emplace_back(controller, value);
  vkItemSetParamd(g_param_item, "v", static_cast<double>(g_calls.size()));
}

std::string ParamOf(int item) {
  char buffer[64] = {};
  const int n = vkItemGetParams(item, "v", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

class TriggerCallback : public LibraryGLTest, public ControllerBundles {
 protected:
  void TearDown() override {
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
  // The controller item with the host's callback, and a group of the current instance that fires
  // at every trigger update.
  static int MakeControllerWithFiringGroup() {
    const int controller = CreateItem({{"script.js", kControllerWithCallback}});
    if (controller < 1 || vkSetItemCallBack(controller, OnTrigger) != 1 || Scene()->trigger_callback_id == 0) return 0;
    Controller::TriggerGroup group("g", {Controller::Trigger("t", {}, "a")}, {"always"},
                                   Controller::TRIGGER_ACTION_TYPE::dc_hide, "Mouth", "", 0.1f);
    Controller::TriggerCondition always;
    always.type = Controller::TRIGGER_CONDITION_TYPE::continuous;
    Scene()->trigger_system->AddComponentTriggers(
        static_cast<int32_t>(CurrentEntity()), 9,
        Controller::TriggerComponent({}, {}, {{"always", always}}, {group}, {}));
    return controller;
  }
  // One activation of that group inside a locked call, as the main loop runs.
  static void ActivateUnderTheMutex() {
    std::lock_guard<std::mutex> lock(g_context.GetGMutex());
    Controller::TriggerSystem& triggers = *Scene()->trigger_system;
    triggers.UpdateTriggers(Controller::TRIGGER_EVENT_STAGE_LEVEL::before_skeleton, 0.1f);
  }
};

TEST_F(TriggerCallback, ActivationsReachTheHostAfterTheNextRenderCallUnlocks) {
  const int controller = MakeControllerWithFiringGroup();
  ASSERT_GE(controller, 1);
  g_param_item = CreateItem({{"script.js", kParamItem}});
  ASSERT_GE(g_param_item, 1);

  g_calls.clear();
  ActivateUnderTheMutex();
  ActivateUnderTheMutex();
  EXPECT_TRUE(g_calls.empty());
  RenderRgba(Solid(kW, kH, {0, 0, 0, 255}), kW, kH, {});
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{controller, 1}, {controller, 1}}));
  EXPECT_EQ(ParamOf(g_param_item), "2");

  ActivateUnderTheMutex();
  RenderFull(Solid(kW, kH, {0, 0, 0, 255}), kW, kH, {});
  EXPECT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(ParamOf(g_param_item), "3");
  ActivateUnderTheMutex();
  RenderBundles(Solid(kW, kH, {0, 0, 0, 255}), kW, kH, {controller}, 0x100);  // the scene's frame does not run
  EXPECT_EQ(g_calls.size(), 4u);
  EXPECT_EQ(ParamOf(g_param_item), "4");
  RenderRgba(Solid(kW, kH, {0, 0, 0, 255}), kW, kH, {});  // each activation once
  EXPECT_EQ(g_calls.size(), 4u);
}

TEST_F(TriggerCallback, ActivationsOfTheScenesFrameInABundlePathCallReachTheHostAfterItUnlocks) {
  const int controller = MakeControllerWithFiringGroup();
  ASSERT_GE(controller, 1);
  g_param_item = CreateItem({{"script.js", kParamItem}});
  ASSERT_GE(g_param_item, 1);
  g_calls.clear();
  // The controller item's non-face pass runs the scene's frame, whose trigger updates fire.
  RenderBundles(Solid(kW, kH, {0, 0, 0, 255}), kW, kH, {controller});
  ASSERT_FALSE(g_calls.empty());
  for (const auto& call : g_calls) EXPECT_EQ(call, std::make_pair(controller, 1));
  EXPECT_EQ(ParamOf(g_param_item), std::to_string(g_calls.size()));
}

TEST_F(TriggerCallback, AnItemWithoutSetCallBackTakesNoCallback) {
  const int item = CreateItem({{"script.js", kParamItem}});
  ASSERT_GE(item, 1);
  EXPECT_EQ(vkSetItemCallBack(item, OnTrigger), 0);
}

}  // namespace
}  // namespace kelo::test
