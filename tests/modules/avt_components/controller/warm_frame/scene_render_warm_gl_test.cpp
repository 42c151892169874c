// The avatar scene's frame drawn again and again, in AR mode with the mask pyramid and the head
// shadow, shadow maps and the camera image: once warm it allocates nothing.
#include <gtest/gtest.h>

#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/instance_state.h"
#include "support/alloc_counter.h"
#include "tests/modules/avt_components/controller/scene_render_fixture.h"

namespace kelo::test {
namespace {

using WarmSceneRender = scene_render::SceneRender<GLTest>;

TEST_F(WarmSceneRender, AnArModeFrameAllocatesNothing) {
  AddMesh();
  Manager().m_draw_camera_image = true;
  Controller::SceneParams& scene = *Scene();
  auto lights = Controller::MakeGLReleasable<Controller::SceneLights>();
  lights->lights.assign(2, Controller::Light{});
  scene.light_system.m_current_lights = lights;
  scene.enable_shadow = true;
  scene.shadow_map_size = 32;
  scene.render_mode = 1;
  scene.depth_to_alpha_mask_blur_iterator_count = 2;
  Controller::Instance::State& state = *Current()->state;
  state.depth_to_alpha_mask_in_ar_mode = true;
  state.ar_mask_mode = Controller::Constants::RENDERQUEUE_OPAQUE;
  // What the main loop does once the instance's parts are bound: the draws stop refreshing.
  Current()->UpdateComponentState(Scene(), Manager().m_global_params);
  const struct {
    const char* frame;
    bool hdr;
  } kCases[] = {{"into the frame", false}, {"into the HDR target", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.frame);
    scene.enable_hdr = c.hdr;
    const std::shared_ptr<GLRenderTarget> frame = Frame();
    for (int i = 0; i < 3; ++i) {
      Clear(*frame);
      ASSERT_TRUE(Manager().Render());
    }
    const long before = bench::CppAllocations();
    for (int i = 0; i < 10; ++i) {
      Clear(*frame);
      Manager().Render();
    }
    EXPECT_EQ(bench::CppAllocations() - before, 0);
    EXPECT_EQ(GLErrorNow(), 0u);
  }
}

}  // namespace
}  // namespace kelo::test
