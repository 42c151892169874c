// On the 2.1 context, which has no uniform buffers, the avatar scene is not drawn: the frame says
// so once, touches no pixel and leaves no GL error, also with the HDR target asked for.
#include <gtest/gtest.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/scene/scene_gl_fixture.h"

namespace kelo::test {
namespace {

class SceneRender21 : public SceneGLFixture<GL21Test>, public ControllerBundles {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(vkSetup(nullptr, 0, nullptr), 1); }
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
    SceneGLFixture<GL21Test>::TearDown();
  }
};

TEST_F(SceneRender21, NothingIsDrawnAndItIsSaidOnce) {
  ASSERT_TRUE(UNUSE_UNIFORM_BUFFER);
  ASSERT_GE(MakeController(), 1);
  Scene()->frame_width = Scene()->frame_height = 4;
  Scene()->enable_hdr = true;
  Manager().m_render_instances[static_cast<int>(CurrentEntity())] = Current();
  Manager().m_draw_camera_image = true;
  auto frame = g_context.CheckAndCreateRTT("scene_render_21_frame", 4, 4, 2, 0, false, GL_RGBA8);
  ASSERT_TRUE(frame);
  frame->bind();
  ClearColor(0, 0, 0, 0);
  LogCapture log;
  EXPECT_TRUE(Manager().Render());
  EXPECT_TRUE(Manager().Render());
  Manager().m_draw_camera_image = false;
  Manager().m_render_instances.clear();
  EXPECT_EQ(log.Count("the avatar scene is not drawn"), 1u) << log.text();
  EXPECT_FALSE(g_context.QueryRtt("g_rtt_context_hdr"));
  EXPECT_TRUE(ColorNear(ReadPixel(2, 2), {0, 0, 0, 0}));
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
