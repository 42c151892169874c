// The GL preparation exports on the 2.1 context: the avatar's GLSL 330 programs are refused, which
// counts as failed builds, and the calls end without a stray GL error.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/api/kelo_c_api.h"
#include "core/gl/gl_api.h"
#include "support/item_frame_harness.h"
#include "support/prepared_avatar.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

class Preparation21 : public GL21Test, public ControllerBundles {
 protected:
  void SetUp() override {
    GL21Test::SetUp();
    SetUpLibraryOnThisContext();
    g_context.m_gl_error = 0;
  }
  void TearDown() override {
    ReleaseLibraryGL();
    Manager().Destroy();
    GL21Test::TearDown();
  }
};

TEST_F(Preparation21, RefusedProgramsAreFailedBuildsAndLeaveNoStrayGLError) {
  int controller = CreateItem(prepared_avatar::Controller());
  ASSERT_GT(controller, 0);
  const int garment = CreateItem(prepared_avatar::Garment());
  const int data = CreateItem(prepared_avatar::Data(prepared_avatar::GarmentVariants()));
  ASSERT_EQ(Bind(Scene()->handle, garment), 1);
  ASSERT_EQ(Bind(Scene()->handle, data), 1);
  vkPrepareGLResource(&controller, 1);
  ASSERT_EQ(Manager().m_need_prepare_programs.size(), 3u);
  // Each call that met a refused program says -1; the queue still drains.
  std::vector<int> results;
  for (int call = 0; call < 30 && (results.empty() || results.back() != 1); ++call)
    results.push_back(vkIsGLPrepared(&controller, 1));
  EXPECT_EQ(results.back(), 1);
  EXPECT_NE(std::find(results.begin(), results.end(), -1), results.end());
  EXPECT_TRUE(Manager().m_need_prepare_programs.empty());
  EXPECT_EQ(GLErrorNow(), 0u);
}

}  // namespace
}  // namespace kelo::test
