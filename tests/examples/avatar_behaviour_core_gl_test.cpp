// The avatar behaviour example's first frames through vkRender on a 3.3 core-profile context, as a
// host with a core profile runs them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/examples/avatar_behaviour.h"

namespace kelo::test {
namespace {

class AvatarBehaviourCore : public GLCoreTest, public BehaviourFrames {
 protected:
  void SetUp() override {
    GLCoreTest::SetUp();
    SetUpLibraryOnThisContext();
    MakeExample();
  }
  void TearDown() override {
    DropExample();
    ReleaseLibraryGL();
    GLCoreTest::TearDown();
  }
};

TEST_F(AvatarBehaviourCore, TheFirstFramesDrawTheArmTheFlipBookAndTheSmilesColour) {
  for (int k = 0; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> f = RenderFrame(k);
    EXPECT_TRUE(ColorNear(AtWorld(f, kScreen.x, kScreen.y), SheetCell(k)));
    EXPECT_TRUE(ColorNear(AtWorld(f, kUpperArm.x, kUpperArm.y), kRed));
    EXPECT_TRUE(ColorNear(AtWorld(f, kForearm.x, kForearm.y), kGreen));
    EXPECT_TRUE(ColorNear(AtWorld(f, kFlag.x, kFlag.y), kYellow));
    EXPECT_TRUE(ColorNear(AtWorld(f, kB12.x, kB12.y), kBehaviourGrey));
    EXPECT_TRUE(ColorNear(AtWorld(f, kBadge.x, kBadge.y), k < 5 ? kDefaultHairColour : kTriggerRed, 3));
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
