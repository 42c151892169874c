// The library set up on the 3.3 compatibility context with a controller item made, for controller
// tests that need GL; items and the controller are gone after each test.
#pragma once

#include "support/item_frame_harness.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {

class ControllerGLTest : public LibraryGLTest, public ControllerBundles {
 protected:
  void SetUp() override {
    LibraryGLTest::SetUp();
    ASSERT_GE(MakeController(), 1);
  }
  void TearDown() override {
    g_context.DestroyAllItems();
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }
};

}  // namespace kelo::test
