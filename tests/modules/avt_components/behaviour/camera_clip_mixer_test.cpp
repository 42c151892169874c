// Camera bundles in the scene's camera clip mixer: reading the package, one clip unit per bind
// with every track checked, the current mode and look-at lock, and what each frame writes into
// the scene.
#include "modules/avt_components/behaviour/camera_clip_mixer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/camera_fixtures.h"

namespace Controller {
namespace {

using kelo::test::LogCapture;
using kelo::test::ScenePackage;
using test::Camera;
using test::CameraPackage;
using test::CameraShot;
using Mode = Constants::ProjectMode;

class CameraMixer : public ::testing::Test {
 protected:
  void SetUp() override {
    scene->frame_width = 1280.0f;
    scene->frame_height = 720.0f;
  }
  CameraClipMixer& Mixer() { return *scene->camera_clip_mixer; }
  std::shared_ptr<CameraComponent> Bound(int32_t handle) { return cameras.at(handle); }
  std::shared_ptr<CameraComponent> Bind(int32_t handle, const ScenePackage& package) {
    auto camera = test::Camera(handle, package);
    cameras[handle] = camera;
    EXPECT_TRUE(Mixer().BindComponent(camera, scene));
    return camera;
  }

  std::shared_ptr<SceneParams> scene = MakeGLReleasable<SceneParams>(nullptr, -1);
  std::map<int32_t, std::shared_ptr<CameraComponent>> cameras;
};

TEST_F(CameraMixer, APackageIsReadInItsFormAndSettings) {
  // anim.bin selects the legacy form whatever else the package holds; 70 bytes are 17 floats.
  ScenePackage legacy = CameraPackage(CameraShot{}, "\"fps\": 29.7, \"projectMode\": 2, \"isLockLookAt\": false");
  legacy.Set("anim.bin", std::string(70, '\0'));
  legacy.SetFloats("anim_fov.bin", {12.0f});
  legacy.Set("globals.json", R"({"isLockLookAt": true, "lockYOffset": 4})");
  const auto camera = Camera(12, legacy);
  EXPECT_TRUE(camera->compatible_mode);
  ASSERT_TRUE(camera->anim_matrices);
  EXPECT_EQ(camera->anim_matrices->size(), 17u);
  EXPECT_EQ(camera->anim_fov->size(), 1u);  // anim_fov.bin, not anim_camera_fov.bin
  EXPECT_FALSE(camera->anim_camera_position);
  EXPECT_FALSE(camera->isLockLookAt);  // anim.json wins
  EXPECT_FLOAT_EQ(camera->lockYOffset, 4.0f);
  EXPECT_EQ(camera->projectMode, Mode::Perspective);  // 2 is no mode

  camera->Bind(&Mixer());
  EXPECT_EQ(camera->clip_mix_unit_name, "clipMixUnit_Camera_12");
  EXPECT_FLOAT_EQ(camera->fps, 29.0f);
  EXPECT_EQ(camera->clip_mix_unit_uid, 0u);  // 17 floats hold no frame of 16 x 4

  // A key of the wrong type is logged and read as absent, not thrown.
  LogCapture log;
  const auto odd = Camera(13, CameraPackage(CameraShot{}, "\"isLoop\": 3"));
  odd->Bind(&Mixer());
  EXPECT_TRUE(log.Has("CameraComponent: anim.json holds a key of the wrong type"));
  EXPECT_TRUE(odd->isLoop);
}

TEST_F(CameraMixer, EveryTrackIsCheckedAgainstTheFrames) {
  struct Case {
    const char* what;
    const char* file;
    size_t floats;  // the file's new length; 0 removes it
    bool unit;
  };
  const Case cases[] = {
      {"all four tracks", nullptr, 0, true},
      {"no look-at track", "anim_lookat_position.bin", 0, false},
      {"a short position track", "anim_camera_position.bin", 11, false},
      {"a short fov track", "anim_camera_fov.bin", 3, false},
      {"a longer up track", "anim_camera_up.bin", 15, true},
  };
  int32_t handle = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScenePackage package = CameraPackage(CameraShot{});
    if (c.file && c.floats == 0) package.Remove(c.file);
    else if (c.file) package.SetFloats(c.file, std::vector<float>(c.floats, 1.0f));
    LogCapture log;
    const auto camera = Bind(++handle, package);
    EXPECT_EQ(camera->clip_mix_unit_uid != 0, c.unit);
    EXPECT_EQ(log.Has("CameraComponent::Bind: no camera clip for clipMixUnit_Camera_" + std::to_string(handle)),
              !c.unit);
  }
  // Legacy matrices: 16 a frame.
  ScenePackage legacy = CameraPackage(CameraShot{});
  std::vector<float> view(16 * 4, 0.0f);
  for (int f = 0; f < 4; ++f) {
    for (int d = 0; d < 4; ++d) view[size_t(f * 16 + d * 5)] = 1.0f;
    view[size_t(f * 16 + 13)] = -140.0f;
    view[size_t(f * 16 + 14)] = -300.0f;
  }
  legacy.SetFloats("anim.bin", view);
  legacy.SetFloats("anim_fov.bin", {30, 30, 30, 30});
  EXPECT_NE(Bind(40, legacy)->clip_mix_unit_uid, 0u);
}

TEST_F(CameraMixer, TheFirstBoundCameraSetsTheModeAndLaterOnesWait) {
  ASSERT_FALSE(Mixer().BindComponent(nullptr, scene));
  CameraShot ortho;
  ortho.fovOrSize = 100.0f;
  Bind(1, CameraPackage(ortho, "\"projectMode\": 1, \"isLockLookAt\": true, \"lockYOffset\": 5"));
  EXPECT_EQ(Mixer().project_mode, Mode::Orthographic);
  EXPECT_EQ(GetCameraProjectMode(Mixer().camera_uid), 1);
  EXPECT_TRUE(Mixer().lock_look_at);
  EXPECT_TRUE(scene->has_camera_animation);

  // Orthographic: size 100 at 1280 x 720 scales x by 0.02 and y by 0.02 x 1280 / 720.
  ASSERT_TRUE(Mixer().Update(1.0f, scene));
  EXPECT_NEAR(scene->mat_proj[0][0], 0.02f, 1e-6f);
  EXPECT_NEAR(scene->mat_proj[1][1], 0.035556f, 1e-6f);
  EXPECT_NEAR(scene->mat_proj[3][2], -(15.0f + 6000.0f) / 5985.0f, 1e-6f);
  EXPECT_EQ(scene->project_mode, 1);
  EXPECT_FLOAT_EQ(scene->anim_camera_orth_size, 100.0f);
  EXPECT_NEAR(scene->mat_view[3][2], -300.0f, 1e-3f);

  // A frame without a height keeps the last matrices; the vectors are still written.
  const glm::mat4 kept = scene->mat_proj;
  scene->frame_height = 0.0f;
  scene->anim_camera_position = glm::vec3(0.0f);
  ASSERT_TRUE(Mixer().Update(1.1f, scene));
  EXPECT_EQ(scene->mat_proj, kept);
  EXPECT_EQ(scene->anim_camera_position, glm::vec3(0.0f, 140.0f, 300.0f));
  scene->frame_height = 720.0f;

  // The second camera changes neither mode nor lock until played.
  CameraShot side;
  side.position = glm::vec3(300.0f, 140.0f, 0.0f);
  Bind(2, CameraPackage(side));
  EXPECT_EQ(Mixer().project_mode, Mode::Orthographic);
  EXPECT_EQ(Mixer().current_handle, 1);
  Mixer().Pause();
  Mixer().PlayAnimation(99, 1);  // never bound: not even the pause changes
  EXPECT_TRUE(Mixer().paused);
  Mixer().PlayAnimation(2, 1);
  EXPECT_FALSE(Mixer().paused);
  EXPECT_EQ(Mixer().project_mode, Mode::Perspective);
  EXPECT_FALSE(Mixer().lock_look_at);
  ASSERT_TRUE(Mixer().Update(2.0f, scene));
  EXPECT_EQ(scene->project_mode, 0);
  EXPECT_FLOAT_EQ(scene->anim_camera_fov, 30.0f);
  EXPECT_FLOAT_EQ(Mixer().GetAnimationProgress(99), 0.0f);

  // Unbinding the current one while another stays: perspective, no lock, not animated.
  Mixer().PlayAnimation(1, 1);
  ASSERT_TRUE(Mixer().UnBindComponent(Bound(1), scene));
  EXPECT_EQ(Mixer().project_mode, Mode::Perspective);
  EXPECT_FALSE(Mixer().lock_look_at);
  EXPECT_FALSE(scene->has_camera_animation);
  EXPECT_EQ(Mixer().bound_project_modes.count(1), 0u);
  EXPECT_FALSE(DeleteClipMixUnit(Mixer().clipmixer_uid_Orthographic, "clipMixUnit_Camera_1"));  // gone

  // Switched off, nothing is written.
  Mixer().enable = false;
  scene->anim_camera_position = glm::vec3(7.0f);
  EXPECT_FALSE(Mixer().Update(3.0f, scene));
  EXPECT_EQ(scene->anim_camera_position, glm::vec3(7.0f));
}

TEST_F(CameraMixer, TheLockedLookAtFollowsTheFocusBone) {
  scene->bone_group.camera_focus_bone_name = "Head";
  Bind(3, CameraPackage(CameraShot{}, "\"isLockLookAt\": true, \"lockYOffset\": 5"));
  ASSERT_TRUE(Mixer().Update(0.5f, scene));
  EXPECT_EQ(scene->anim_camera_center, glm::vec3(0.0f, 140.0f, 0.0f));  // no stored position yet
  scene->bone_positions["Head"] = {1.0f, 150.0f, 2.0f};
  Mixer().Pause();  // applied while paused too
  ASSERT_TRUE(Mixer().Update(0.6f, scene));
  EXPECT_EQ(scene->anim_camera_center, glm::vec3(0.0f, 155.0f, 0.0f));
  EXPECT_EQ(scene->anim_camera_position, glm::vec3(0.0f, 155.0f, 300.0f));
}

}  // namespace
}  // namespace Controller
