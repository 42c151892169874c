// The lights of a scene are stepped and uploaded every frame: a warm frame allocates and logs
// nothing, whether an animation plays or a cross-fade runs, with shadows on.
#include <gtest/gtest.h>

#include <memory>

#include "modules/avt_components/bundles/light_bundle.h"
#include "modules/avt_components/bundles/light_uniform_buffers.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/bundles/bound_mesh_objects.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/bundles/light_fixtures.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using Controller::MakeGLReleasable;

// Drives a light system by hand, without the rest of the engine's frame, and counts the C++
// allocations it makes. The setup fills a scene with shadow-casting objects and registers two
// light bundles, handle 1 animated and handle 2 still. A test picks one with SwitchLight, starts
// capturing the log only after that, and then steps frames that update the lights, upload their
// uniforms and upload the per-frame block, in that order.
class WarmLights : public SceneGLFixture<GLTest> {
 protected:
  void SetUp() override {
    SceneGLFixture<GLTest>::SetUp();
    scene->enable_shadow = true;
    ClassifyHeads(*scene);
    for (int i = 0; i < 3; ++i) {
      auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
      // One head and three body objects per instance, twelve in all, with the fifth bound growing
      // from 1 to 4 so that no two objects of an instance are the same size.
      for (int m = 0; m < 4; ++m)
        objects.Add(*scene, *instance, m == 0 ? "head" : "body", {-1.0f, 0.0f, -1.0f, 1.0f, float(m + 1), 1.0f});
      instances[i + 1] = instance;
    }
    LightBinWriter w;
    const auto lights = nlohmann::json::array(
        {w.Light("VK_ENV", 0, 30, 100), w.Light("spot", 2, 30, 10), w.Light("sun", 0, 30), w.Light("point", 1, 30)});
    auto animated = PackageItem({{"light.bin", Text(w.Finish(LightBinWriter::Header(30, 30, lights)))}});
    // The still lights match the animated ones in type, light by light, so the fade blends them.
    auto still = PackageItem({{"light.json", R"({"L0_intensity": 1.0, "L0_type": 1.0, "L1_intensity": 1.0})"}});
    auto bundle = std::make_shared<Controller::LightBundle>(animated.get());
    bundle->handle = 1;
    system.AddLightBundle(bundle);
    bundle = std::make_shared<Controller::LightBundle>(still.get());
    bundle->handle = 2;
    system.AddLightBundle(bundle);
  }
  void TearDown() override {
    // The light system is a member and outlives this call, so its GL objects have to go before the
    // base fixture tears down.
    system.ReleaseGLResources();
    SceneGLFixture<GLTest>::TearDown();
  }
  void Frame() {
    system.Update(1.0 / 30.0);
    system.UpdateUniformBuffer(scene, instances);
    system.UpdateLightFrameUniformBuffer(0);
  }
  // Allocations of 60 frames after ten to warm up.
  long WarmAllocations() {
    for (int i = 0; i < 10; ++i) Frame();
    const long before = bench::CppAllocations();
    for (int i = 0; i < 60; ++i) Frame();
    return bench::CppAllocations() - before;
  }

  std::shared_ptr<Controller::SceneParams> scene = MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  Controller::LightSystem system{MakeGLReleasable<Controller::SceneLights>()};
  Controller::LightSystem::InstanceMap instances;
  BoundMeshObjects objects;
};

TEST_F(WarmLights, APlayingAnimationAllocatesAndLogsNothing) {
  ASSERT_TRUE(system.SwitchLight(1, 0.0f));
  LogCapture log;
  // The capture is already open here, so the ten warm-up frames must be silent too, although their
  // allocations are not counted.
  EXPECT_EQ(WarmAllocations(), 0);
  EXPECT_EQ(log.text(), "");
  // Zero is GL's name for no buffer, so this shows that the frames counted above had a real one to
  // upload to.
  EXPECT_NE(system.m_light_buffer, 0u);
}

TEST_F(WarmLights, ACrossFadeAllocatesAndLogsNothing) {
  ASSERT_TRUE(system.SwitchLight(1, 0.0f));
  // The 70 frames of 1/30 advance the fade by about 2.33 of its 100, so it cannot finish while
  // allocations are counted.
  ASSERT_TRUE(system.SwitchLight(2, 100.0f));  // from the animation to the still lights, all frames long
  LogCapture log;
  EXPECT_EQ(WarmAllocations(), 0);
  EXPECT_EQ(log.text(), "");
  // Without a fade still under way, the zero above would only describe still lights.
  EXPECT_GT(system.m_fade_duration, 0.0f);
}

TEST_F(WarmLights, StillLightsWithShadowsOffUploadNothing) {
  scene->enable_shadow = false;
  ASSERT_TRUE(system.SwitchLight(2, 0.0f));
  // One frame takes the work left pending by the switch, so the counted frames start with nothing
  // to upload.
  Frame();
  LogCapture log;
  const long before = bench::CppAllocations();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(bench::CppAllocations() - before, 0);
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(system.m_dirty);
}

}  // namespace
}  // namespace kelo::test
