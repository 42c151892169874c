/*
 * Runs face tracking frame by frame and checks what reaches the controller state. A test sets
 * switches and ranges in the state, supplies faces as JSON through the fixture, calls
 * ProcessFaceTracking and reads the pose, expression and tracked flag back. Supplied faces stay in
 * place until replaced, and the state carries over between calls, so several tests rely on what an
 * earlier frame left behind. The last test goes through MainLoop instead, to cover the order of
 * work within a frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "modules/avt_components/scene/scene_params.h"
#include "tests/modules/avt_components/controller/tracking_fixture.h"

namespace kelo::test {
namespace {

using Controller::TransitionType;

TEST_F(TrackingTest, ATrackIdFollowsTheLaterFaceThatCarriesIt) {
  EnableFaceTracking();
  State().face_processor_track_id = 5;
  // The third argument becomes the x translation, which tells apart the two faces that share track
  // id 5.
  Faces({RolledFace(5, 0, 1.0f), RolledFace(5, 0, 2.0f), RolledFace(8, 0, 3.0f)});
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 1);
  EXPECT_FLOAT_EQ(State().face_translation.x, 2.0f);
  EXPECT_NEAR(State().face_confidence, 0.75f, 1e-6f);
  // A track id no face carries this frame: no face.
  State().face_processor_track_id = 6;
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
}

TEST_F(TrackingTest, AFaceIndexBeyondTheFacesTracksNothing) {
  EnableFaceTracking();
  // The index counts from zero, so 2 asks for the third face. With two faces nothing is tracked,
  // and no other face is used in its place.
  State().face_processor_face_id = 2;
  Faces({RolledFace(1, 0, 1.0f), RolledFace(2, 0, 2.0f)});
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
  Faces({RolledFace(1, 0, 1.0f), RolledFace(2, 0, 2.0f), RolledFace(3, 0, 7.0f)});
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 1);
  EXPECT_FLOAT_EQ(State().face_translation.x, 7.0f);
  // The switch off: no face is read at all.
  ASSERT_TRUE(SetParam("enable_face_processor", "0"));
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
}

// A face whose tracker reports no rotation and no translation and an eye rotation of three
// values: each is refused with its warning and the last good value stands; the rest is taken.
TEST_F(TrackingTest, ResultsOfTheWrongSizeAreRefusedWithAWarningEach) {
  EnableFaceTracking();
  Scene()->render_mode = 1;  // as read: no transition in between
  Faces({RolledFace(1, 20, 4.0f)});
  Manager().ProcessFaceTracking();
  ASSERT_EQ(State().face_tracked, 1);
  // Copied by value, since the next frame writes to the same state.
  const glm::vec4 rotation = State().face_rotation, eyes = State().eye_rotation;
  const glm::vec3 translation = State().face_translation;
  // Makes sure the first frame left a pose that differs from the untracked one; otherwise the
  // later "unchanged" checks would prove little.
  ASSERT_EQ(translation, glm::vec3(4, 2, -30));

  nlohmann::json face = RolledFace(1, 0, 9.0f);
  // A null field counts as a result of size 0, which is the size the warning reports.
  face["rotation"] = nullptr;
  face["translation"] = nullptr;
  face["eye_rotation"] = {0.0f, 0.0f, 1.0f};
  // A valid expression next to the refused fields shows that each field is judged by itself and
  // the face still counts as tracked.
  face["expression"] = std::vector<float>(46, 0.25f);
  Faces({face});
  // Created after the good frame, so the warnings it holds come from the bad one.
  LogCapture log;
  Manager().ProcessFaceTracking();
  EXPECT_TRUE(log.Has("VKAI FaceProcessorGetResult: rotation size = 0 is invalid")) << log.text();
  EXPECT_TRUE(log.Has("VKAI FaceProcessorGetResult: translation size = 0 is invalid"));
  EXPECT_TRUE(log.Has("VKAI FaceProcessorGetResult: eyes_rotation size = 3 is invalid"));
  EXPECT_EQ(State().face_tracked, 1);
  EXPECT_EQ(State().face_rotation, rotation);
  EXPECT_EQ(State().face_translation, translation);
  EXPECT_EQ(State().eye_rotation, eyes);
  ASSERT_FALSE(State().tracked_expression.empty());
  EXPECT_FLOAT_EQ(State().tracked_expression[0], 0.25f);
}

TEST_F(TrackingTest, TheRollGateDropsAFaceInNormalModeOnly) {
  EnableFaceTracking();
  State().normal_mode_track_rot_z_range = {-30.0f, 30.0f};
  // Two elements on purpose: a face that got through would replace them with a longer list, as the
  // second half of the test shows.
  State().tracked_expression = {0.0f, 0.0f};
  Faces({RolledFace(1, 45)});
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
  // Nothing of the dropped face reached the state: the untracked pose holds.
  EXPECT_EQ(State().tracked_expression, std::vector<float>(2, 0.0f));
  // The gate acts before the field of view is written, so a dropped face leaves that at zero too.
  EXPECT_EQ(State().face_capture_fov, 0.0f);
  EXPECT_EQ(State().face_rotation, glm::vec4(0, 0, 0, 1));

  Scene()->render_mode = 1;
  // The same 45 degree face is accepted once the mode is not 0, although the range is still -30 to
  // 30. Its z component is sin 22.5, about 0.383.
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 1);
  EXPECT_NEAR(State().face_rotation.z, std::sin(45 * 0.017453292f / 2), 1e-5f);
  EXPECT_GT(State().tracked_expression.size(), 2u);
  // A start above -179.9 is a gate, even with the end at 180.
  Scene()->render_mode = 0;
  State().normal_mode_track_rot_z_range = {-179.0f, 180.0f};
  // The roll of -179.5 lies just below the start of -179, so it is dropped only if this nearly
  // full range is still applied.
  Faces({RolledFace(1, -179.5f)});
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
}

TEST_F(TrackingTest, AnExtraRotationGoesThroughTheRotationFixTrack) {
  EnableFaceTracking();
  Faces({RolledFace(1, 0)});
  const uint32_t id = CurrentEntity();
  // Looks the track up with find, so that asking does not create the entry being tested for.
  const auto fix_recorded = [&] {
    auto& relatives = Scene()->transition_system.GetInstanceData(id).type_relatives;
    const auto it = relatives.find(TransitionType::rotation_fix);
    return it != relatives.end() && !it->second.last_track_values.empty();
  };
  // Below the threshold the extra rotation is skipped and the fix track records nothing; 0.002
  // degrees in the next step is enough to start it.
  State().face_capture_extra_rotation = {0.0f, 0.0f, 0.0005f};
  Manager().ProcessFaceTracking();
  EXPECT_FALSE(fix_recorded());
  State().face_capture_extra_rotation = {0.0f, 0.0f, 0.002f};
  Manager().ProcessFaceTracking();
  // Has to stop the test on failure, because the lookup below dereferences the iterator without
  // checking it.
  ASSERT_TRUE(fix_recorded());
  const auto& fix =
      Scene()->transition_system.GetInstanceData(id).type_relatives.find(TransitionType::rotation_fix)->second;
  // Index 2 is the z component of the recorded quaternion: sin of 0.001 degrees, about 1.75e-5,
  // hence the very small tolerance.
  EXPECT_NEAR(fix.last_track_values[2], std::sin(0.002f * 0.017453292f / 2), 1e-7f);
}

TEST_F(TrackingTest, TheDefaultRecordDrivesTypeThreeEveryFrame) {
  // This face has roll 20 and x 9, and neither shows up in the results: type 3 uses its fixed
  // record instead of the supplied faces.
  Faces({RolledFace(1, 20, 9.0f)});
  EnableFaceTracking();
  State().face_processor_type = 3;
  for (int frame = 0; frame < 2; ++frame) {
    Manager().ProcessFaceTracking();
    EXPECT_EQ(State().face_tracked, 1);
    EXPECT_FLOAT_EQ(State().face_capture_fov, 8.6f);
    EXPECT_EQ(State().face_translation, glm::vec3(0, 0, -20));
    EXPECT_EQ(State().face_rotation, glm::vec4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(State().face_confidence, 1.0f);
    // Spoils the translation so that the second pass succeeds only if the record is written again.
    State().face_translation = {5, 5, 5};
  }
}

TEST_F(TrackingTest, WithoutAFaceTheUntrackedPoseHolds) {
  // Without a face the translation falls back to this reference, while both rotations go to
  // identity.
  State().head_ref_translation = {1.0f, 2.0f, -40.0f};
  State().tracked_expression = {0.5f, 0.25f, 1.0f};
  State().face_tongue = {0.5f};
  State().face_rotation = {0.1f, 0.2f, 0.3f, 0.9f};
  Manager().ProcessFaceTracking();
  EXPECT_EQ(State().face_tracked, 0);
  EXPECT_EQ(State().face_rotation, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(State().eye_rotation, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(State().face_translation, glm::vec3(1, 2, -40));
  // The weights are zeroed but the list keeps its length, and so does the tongue list below.
  EXPECT_EQ(State().tracked_expression, std::vector<float>(3, 0.0f));
  EXPECT_EQ(State().face_tongue, std::vector<float>(1, 0.0f));
}

TEST_F(TrackingTest, TrackedHeadsAreCorrectedAndExpressionsLoggedOnlyWhenAsked) {
  EnableFaceTracking();
  Faces({RolledFace(1, 60)});
  // Unlike the normal mode gate, this range corrects the face and keeps it: roll 60 becomes 30, so
  // z is sin 15, about 0.259.
  State().head_rot_z_range = {-30.0f, 30.0f};
  {
    LogCapture log;
    Manager().ProcessFaceTracking();
    EXPECT_FALSE(log.Has("face processor expr = "));
  }
  EXPECT_NEAR(State().face_rotation.z, std::sin(30 * 0.017453292f / 2), 1e-5f);
  ASSERT_TRUE(SetParam("log_expression", "1"));
  LogCapture log;
  Manager().ProcessFaceTracking();
  EXPECT_TRUE(log.Has("face processor expr = { "));
  // The expression is logged twice, before and after postprocessing, so the effect of the table
  // can be read from the log.
  EXPECT_TRUE(log.Has("face processor expr after postprocess = { "));
}

}  // namespace
}  // namespace kelo::test

namespace kelo::test {
namespace {

TEST_F(TrackingTest, TheMainLoopTakesTheFramesTrackingFirst) {
  // Type 3 gives a tracked face without any supplied faces, so the result depends on MainLoop
  // alone.
  State().face_processor_type = 3;
  State().enable_human_anim_driver = true;
  // Set to 1 beforehand so that the driver's reset to 0 can be seen.
  State().body_tracked = 1;
  Manager().MainLoop();
  EXPECT_EQ(State().face_tracked, 1);
  EXPECT_EQ(State().face_translation, glm::vec3(0, 0, -20));
  // Body tracking is off in the scene: the driver reset the body.
  EXPECT_EQ(State().body_tracked, 0);
}

}  // namespace
}  // namespace kelo::test
