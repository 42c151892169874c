// The plane pair on every path that builds or reads a projection from it: while a camera
// animation plays, in the AR mode placed by a tracked face, and in the depth-of-field pass. Planes
// out of order (inverted, a near plane of 0 or below) leave the frame as the last good one drew
// it, pixel for pixel, with one warning; the next good pair applies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modules/avt_components/controller/face_processor_result.h"
#include "modules/avt_components/scene/scene_params.h"
#include "support/item_frame_harness.h"
#include "support/item_packages.h"
#include "tests/core/log_capture.h"
#include "tests/exports/avatar_host.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"
#include "tests/modules/avt_components/controller/frame_finish_shaders.h"

namespace kelo::test {
namespace {

using namespace avatar_host;

constexpr float kNear = 10.0f, kFar = 500.5f;

std::string Floats(const std::vector<float>& values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// A camera clip that holds the front camera: 100 in front of the origin, 30 degrees high.
PackageEntries StillCamera() {
  return {{"builtin_info.json", R"({"name": "camera"})"},
          {"globals.json", R"({"name": "still_camera"})"},
          {"anim.json", R"({"frame_num": 2, "fps": 25, "isLoop": true})"},
          {"anim_camera_position.bin", Floats({0, 0, 100, 0, 0, 100})},
          {"anim_lookat_position.bin", Floats({0, 0, 0, 0, 0, 0})},
          {"anim_camera_up.bin", Floats({0, 1, 0, 0, 1, 0})},
          {"anim_camera_fov.bin", Floats({30, 30})}};
}

// The depth of field shows the planes it was given: the circle of confusion holds them, the
// combine writes it in red over the sharp image's green and blue.
constexpr char kPlanesDof[] =
    "uniform sampler2D tex_color;\nuniform sampler2D tex_main;\nuniform sampler2D tex_CoC;\n"
    "uniform sampler2D tex_DOF;\nuniform float cam_near;\nuniform float cam_far;\nvarying vec2 uv;\n"
    "void main() {\n"
    "#if defined(CoCCalculationPass)\n"
    "  gl_FragColor = vec4(cam_near / 100.0 + cam_far / 10000.0, 0.0, 0.0, 1.0);\n"
    "#elif defined(FragCombinePass)\n"
    "  gl_FragColor = vec4(texture2D(tex_CoC, uv).r, texture2D(tex_color, uv).gb, 1.0)"
    " + 0.0 * texture2D(tex_DOF, uv);\n"
    "#else\n"
    "  gl_FragColor = texture2D(tex_color, uv) + 0.0 * texture2D(tex_main, uv) + 0.0 * texture2D(tex_CoC, uv);\n"
    "#endif\n"
    "}\n";

// The box's red and green, and its depth in blue: a projection from other planes shows.
constexpr char kDepthShown[] =
    "#version 330\n#define SHADER_NAME frag_body\nuniform sampler2D tex_base_color;\nin vec2 v_uv;\nout vec4 color;\n"
    "void main() { color = vec4(texture(tex_base_color, v_uv).rg, gl_FragCoord.z, 1.0); }\n";

class ClipPlanePaths : public LibraryGLTest, public ControllerBundles {
 protected:
  void SetUp() override {
    LibraryGLTest::SetUp();
    PackageEntries files = HostControllerFiles();
    files.merge(FrameFinishShaders());
    files["complete_shader/frag_dof.glsl"] = kPlanesDof;
    files["complete_shader/frag_body.glsl"] = kDepthShown;
    controller = CreateItem(files);
    ASSERT_GE(controller, 1);
  }
  void TearDown() override {
    Manager().Destroy();
    LibraryGLTest::TearDown();
  }

  // A scene of its own: the box body bound to a new instance before the front camera, its clock
  // the host's, so a frame changes only what a setter changed.
  void MakeScene() {
    body = Create(BoxBody());
    ASSERT_GE(body, 1);
    scene = vkCreateScene();
    ASSERT_EQ(vkSetCurrentScene(scene), 1);
    instance = vkCreateInstance(scene);
    ASSERT_EQ(vkBindItemsToInstance(instance, &body, 1), 1);
    FrontCamera(scene);
    ASSERT_EQ(vkEnableControlTimeUpdate(scene, 1), 1);
  }
  std::vector<uint8_t> Picture() { return Frame({controller}, ++frame_id); }
  Controller::SceneParams& Scene() { return *Manager().m_scenes.at(static_cast<uint32_t>(scene)); }

  int controller = 0, body = 0, scene = 0, instance = 0, frame_id = 0;
};

TEST_F(ClipPlanePaths, PlanesOutOfOrderKeepTheLastGoodFrameOnEveryPath) {
  const struct {
    const char* name;
    std::function<void()> enter;
  } paths[] = {
      {"camera animation",
       [this] {
         const int camera = CreateItem(StillCamera());
         ASSERT_GE(camera, 1);
         ASSERT_EQ(Bind(static_cast<unsigned>(scene), camera), 1);
         ASSERT_EQ(vkPlayCameraAnimation(scene, camera), 1);
       }},
      {"AR mode",
       [this] {
         // A host's face record puts the box, scaled 7.5 times about the AR pivot, 400 in front of
         // the tracking camera, whose field of view is the scene's: the AR planes are the scene's.
         FaceProcessorResult face;
         InitFaceProcessorResult(face, 1, 30.0f, 5.25f, 1147.5f, -347.5f);
         ASSERT_EQ(vkSetInstanceFaceProcessorType(instance, 2), 1);
         ASSERT_EQ(vkSetInstanceFaceProcessorOuterResultPtr(instance, &face), 1);
         ASSERT_TRUE(SetParam("enter_ar_mode", "1"));
       }},
      {"depth of field",
       [this] {
         ASSERT_TRUE(SetParam("enable_hdr", "1"));
         ASSERT_EQ(vkEnableDof(scene, 1), 1);
       }},
  };
  const struct {
    const char* name;
    float near_plane, far_plane;
  } pairs[] = {{"inverted", kNear, 5.0f}, {"near 0", 0.0f, kFar}, {"near below 0", -5.0f, kFar}};
  const auto box_shown = [](const std::vector<uint8_t>& picture) {
    return MaxDifference(std::vector<uint8_t>(PixelAt(picture, kW / 2, kH / 2), PixelAt(picture, kW / 2, kH / 2) + 4),
                         std::vector<uint8_t>(kInput.begin(), kInput.end())) > 8;
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    MakeScene();
    path.enter();
    const std::vector<uint8_t> good = Picture();
    ASSERT_TRUE(box_shown(good));
    for (const auto& pair : pairs) {
      SCOPED_TRACE(pair.name);
      LogCapture log;
      ASSERT_EQ(vkSetProjectionMatrixZnear(scene, pair.near_plane), 1);
      ASSERT_EQ(vkSetProjectionMatrixZfar(scene, pair.far_plane), 1);
      for (int frame = 0; frame < 2; ++frame) EXPECT_EQ(MaxDifference(Picture(), good), 0) << frame;
      EXPECT_EQ(log.Count("are not 0 < near < far"), 1u) << log.text();
      EXPECT_EQ(Scene().projection_planes.near_plane, kNear);
      EXPECT_EQ(Scene().projection_planes.far_plane, kFar);
      // The stored pair is the host's; the good one applies again at once.
      EXPECT_EQ(vkGetProjectionMatrixZnear(scene), pair.near_plane);
      ASSERT_EQ(vkSetProjectionMatrixZnear(scene, kNear), 1);
      ASSERT_EQ(vkSetProjectionMatrixZfar(scene, kFar), 1);
      EXPECT_EQ(MaxDifference(Picture(), good), 0);
    }
    // A new good pair is taken.
    ASSERT_EQ(vkSetProjectionMatrixZnear(scene, 20.0f), 1);
    Picture();
    EXPECT_EQ(Scene().good_planes.near_plane, 20.0f);
    ASSERT_EQ(vkDestroyScene(scene), 1);
    vkDestroyItem(body);
  }
}

}  // namespace
}  // namespace kelo::test
