// The avatar behaviour example frame by frame through vkRender on the 3.3 compatibility context:
// the flip-book's cell by the scene clock and by the host's frame, the triggers' recolour, hidden
// draw call and skeleton clip from the frames the stand-in face sets them off, the hat hiding
// "B12", the head easing back once the face is lost, and the camera clip panning the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/api/kelo_avatar_api.h"
#include "tests/examples/avatar_behaviour.h"

namespace kelo::test {
namespace {

class AvatarBehaviour : public GLTest, public BehaviourFrames {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    SetUpLibraryOnThisContext();
    MakeExample();
  }
  void TearDown() override {
    DropExample();
    ReleaseLibraryGL();
    GLTest::TearDown();
  }
};

TEST_F(AvatarBehaviour, TheFlipBookShowsTheCellOfTheSceneClockThenTheHostsFrame) {
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> frame = RenderFrame(k);
    EXPECT_TRUE(ColorNear(AtWorld(frame, kScreen.x, kScreen.y), SheetCell(k % 8)));
    // The wave clip's flip-book frames, 7 down to 0, at 10 frames a second.
    EXPECT_TRUE(ColorNear(AtWorld(frame, kTicker.x, kTicker.y), SheetCell(7 - k % 8)));
  }
  // The host's frame for the flip-book the data bundle names: over the clip's, on the draw call
  // that plays given frames; the self-playing one keeps its clock.
  ASSERT_EQ(vkSetInstanceUVAnimArray(int(CurrentEntity()), std::array<int, 1>{6}.data(), 1), 1);
  for (int k = 10; k < 13; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> frame = RenderFrame(k);
    EXPECT_TRUE(ColorNear(AtWorld(frame, kTicker.x, kTicker.y), SheetCell(6)));
    EXPECT_TRUE(ColorNear(AtWorld(frame, kScreen.x, kScreen.y), SheetCell(k % 8)));
  }
  EXPECT_EQ(vkCheckGLError(), 0);
}

