// The controller made from a controller item, with the stand-in AI library serving face and body
// results frame by frame: the fixture for the tracking intake of the avatar main loop.
#pragma once

#include <algorithm>
#include <vector>

#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance_state.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"
#include "tests/modules/vkai_wrapper/wrapper_fixture.h"

namespace kelo::test {

inline nlohmann::json RolledFace(int track_id, float roll_degrees, float x = 0.0f) {
  const float half = roll_degrees * 0.017453292f / 2.0f;
  return {{"rect", {1, 1, 3, 2}},
          {"score", 0.75},
          {"track_id", track_id},
          {"rotation", {0.0f, 0.0f, std::sin(half), std::cos(half)}},
          {"translation", {x, 2.0f, -30.0f}},
          {"expression", std::vector<float>(46, 0.5f)},
          {"tongue", std::vector<float>(10, 0.25f)},
          {"eye_rotation", {0, 0, 0, 1}}};
}

class TrackingTest : public ControllerTest, public WrapperHarness {
 protected:
  using ControllerBundles::Eval;
  // The controller bundle carries the rigging files, so instances get a library retargeter and
  // the scene a BVH internal skeleton.
  void SetUp() override {
    PackageEntries rigging;
    for (const char* name : {"config.json", "internal_bonemap_A.json", "internal_retarget_config.json",
                             "default_target_retarget_config.json", "default_target_mirror_info.json",
                             "default_target_twist_info.json", "default_target_twohands_gestures.json"})
      rigging[std::string("rigging/") + name] = ReadFixture(std::string("rigging/") + name);
    ASSERT_GT(MakeController(rigging), 0);
    Start();
  }
  void TearDown() override {
    Stop();
    ControllerTest::TearDown();
  }

  // One inferred frame holding these faces.
  void Faces(const std::vector<nlohmann::json>& faces) {
    w.AIOnDemandReleaseModel(256);
    std::vector<uint8_t> bytes = Bytes({{"kind", "face"}, {"frames", {{{"faces", faces}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(256, bytes));
    w.SetMaxFace(std::max<int>(int(faces.size()), 1));
    ASSERT_NE(Infer(VKAITYPE_FACEPROCESSOR), nullptr);
  }
  // One inferred frame holding these humans (body-tracking results).
  void Humans(const std::vector<nlohmann::json>& humans) {
    w.AIOnDemandReleaseModel(512);
    std::vector<uint8_t> bytes = Bytes({{"kind", "human"}, {"frames", {{{"humans", humans}}}}});
    ASSERT_TRUE(w.AIOnDemandCreateModel(512, bytes));
    ASSERT_NE(Infer(VKAITYPE_HUMAN_PROCESSOR_3D_DANCE), nullptr);
  }
  void EnableFaceTracking() { ASSERT_TRUE(SetParam("enable_face_processor", "1")); }
  Controller::Instance::State& State() { return *Current()->state; }
};

}  // namespace kelo::test
