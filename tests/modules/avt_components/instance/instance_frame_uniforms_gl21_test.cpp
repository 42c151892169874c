// Without uniform buffers (the 2.1 context) the instance makes no "FrameUniforms" buffers and
// raises no GL error; the avatar is not drawn there.
#include <gtest/gtest.h>

#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

using FrameUniforms21 = SceneGLFixture<GL21Test>;

TEST_F(FrameUniforms21, NoBuffersWithoutUniformBlocks) {
  ASSERT_TRUE(kelo::UNUSE_UNIFORM_BUFFER);
  auto scene = Controller::MakeGLReleasable<Controller::SceneParams>(nullptr, -1);
  auto instance = std::make_shared<Controller::Instance>(scene, nullptr, -1);
  instance->UpdateMVPUniformBuffer();
  EXPECT_EQ(instance->state->mvp_uniform_buffer, 0u);
  EXPECT_EQ(instance->state->flip_mvp_uniform_buffer, 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace kelo::test
