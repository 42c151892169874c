/*
 * Builds cameras from flat float arrays and checks the view matrix they yield, the projection mode
 * they pick, and how setters and Reset move between current and origin values. A constructor call
 * fills both sets; the setters tested here change the current one, and Reset copies the origins
 * back. Bad sizes and null pointers are fed in as well, to pin down which calls refuse, which log
 * and which leave a buffer untouched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animator/animation/camera.h"
#include "animation_test_support.h"
#include "tests/core/log_capture.h"

namespace {

using animator::Camera;
using animator::ProjectMode;
using Floats = std::vector<float>;

// Ten floats: eye position (0, 0, 5), look-at point (0, 0, 0), up (0, 1, 0) and a field of view of
// 45.
const Floats kEye = {0, 0, 5, 0, 0, 0, 0, 1, 0, 45};

TEST(AnimatorCameraTarget, ViewMatrixOfAnEyeOnTheZAxis) {
  Camera camera(kEye.data(), int(kEye.size()));
  // Starts longer than 17 so that the size check proves the list is resized to fit.
  Floats out(20, 9.0f);
  camera.GetResult_MatF17(out);
  ASSERT_EQ(out.size(), 17u);
  // Sixteen column-major matrix values, then the field of view. The eye at z = 5 shows up as -5 at
  // index 14, the z translation.
  const Floats expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1, 45};
  for (size_t i = 0; i < 17; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

  // One float short of 17: the raw-pointer form writes nothing at all, not even the part that
  // would fit.
  Floats buffer(16, 9.0f);
  camera.GetResult_MatF17(buffer.data(), 16);
  EXPECT_EQ(buffer, Floats(16, 9.0f));
  Floats exact(17, 9.0f);
  camera.GetResult_MatF17(exact.data(), 17);
  EXPECT_EQ(exact, out);

  Floats lookAt;
  camera.GetResult_LookAt10(lookAt);
  EXPECT_EQ(lookAt, kEye);
  Floats small(9, 9.0f);
  camera.GetResult_LookAt10(small.data(), 9);
  EXPECT_EQ(small, Floats(9, 9.0f));

  // An eye on its look-at point has no viewing direction: non-finite values, no report.
  Camera degenerate(Floats{1, 1, 1, 1, 1, 1, 0, 1, 0, 30}.data(), 10);
  degenerate.GetResult_MatF17(out);
  EXPECT_FALSE(std::isfinite(out[0]));
}

TEST(AnimatorCameraTarget, ProjectionModeFromTheEleventhValue) {
  struct Case {
    Floats data;
    ProjectMode mode;
  };
  // The mode turns orthographic only above 0.5 in the eleventh value: 0.5 stays perspective, 0.6
  // does not. Ten values mean perspective, and a twelfth has no effect.
  const Case cases[] = {
      {kEye, ProjectMode::Perspective},
      {{0, 0, 5, 0, 0, 0, 0, 1, 0, 45, 0.5f}, ProjectMode::Perspective},
      {{0, 0, 5, 0, 0, 0, 0, 1, 0, 45, 0.6f}, ProjectMode::Orthographic},
      {{0, 0, 5, 0, 0, 0, 0, 1, 0, 45, 0.6f, 3}, ProjectMode::Orthographic},
  };
  for (const Case& c : cases) {
    Camera camera(c.data.data(), int(c.data.size()));
    EXPECT_EQ(camera.project_mode, c.mode) << c.data.size();
    EXPECT_EQ(camera.project_mode_origin, c.mode);
  }
  Camera camera(kEye.data(), 10);
  // Nonzero arguments such as 5 and -1 select orthographic, read back as 1. The origin mode stays
  // as built, which is what lets Reset return to 0.
  camera.SetProjectMode(5);
  EXPECT_EQ(camera.GetProjectMode(), 1);
  EXPECT_EQ(camera.project_mode_origin, ProjectMode::Perspective);
  camera.Reset();
  EXPECT_EQ(camera.GetProjectMode(), 0);
  camera.SetProjectMode(-1);
  EXPECT_EQ(camera.project_mode, ProjectMode::Orthographic);
  camera.SetProjectMode(0);
  EXPECT_EQ(camera.project_mode, ProjectMode::Perspective);
}

TEST(AnimatorCameraTarget, TooFewValuesHoldZeros) {
  // The pointer is valid here, so the count alone causes the failure; 9 is one short of the ten
  // needed.
  for (int size : {9, 0, -5}) {
    kelo::test::LogCapture log;
    Camera camera(kEye.data(), size);
    EXPECT_TRUE(log.Has("Camera init data size error !!!")) << size;
    EXPECT_EQ(camera.camera_position_origin, glm::vec3(0));
    EXPECT_EQ(camera.camera_up, glm::vec3(0));
    EXPECT_EQ(camera.camera_fov_orthsize, 0.0f);
    EXPECT_EQ(camera.project_mode, ProjectMode::Perspective);
  }
  kelo::test::LogCapture log;
  Camera none(nullptr, 10);
  EXPECT_TRUE(log.Has("Camera init data size error !!!"));
  EXPECT_EQ(none.lookat_position_origin, glm::vec3(0));
}

TEST(AnimatorCameraTarget, SettersResetAndOrigins) {
  Camera camera(kEye.data(), 10);
  float v[3] = {1, 2, 3};
  EXPECT_FALSE(camera.SetCameraLookAt(v, 2));
  EXPECT_FALSE(camera.SetCameraPosition(nullptr, 3));
  EXPECT_EQ(camera.lookat_position, glm::vec3(0));
  EXPECT_TRUE(camera.SetCameraLookAt(v, 3));
  // A count above three is accepted, but v holds just three floats, so the setter must not read as
  // many as the count says.
  EXPECT_TRUE(camera.SetCameraPosition(v, 4));
  EXPECT_EQ(camera.lookat_position, glm::vec3(1, 2, 3));
  EXPECT_EQ(camera.camera_position, glm::vec3(1, 2, 3));
  EXPECT_EQ(camera.camera_position_origin, glm::vec3(0, 0, 5));
  camera.Reset();
  EXPECT_EQ(camera.camera_position, glm::vec3(0, 0, 5));
  EXPECT_EQ(camera.lookat_position, glm::vec3(0));

  // Lists of length 2, 0, 1 and 3: only element 0 is written where it exists, and no list is
  // resized.
  std::vector<glm::vec3> positions(2, glm::vec3(9)), lookats, ups(1, glm::vec3(9));
  Floats fovs(3, 9.0f);
  camera.GetLocalOrigin(positions, lookats, ups, fovs);
  EXPECT_EQ(positions, (std::vector<glm::vec3>{{0, 0, 5}, glm::vec3(9)}));
  EXPECT_TRUE(lookats.empty());
  EXPECT_EQ(ups[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(fovs, (Floats{45, 9, 9}));
}

TEST(AnimatorCameraTarget, Dumps) {
  const Floats data = {0, 0, 5, 0, 0, 0, 0, 1, 0, 45, 1};
  Camera camera(data.data(), int(data.size()));
  // The eleventh value makes the origin mode orthographic, so "Perspective" in the dumps shows
  // that they print the current mode.
  camera.SetProjectMode(0);
  rapidjson::Document document;
  const rapidjson::Value dump = camera.PrintSelf(document, animator::DetailLevel::None);
  EXPECT_EQ(kelo::test::JsonText(dump),
            R"({"Base":{"uid":")" + std::to_string(camera.uid) +
                R"("},"camera_position_origin":[0.0,0.0,5.0],"lookat_position_origin":[0.0,0.0,0.0],)"
                R"("camera_up_origin":[0.0,1.0,0.0],"camera_fov_orthsize_origin":45.0,"camera_position":[0.0,0.0,5.0],)"
                R"("lookat_position":[0.0,0.0,0.0],"camera_up":[0.0,1.0,0.0],"camera_fov_orthsize":45.0,)"
                R"("project_mode":"Perspective"})");
  // This form stores the uid as a number, while the rapidjson form above stores it as a string.
  const nlohmann::json json = camera.PrintSelf(animator::DetailLevel::None);
  EXPECT_EQ(json["project_mode"], "Perspective");
  EXPECT_EQ(json["Base"]["uid"], camera.uid);
  EXPECT_EQ(json["camera_position"], nlohmann::json::parse("[0, 0, 5]"));
  EXPECT_EQ(json.size(), 10u);
}

}  // namespace
