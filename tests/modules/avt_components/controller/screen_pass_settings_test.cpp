// The exports that switch and tune a scene's bloom and depth of field reach the scene through
// the controller: switches store 0 or 1, settings are stored as given (the kernel size last),
// and a scene that does not exist, or no controller, gives 0 and changes nothing.
#include <gtest/gtest.h>

#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

TEST_F(ControllerTest, ScreenPassExportsReachTheScene) {
  ASSERT_GE(MakeController(), 1);
  const int scene = vkCreateScene();
  ASSERT_GT(scene, 0);
  std::shared_ptr<Controller::SceneParams> s;
  ASSERT_TRUE(Manager().QuerySceneBySceneHandle(s, static_cast<unsigned int>(scene)));

  struct Switch {
    int (*set)(int, int);
    int32_t Controller::SceneParams::*field;
  };
  for (const Switch& sw : {Switch{vkEnableBloom, &Controller::SceneParams::enable_bloom},
                           Switch{vkEnableDof, &Controller::SceneParams::enable_dof},
                           Switch{vkEnableDofDebug, &Controller::SceneParams::enable_dof_debug}}) {
    EXPECT_EQ(sw.set(scene, 7), 1);
    EXPECT_EQ((*s).*sw.field, 1);
    EXPECT_EQ(sw.set(scene, -2), 1);
    EXPECT_EQ((*s).*sw.field, 0);
    EXPECT_EQ(sw.set(scene + 256, 1), 0);
    EXPECT_EQ(sw.set(scene + 1, 1), 0) << "not a scene handle";
    EXPECT_EQ((*s).*sw.field, 0);
  }

  EXPECT_EQ(vkSetBloomParamters(scene, 0.5f, 2.5f), 1);
  EXPECT_EQ(s->bloom_highlight_threshold, 0.5f);
  EXPECT_EQ(s->bloom_intensity, 2.5f);
  EXPECT_EQ(vkSetDofParamters(scene, 30.0f, 90.0f, 4.0f, 2.8f, 3), 1);
  EXPECT_EQ(s->dof_focal_length, 30.0f);
  EXPECT_EQ(s->dof_focus_distance, 90.0f);
  EXPECT_EQ(s->dof_max_coc, 4.0f);
  EXPECT_EQ(s->dof_aperture, 2.8f);
  EXPECT_EQ(s->dof_kernel_size, 3);
  EXPECT_EQ(vkSetDofParamters(scene + 256, 1, 2, 3, 4, 0), 0);
  EXPECT_EQ(s->dof_kernel_size, 3);
}

TEST_F(ControllerTest, ScreenPassExportsFailWithoutAController) {
  EXPECT_EQ(vkEnableBloom(1, 1), 0);
  EXPECT_EQ(vkSetBloomParamters(1, 1, 1), 0);
  EXPECT_EQ(vkEnableDof(1, 1), 0);
  EXPECT_EQ(vkEnableDofDebug(1, 1), 0);
  EXPECT_EQ(vkSetDofParamters(1, 1, 2, 3, 4, 0), 0);
}

}  // namespace
}  // namespace kelo::test
