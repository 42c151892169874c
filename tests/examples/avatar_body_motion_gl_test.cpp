// The behaviour example's arm driven by body motion through vkRender: BVH frames the host feeds
// (the arm fixture of the BVH tests) and the stand-in's tracked body, both retargeted onto the
// avatar's skeleton through the controller bundle's rigging files. The body layer's fade is set
// to 0 s, so each frame shows the pose it was given.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "modules/vkai_wrapper/vkai_types.h"
#include "modules/vkai_wrapper/vkai_wrapper.h"
#include "tests/examples/avatar_behaviour.h"

namespace kelo::test {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KELO_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The arm fixture's joints onto the internal arm of the example's rigging files.
constexpr char kArmMapping[] = R"({"map": {"Shoulder": "LeftArm", "Elbow": "LeftForeArm", "Wrist": "LeftHand"}})";
// Frame 1 of the fixture: the elbow turned 90 degrees about z; frame 0: the shoulder.
const std::vector<float> kElbowUp{10, 20, 30, 0, 0, 0, 90, 0, 0, 0, 0, 0};
const std::vector<float> kShoulderUp{10, 20, 30, 90, 0, 0, 0, 0, 0, 0, 0, 0};

class AvatarBodyMotion : public GLTest, public BehaviourFrames {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    MakeExample();
    ASSERT_TRUE(SetParam("enable_human_anim_driver", "1"));
    ASSERT_TRUE(SetParam("anim_transition_max_time_human_3d_track", "0"));
  }
  void TearDown() override {
    DropExample();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
  int SceneHandle() { return int(Scene()->handle); }
  void UseBVHInput() {
    ASSERT_TRUE(SetParam("set_human_processor_type", "1"));
    // Switched on by the script key a controller item sets.
    ASSERT_TRUE(SetParam("enable_bvhinput_processor", "1"));
    const std::string bvh = Fixture("bvh/arm.bvh");
    ASSERT_EQ(vkRiggingBVHInputProcessorSetConfig(SceneHandle(), bvh.data(), int(bvh.size()), kArmMapping,
                                                  int(sizeof(kArmMapping) - 1)),
              1);
  }
  int Feed(const std::vector<float>& frame) {
    return vkRiggingBVHInputProcessorFeedMotionFrame(SceneHandle(), frame.data(), int(frame.size()));
  }
  static void ExpectForearmUp(const std::vector<uint8_t>& f) {
    EXPECT_TRUE(ColorNear(AtWorld(f, kUpperArm.x, kUpperArm.y), kRed));
    EXPECT_TRUE(ColorNear(AtWorld(f, kForearm.x, kForearm.y), kBehaviourGrey));
    EXPECT_TRUE(ColorNear(AtWorld(f, kRaisedForearm.x, kRaisedForearm.y), kGreen));
    EXPECT_TRUE(ColorNear(AtWorld(f, kRaisedHand.x, kRaisedHand.y), kBlue));
  }
};

TEST_F(AvatarBodyMotion, BVHFramesPoseTheArmAndAWrongSizeKeepsThePreviousPose) {
  UseBVHInput();
  std::vector<uint8_t> f = RenderFrame(0);
  EXPECT_TRUE(ColorNear(AtWorld(f, kForearm.x, kForearm.y), kGreen));  // nothing fed yet: at rest
  ASSERT_EQ(Feed(kElbowUp), 1);
  f = RenderFrame(1);
  ExpectForearmUp(f);
  // A frame of the wrong size is refused and the pose stays.
  const std::vector<float> short_frame(kElbowUp.begin(), kElbowUp.end() - 1);
  EXPECT_EQ(Feed(short_frame), 0);
  ExpectForearmUp(RenderFrame(2));
  ExpectForearmUp(RenderFrame(3));
  // The shoulder turned up instead: the whole arm points up from it.
  ASSERT_EQ(Feed(kShoulderUp), 1);
  f = RenderFrame(4);
  EXPECT_TRUE(ColorNear(AtWorld(f, kUpperArm.x, kUpperArm.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(f, kShoulder.x, kShoulder.y + 5.0f), kRed));
  EXPECT_TRUE(ColorNear(AtWorld(f, kShoulder.x, kShoulder.y + 15.0f), kGreen));
  EXPECT_EQ(vkCheckGLError(), 0);
}

// The example's controller poses the arm from its own copy of that motion when the host sets
// "bvh_frame", as the render command does.
TEST_F(AvatarBodyMotion, TheControllersBVHFrameParameterPosesTheArm) {
  EXPECT_TRUE(ColorNear(AtWorld(RenderFrame(0), kForearm.x, kForearm.y), kGreen));
  ASSERT_EQ(vkItemSetParamd(controller, "bvh_frame", 1), 1);
  ExpectForearmUp(RenderFrame(1));
  EXPECT_NE(vkItemSetParamd(controller, "bvh_frame", 9), 1);  // no such frame: the pose stays
  ExpectForearmUp(RenderFrame(2));
}

TEST_F(AvatarBodyMotion, TheTrackedBodyPosesTheArmThroughTheRetargeter) {
  // The stand-in's body: the same scenario, as the human processor's model.
  const std::string text = Scenario().dump();
  std::vector<uint8_t> model(text.begin(), text.end());
  ASSERT_TRUE(VkAIWrapper::Instance().AIOnDemandCreateModel(int(VKAITYPE_HUMAN_PROCESSOR), model));
  ASSERT_TRUE(SetParam("set_human_processor_type", "0"));
  ASSERT_TRUE(SetParam("enable_human_processor", "1"));
  EXPECT_EQ(vkSetInstanceRiggingRetargeterAvatarFollowMode(int(CurrentEntity()), 0), 1);
  RenderFrame(0);  // the AI pipeline takes the human model at this change of the demanded types
  ExpectForearmUp(RenderFrame(1));
  ExpectForearmUp(RenderFrame(2));
  EXPECT_EQ(vkCheckGLError(), 0);
}

}  // namespace
}  // namespace kelo::test
