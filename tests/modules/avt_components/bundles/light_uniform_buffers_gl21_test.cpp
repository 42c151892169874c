// On the 2.1 context, which has no uniform buffers, the lights are prepared but no buffer is made.
#include "modules/avt_components/bundles/light_uniform_buffers.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/gl/gl_capabilities.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using LightBuffers21 = SceneGLFixture<GL21Test>;

TEST_F(LightBuffers21, NoBufferIsMadeAndGLStaysClean) {
  ASSERT_TRUE(UNUSE_UNIFORM_BUFFER);
  Controller::LightSystem system(Controller::MakeGLReleasable<Controller::SceneLights>());
  auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  scene->enable_shadow = true;
  system.Update(0.0);
  system.UpdateUniformBuffer(scene, {});
  system.UpdateLightFrameUniformBuffer(0);
  EXPECT_EQ(system.m_light_buffer, 0u);
  EXPECT_EQ(system.m_light_frame_buffer, 0u);
  EXPECT_FALSE(system.m_dirty);
  EXPECT_NE(system.m_current_lights->lights[0].shadow_projection, glm::mat4(0.0f));  // the cameras are still made
  system.ReleaseGLResources();
  EXPECT_TRUE(KeloContext::g_gl_pending_discard_buffer.empty());
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
