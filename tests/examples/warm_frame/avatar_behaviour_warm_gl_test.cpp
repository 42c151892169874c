// The avatar behaviour example's frames while its triggers fire: once a trigger has gone off and
// built what it shows (the smile's colour refreshes the materials' uniforms every frame, the open
// mouth hides a draw call, the raised brows play the arm's clip), a frame makes no C++ allocation
// of ours. What the AI stand-in allocates (told apart by its frames on the call stack; its call
// trace, a test aid, is off meanwhile) is the AI library's.
#include <gtest/gtest.h>

#include <vector>

#include <vivazur_test.h>

#include "support/alloc_counter.h"
#include "tests/examples/avatar_behaviour.h"

namespace kelo::test {
namespace {

class AvatarBehaviourWarm : public GLTest, public BehaviourFrames {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    ASSERT_TRUE(bench::WatchLibraryAndStandIn());
    VKAITEST_SetTraceEnabled(0);
    MakeExample();
  }
  void TearDown() override {
    DropExample();
    VKAITEST_SetTraceEnabled(1);
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
  static long Ours() { return bench::CppAllocations() - bench::StandInCppAllocations(); }
};

TEST_F(AvatarBehaviourWarm, FramesWhileTriggersFireAllocateNothing) {
  std::vector<uint8_t> in(size_t(kBehaviourW) * kBehaviourH * 4), out(in.size());
  // The frame each trigger goes off in is drawn uncounted: it starts what the later frames keep.
  struct Case {
    const char* firing;
    int from, to;
  } cases[] = {
      {"the smile's colour", 6, 9},
      {"the colour and the open mouth's hidden draw call", 11, 14},
      {"the colour, the hidden draw call and the raised brows' clip", 16, 19},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firing);
    for (; k < c.from; ++k) RenderFrameInto(k, in, out);
    const long before = Ours();
    for (; k <= c.to; ++k) RenderFrameInto(k, in, out);
    EXPECT_EQ(Ours() - before, 0);
    EXPECT_GT(last_result, 0);
  }
  // What the frames drew: the badge in the trigger's colour, the flag hidden, the forearm raised.
  EXPECT_TRUE(ColorNear(AtWorld(out, kBadge.x, kBadge.y), kTriggerRed, 3));
  EXPECT_TRUE(ColorNear(AtWorld(out, kFlag.x, kFlag.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(out, kForearm.x, kForearm.y), kBehaviourGrey));
}

}  // namespace
}  // namespace kelo::test