TEST_F(AvatarBehaviour, TriggersRecolourHideAndRaiseFromTheFramesTheFaceSetsThemOff) {
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k <= 25; ++k) frames.push_back(RenderFrame(k));
  for (int k = 0; k <= 25; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t>& f = frames[size_t(k)];
    // Smile from frame 5: the badge takes the trigger's colour in place of the default hair colour.
    EXPECT_TRUE(ColorNear(AtWorld(f, kBadge.x, kBadge.y), k < 5 ? kDefaultHairColour : kTriggerRed, 3));
    // Open mouth from frame 10: the flag's draw call is hidden and the camera image shows there.
    EXPECT_TRUE(ColorNear(AtWorld(f, kFlag.x, kFlag.y), k < 10 ? kYellow : kBehaviourGrey));
    // Until the brow goes up at frame 15, the arm is at rest.
    if (k < 15) {
      EXPECT_TRUE(ColorNear(AtWorld(f, kForearm.x, kForearm.y), kGreen));
      EXPECT_TRUE(ColorNear(AtWorld(f, kHand.x, kHand.y), kBlue));
    }
  }
  // The clip turns the forearm up about the elbow over a second: half way at frame 20, up at 25.
  const std::vector<uint8_t>& half = frames[20];
  EXPECT_TRUE(ColorNear(AtWorld(half, kForearm.x, kForearm.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(half, kHalfRaisedForearm.x, kHalfRaisedForearm.y), kGreen));
  const std::vector<uint8_t>& up = frames[25];
  EXPECT_TRUE(ColorNear(AtWorld(up, kForearm.x, kForearm.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(up, kHand.x, kHand.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(up, kRaisedForearm.x, kRaisedForearm.y), kGreen));
  EXPECT_TRUE(ColorNear(AtWorld(up, kRaisedHand.x, kRaisedHand.y), kBlue));
  // The upper arm stays where it was.
  EXPECT_TRUE(ColorNear(AtWorld(up, kUpperArm.x, kUpperArm.y), kRed));
}

TEST_F(AvatarBehaviour, TheHatHidesB12WhileItIsBound) {
  std::vector<uint8_t> f = RenderFrame(0);
  EXPECT_TRUE(ColorNear(AtWorld(f, kB12.x, kB12.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(f, kHat.x, kHat.y), kHatColour));
  ASSERT_EQ(Unbind(Scene()->handle, hat), 1);
  f = RenderFrame(1);
  EXPECT_TRUE(ColorNear(AtWorld(f, kB12.x, kB12.y), kMagenta));
  EXPECT_TRUE(ColorNear(AtWorld(f, kHat.x, kHat.y), kBehaviourGrey));
  ASSERT_EQ(Bind(Scene()->handle, hat), 1);
  f = RenderFrame(2);
  EXPECT_TRUE(ColorNear(AtWorld(f, kB12.x, kB12.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(f, kHat.x, kHat.y), kHatColour));
}

TEST_F(AvatarBehaviour, TheHeadEasesToItsUntrackedPoseOverTheTransitionTimeOnceTheFaceIsLost) {
  // The tracked face is turned 60 degrees about y: the face quad shows half its width.
  const int untracked = FaceWidthAtRest();
  for (int k = 0; k < 20; ++k) {
    const std::vector<uint8_t> frame = RenderFrame(k);
    if (k == 0 || k == 19) {
      EXPECT_NEAR(FaceWidth(frame), untracked / 2, 1) << k;
    }
  }
  // Lost from frame 20: the data bundle's transition eases the head from where it is (its
  // "transit_data") to the identity by the weight x = time since the last tracked frame (19) over
  // its 400 ms, so 45, 22.5 and 5.6 degrees, then at rest from frame 23.
  double degrees = 60.0;
  for (int k = 20; k <= 25; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> frame = RenderFrame(k);
    degrees *= 1.0 - std::min(1.0, (k - 19) / 4.0);
    const glm::vec4 rotation = Current()->state->face_rotation;
    EXPECT_NEAR(rotation.y, std::sin(degrees * M_PI / 360.0), 5e-3);
    EXPECT_NEAR(FaceWidth(frame), untracked * std::cos(degrees * M_PI / 180.0), 1.0);
  }
  EXPECT_EQ(Current()->state->face_tracked, 0);
}

TEST_F(AvatarBehaviour, TheCameraClipHoldsThenPansTheSceneAcrossTheFrame) {
  std::vector<uint8_t> f;
  for (int k = 0; k <= 30; ++k) f = RenderFrame(k);
  // Still for three seconds: the hat where the default camera shows it.
  EXPECT_TRUE(ColorNear(AtWorld(f, -3.0f, kHat.y), kHatColour));
  EXPECT_TRUE(ColorNear(AtWorld(f, -12.0f, kHat.y), kBehaviourGrey));
  for (int k = 31; k <= 40; ++k) f = RenderFrame(k);
  // A second later the camera is 10 units to the right: the hat shows 10 units to the left.
  EXPECT_TRUE(ColorNear(AtWorld(f, -3.0f, kHat.y), kBehaviourGrey));
  EXPECT_TRUE(ColorNear(AtWorld(f, -12.0f, kHat.y), kHatColour));
  EXPECT_TRUE(ColorNear(AtWorld(f, kScreen.x - 10.0f, kScreen.y), SheetCell(0)));
}

// The example's meshes carry the boxes of their draw calls, so a host's box queries answer: the
// quads' extent in model space, and where the default camera shows it on the frame.
TEST_F(AvatarBehaviour, TheBoxQueriesAnswerOnTheExamplesMeshes) {
  RenderFrame(0);
  const int instance = int(CurrentEntity());
  std::array<float, 6> box{};
  ASSERT_EQ(vkGetInstanceLocalBoundingBox(instance, box.data(), 6), 1);
  const std::array<float, 6> quads{-30, 119, 0, 36, 158, 0};  // the arm's shoulder to the ticker, face to hat
  for (size_t i = 0; i < box.size(); ++i) EXPECT_FLOAT_EQ(box[i], quads[i]) << i;
  std::array<float, 4> rect{};
  ASSERT_EQ(vkGetInstanceBoundingBoxScreenCoordinate(instance, rect.data(), 4), 1);
  // Pixels with the origin at the bottom left.
  const float half_width = BehaviourView::kHalfHeight * kBehaviourW / kBehaviourH;
  const auto px = [&](float x) { return (x / half_width * 0.5f + 0.5f) * kBehaviourW; };
  const auto py = [](float y) { return ((y - 140.0f) / BehaviourView::kHalfHeight * 0.5f + 0.5f) * kBehaviourH; };
  EXPECT_NEAR(rect[0], px(-30), 0.5f);
  EXPECT_NEAR(rect[1], py(119), 0.5f);
  EXPECT_NEAR(rect[2], px(36), 0.5f);
  EXPECT_NEAR(rect[3], py(158), 0.5f);
}

}  // namespace
}  // namespace kelo::test
