/*
 * Calls the setters that turn lists of floats into a scene's shadow values, then checks the stored
 * value, the log line and which instances were marked for refresh. The shadow switch and the map
 * size mark every instance of the scene, while the bias and the sample offset mark just the
 * instance passed in. The parameter name given to a setter reappears in its log line. Marks are
 * not cleared between calls, so a test with several calls reads their combined effect.
 */
#include "modules/avt_components/bundles/scene_shadow_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"

namespace {

using Controller::Instance;
using Controller::SceneParams;

// A scene with two instances whose refresh flags start clear.
class ShadowSettings : public ::testing::Test {
 protected:
  // The flags are cleared by hand, so a set flag later on comes from the setter under test. The
  // instances go into the scene's map, where setters find them, and into a list that keeps
  // creation order.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      auto instance = std::make_shared<Instance>(scene, nullptr, -1);
      instance->state->appearance_dirty = false;
      scene->instances[instance->entity.getId()] = instance;
      both.push_back(instance);
    }
  }
  std::vector<bool> Marked() const { return {both[0]->state->appearance_dirty, both[1]->state->appearance_dirty}; }

  std::shared_ptr<SceneParams> scene = Controller::MakeGLReleasable<SceneParams>(nullptr, -1);
  std::vector<std::shared_ptr<Instance>> both;
};

TEST_F(ShadowSettings, TheSwitchIsOnAboveOneHalfAndMarksEveryInstance) {
  kelo::test::LogCapture log;
  Controller::SetSceneShadowEnabled(*scene, "vkEnableShadow", {1.0f});
  EXPECT_TRUE(scene->enable_shadow);
  EXPECT_EQ(Marked(), (std::vector<bool>{true, true}));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(vkEnableShadow): value = true")) << log.text();
  // The comparison is strict, so exactly 0.5 is off. NaN fails any comparison and is off too.
  for (float off : {0.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Controller::SetSceneShadowEnabled(*scene, "enable_shadow", {off});
    EXPECT_FALSE(scene->enable_shadow) << off;
  }
}

TEST_F(ShadowSettings, TheMapSizeIsAtLeastOneAndTruncated) {
  // The fraction is cut off first and the result kept between 1 and the int32 maximum: 63.7 gives
  // 63, 0.5 gives 0 and is raised to 1. NaN also ends at 1. Converting 1e20 directly to an int
  // would be undefined, hence the upper limit.
  const struct {
    float value;
    int size;
  } cases[] = {{63.7f, 63},
               {1.9f, 1},
               {0.5f, 1},
               {0.0f, 1},
               {-7.0f, 1},
               {std::numeric_limits<float>::quiet_NaN(), 1},
               {1e20f, std::numeric_limits<int32_t>::max()},
               {2048.0f, 2048}};
  for (const auto& c : cases) {
    Controller::SetSceneShadowMapSize(*scene, "shadow_map_size", {c.value});
    EXPECT_EQ(scene->shadow_map_size, c.size) << c.value;
  }
  EXPECT_EQ(Marked(), (std::vector<bool>{true, true}));
  kelo::test::LogCapture log;
  Controller::SetSceneShadowMapSize(*scene, "vkSetShadowMapSize", {512.0f});
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(vkSetShadowMapSize): shadow_map_size = 512"));
}

TEST_F(ShadowSettings, TheBiasListIsCompletedAndOnlyTheTargetIsMarked) {
  const struct {
    std::vector<float> values;
    float uniform, normal;
  } cases[] = {{{}, 0.01f, 0.1f}, {{0.02f}, 0.02f, 0.1f}, {{0.02f, 0.3f, 9.0f}, 0.02f, 0.3f}};
  for (const auto& c : cases) {
    // The setter fills up the caller's list in place, so each case hands over a copy and checks
    // its size afterwards.
    std::vector<float> values = c.values;
    Controller::SetSceneShadowBias(*scene, both[1].get(), "shadow_bias", values);
    EXPECT_EQ(scene->shadow_uniform_bias, c.uniform);
    EXPECT_EQ(scene->shadow_normal_bias, c.normal);
    EXPECT_GE(values.size(), 2u);
  }
  EXPECT_EQ(Marked(), (std::vector<bool>{false, true}));
  std::vector<float> values{0.5f, 0.5f};
  // The bias belongs to the scene and is stored even when there is no instance to mark.
  Controller::SetSceneShadowBias(*scene, nullptr, "vkSetShadowBias", values);  // a scene without a current instance
  EXPECT_EQ(scene->shadow_uniform_bias, 0.5f);
}

TEST_F(ShadowSettings, TheSampleOffsetIsTheScenesAndMarksTheInstanceNamed) {
  kelo::test::LogCapture log;
  Controller::SetSceneShadowSampleOffset(*scene, both[0].get(), "vkSetInstanceShadowSampleOffset", {3.0f});
  // The value lands on the scene, so it is shared by both instances, although only the first is
  // marked for refresh.
  EXPECT_EQ(scene->shadow_sample_offset_scale, 3.0f);
  EXPECT_EQ(Marked(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.Has("ControllerManager::SetParam(vkSetInstanceShadowSampleOffset): value = 3"));
}

}  // namespace
