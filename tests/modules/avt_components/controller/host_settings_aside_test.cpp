// The host's input camera orientation that a controller key changes comes back when the controller
// goes: the host's last own setting, also one it made between two of the key's writes, and none
// when the host set its own after the key's last write.
#include <gtest/gtest.h>

#include <string>

#include "core/api/kelo_frame_api.h"
#include "core/kelo_context.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

class HostSettingsAside : public ControllerTest {
 protected:
  void SetUp() override {
    vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(4));
    vkSetInputCameraBufferMatrixState(true);
    ASSERT_GE(MakeController(), 1);
  }
  void TearDown() override {
    vkSetInputCameraBufferMatrixState(false);
    ControllerTest::TearDown();
  }
  // The key's write of flip x, flip y and rotation, as the controller item's script makes it.
  static void KeyWrites(const std::string& orientation) {
    ASSERT_TRUE(SetParam("vkai_input_camera_matrix", orientation));
  }
  static TRANSFORM_MATRIX Buffer() { return g_context.m_buf_mat.transform(); }
  static int ResultRotation() {
    int rotation = -1;
    bool flip_x = false, flip_y = false;
    VkAIWrapper::Instance().HumanProcessorGetRotationAndMirrorType(rotation, flip_x, flip_y);
    return rotation;
  }
};

TEST_F(HostSettingsAside, TheHostsSettingBetweenTwoKeyWritesIsTheOneThatComesBack) {
  KeyWrites("[1, 0, 0]");
  vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(6));  // the host's own, between the key's writes
  const int host_rotation = ResultRotation();
  KeyWrites("[0, 1, 0]");
  ASSERT_NE(Buffer(), TRANSFORM_MATRIX(6));
  LogCapture log;
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_TRUE(log.Has("Destroy: the host's input camera matrix is back")) << log.text();
  EXPECT_EQ(Buffer(), TRANSFORM_MATRIX(6));
  EXPECT_EQ(ResultRotation(), host_rotation);
}

// The texture matrix the host set between the key's writes is its own too, not the key's.
TEST_F(HostSettingsAside, TheHostsTextureMatrixBetweenTwoKeyWritesStays) {
  vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX(1));
  vkSetInputCameraTextureMatrixState(true);
  KeyWrites("[1, 0, 0]");
  vkSetInputCameraTextureMatrix(TRANSFORM_MATRIX(3));
  KeyWrites("[0, 1, 0]");
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_EQ(g_context.m_tex_mat.transform(), TRANSFORM_MATRIX(3));
  EXPECT_EQ(Buffer(), TRANSFORM_MATRIX(4));
  vkSetInputCameraTextureMatrixState(false);
}

TEST_F(HostSettingsAside, AHostSettingAfterTheKeysLastWriteStays) {
  KeyWrites("[1, 0, 0]");
  vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(6));
  KeyWrites("[0, 1, 0]");
  vkSetInputCameraBufferMatrix(TRANSFORM_MATRIX(2));  // after the last: the host's, kept
  EXPECT_EQ(Eval("Vantelisk.ControllerDestroy(0)").as_double(), 1.0);
  EXPECT_EQ(Buffer(), TRANSFORM_MATRIX(2));
}

}  // namespace
}  // namespace kelo::test
