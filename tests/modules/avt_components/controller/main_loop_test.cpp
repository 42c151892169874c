// The avatar frame's clock, render list, scene camera and ground height, through MainLoop on a
// controller made from its item; the scene clock runs on a test source.
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "tests/modules/avt_components/controller/controller_fixture.h"

namespace kelo::test {
namespace {

// The test clock's time in microseconds: 2'500'000 past the scene's start reads as 2.5 s. It is a
// global because SetSource takes a plain function.
uint64_t g_now = 0;
uint64_t TestNow() { return g_now; }

class MainLoopTest : public ControllerTest {
 protected:
  void SetUp() override {
    g_now = 1'000'000;
    // Installed before the controller is made, so that a clock reading taken during creation
    // already comes from g_now.
    Controller::SceneClock().SetSource(&TestNow);
    g_context.m_output_image_size = {200, 100};
    g_context.g_image_w = 200;
    g_context.g_image_h = 100;
    ASSERT_GE(MakeController(), 1);
  }
  void TearDown() override {
    ControllerTest::TearDown();
    // The clock source and the image sizes are process-wide, so they are put back for the tests
    // that follow, after the base fixture has finished its own teardown.
    Controller::SceneClock().SetSource(nullptr);
    g_context.m_output_image_size = {0, 0};
    g_context.g_image_w = g_context.g_image_h = 0;
  }
  // The current instance wearing one mesh bundle, so it has a visible mesh object.
  void Dress() {
    const int hair = MakeBundle("hair");
    ASSERT_EQ(Bind(Scene()->handle, hair), 1);
    ASSERT_EQ(Current()->mesh_objects.size(), 1u);
  }
  static void Expect(const glm::mat4& actual, const glm::mat4& expected) {
    // glm matrices are indexed column first, so a failure prints [column][row].
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "[" << c << "][" << r << "]";
  }
};

TEST_F(MainLoopTest, RunsOnlyWithAControllerAndACurrentScene) {
  EXPECT_TRUE(Manager().MainLoop());
  EXPECT_EQ(Scene()->frame_counter, 1);
  // This copy keeps the scene alive while the manager's pointer is empty, so the same scene can be
  // put back for the Destroy half of the test.
  const auto scene = Scene();
  Manager().m_current_scene.reset();
  EXPECT_FALSE(Manager().MainLoop());
  Manager().m_current_scene = scene;
  Manager().Destroy();
  EXPECT_FALSE(Manager().MainLoop());
}

TEST_F(MainLoopTest, SceneClockStepsFromZeroAndNeverBackwards) {
  auto& scene = *Scene();
  g_now = scene.start_time + 2'500'000;
  ASSERT_TRUE(Manager().MainLoop());
  // The first frame has no earlier one to measure from, so it steps by 0 although the scene time
  // is already 2.5, and time_last takes that value as the base for the next step.
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0);
  EXPECT_DOUBLE_EQ(scene.time_current, 2.5);
  EXPECT_DOUBLE_EQ(scene.time_last, 2.5);

  g_now += 40'000;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_NEAR(Manager().m_delta_time, 0.04, 1e-9);

  // A source that went back (a clock paused and resumed) steps by 0, not by the pause.
  g_now = scene.start_time + 1'000'000;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0);
  EXPECT_EQ(scene.frame_counter, 3);
}

TEST_F(MainLoopTest, HostTimeSetsTheStepAndALowerTimeStepsByZero) {
  auto& scene = *Scene();
  scene.enable_set_time = true;
  scene.time_current = 5.0;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0);
  g_now += 10'000'000;  // the steady clock does not count while the host sets the time
  scene.time_current = 5.25;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.25);
  // Stepping from 5.25 down to 4.0 gives 0 rather than -1.25, yet time_last still moves to 4.0, so
  // a later step counts from the lowered time.
  scene.time_current = 4.0;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0);
  EXPECT_DOUBLE_EQ(scene.time_last, 4.0);
}

// Going to the background and back is no step, whichever clock runs the scene: the paused time
// must not reach the animations as one huge step.
TEST_F(MainLoopTest, PauseAndResumeStepByZeroThenNormally) {
  auto& scene = *Scene();
  const unsigned int handle = scene.handle;
  const auto set = [&](const char* api, float value) {
    std::vector<float> values{value};
    return Manager().SetSceneParam(handle, api, values);
  };
  ASSERT_TRUE(set("vkEnableControlTimeUpdate", 1.0f));
  ASSERT_TRUE(set("vkSetCurrentTime", 30.0f));
  ASSERT_TRUE(Manager().MainLoop());
  // One frame runs while paused and one after the resume; the host time stays at 30 throughout,
  // and neither may produce a step.
  for (const float pause : {1.0f, 0.0f}) {
    ASSERT_TRUE(set("vkPauseTimeUpdate", pause));
    ASSERT_TRUE(Manager().MainLoop());
    EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0) << "pause " << pause;
  }
  // The half second is measured from the 30.0 set before the pause, which shows that pausing did
  // not disturb the host clock's base.
  ASSERT_TRUE(set("vkSetCurrentTime", 30.5f));
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.5);

  // On the steady clock: 30 s pass between pause and resume.
  ASSERT_TRUE(set("vkEnableControlTimeUpdate", 0.0f));
  // This frame moves the scene over to the steady clock and gives the 40 ms step below its
  // starting point.
  ASSERT_TRUE(Manager().MainLoop());
  g_now += 40'000;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_NEAR(Manager().m_delta_time, 0.04, 1e-9);
  // Unlike the host-time half, no frame runs between pause and resume, so the two calls alone must
  // keep the 30 s out of the next step.
  ASSERT_TRUE(set("vkPauseTimeUpdate", 1.0f));
  g_now += 30'000'000;
  ASSERT_TRUE(set("vkPauseTimeUpdate", 0.0f));
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_DOUBLE_EQ(Manager().m_delta_time, 0.0);
  g_now += 40'000;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_NEAR(Manager().m_delta_time, 0.04, 1e-9);
}

// What is drawn is seen through the per-render-instance step that clears the instance's
// reference-position flag.
TEST_F(MainLoopTest, OnlyVisibleDressedAndInARModeTrackedInstancesAreUpdated) {
  struct Case {
    const char* name;
    bool dressed, visible, object_visible, ar, tracked, updated;
  };
  const Case cases[] = {
      {"visible, dressed", true, true, true, false, false, true},
      {"no mesh object", false, true, true, false, false, false},
      {"instance hidden", true, false, true, false, false, false},
      {"every object hidden", true, true, false, false, false, false},
      {"AR, untracked", true, true, true, true, false, false},
      {"AR, tracked", true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through all cases, so the instance is dressed only once; a second Dress
    // would find its bundle already bound.
    if (c.dressed && Current()->mesh_objects.empty()) Dress();
    if (!c.dressed) {
      // A dressed instance is not undressed for this case; a fresh one without mesh objects
      // becomes current instead, and the end of the loop switches back.
      const uint32_t bare = Manager().CreateInstance(Scene()->handle);
      ASSERT_NE(bare, 0u);
      Scene()->instance_current = Scene()->instances.at(bare);
    }
    // Taken only after the possible switch above, so that it refers to the state of the instance
    // this case is about.
    auto& s = *Current()->state;
    s.visible = c.visible;
    for (auto& object : Current()->mesh_objects) object->m_visible = c.object_visible;
    Scene()->render_mode = c.ar ? 1 : 0;
    s.face_processor_type = 2;  // the host's record: the face intake keeps what is set here
    s.face_tracked = c.tracked ? 1 : 0;
    // Raised before the frame: an updated instance comes out with it cleared, a skipped one keeps
    // it.
    s.items_dirty = true;
    ASSERT_TRUE(Manager().MainLoop());
    EXPECT_EQ(!s.items_dirty, c.updated);
    // Holds for updated cases too: the render list is filled and emptied within one MainLoop.
    EXPECT_TRUE(Manager().m_render_instances.empty());
    if (!c.dressed) Scene()->instance_current = Scene()->instances.begin()->second;
  }
}

TEST_F(MainLoopTest, OrthographicProjectionAndLookAtView) {
  auto& scene = *Scene();
  scene.project_mode = 1;
  scene.render_orth_size = 50.0f;
  scene.znear = 10.0f;
  scene.zfar = 110.0f;
  scene.render_camera_position = {0.0f, 0.0f, 100.0f};
  scene.render_center_position = {0.0f, 0.0f, 0.0f};
  scene.render_camera_up = {0.0f, 1.0f, 0.0f};
  scene.camera_dirty = true;
  ASSERT_TRUE(Manager().MainLoop());
  glm::mat4 ortho(0.0f);
  // The orthographic size is the visible width: 50 units across, and 50 / 2 = 25 units high at
  // aspect 2, hence 2 / 25 = 0.08 in y. Depth runs from 10 to 110, giving -2 / 100 and -(110 + 10)
  // / 100 = -1.2.
  ortho[0][0] = 2.0f / 50.0f;
  ortho[1][1] = 2.0f * 2.0f / 50.0f;  // aspect 200 / 100
  ortho[2][2] = -2.0f / 100.0f;
  ortho[3][2] = -120.0f / 100.0f;
  ortho[3][3] = 1.0f;
  Expect(scene.mat_proj, ortho);
  glm::mat4 mirrored = ortho;
  // The reflection's projection is the same one with clip-space x negated, which is column 0 here
  // because the matrix is diagonal apart from the depth offset.
  mirrored[0] = -mirrored[0];
  Expect(scene.mat_proj_reflect, mirrored);
  glm::mat4 view(1.0f);
  // An eye at z = 100 looking at the origin with y up needs no rotation, only a shift by -100
  // along z.
  view[3][2] = -100.0f;
  Expect(scene.mat_view, view);
  EXPECT_FALSE(scene.camera_dirty);
}

TEST_F(MainLoopTest, BodyTrackingForcesPerspectiveAndBadInputsKeepTheMatrices) {
  auto& scene = *Scene();
  scene.camera_dirty = true;
  ASSERT_TRUE(Manager().MainLoop());
  const glm::mat4 perspective = scene.mat_proj;
  const glm::mat4 view = scene.mat_view;
  EXPECT_NE(perspective[2][3], 0.0f);  // a perspective divide

  // Orthographic mode is asked for, but the open human processor overrules it, so the rebuilt
  // projection must equal the perspective one saved above.
  scene.project_mode = 1;
  scene.human_processor_is_open = true;
  scene.camera_dirty = true;
  ASSERT_TRUE(Manager().MainLoop());
  Expect(scene.mat_proj, perspective);

  struct Case {
    const char* name;
    void (*spoil)(Controller::SceneParams&);
  };
  const Case cases[] = {
      {"field of view 0", [](Controller::SceneParams& s) { s.render_fov = 0.0f; }},
      {"eye at the centre",
       [](Controller::SceneParams& s) { s.render_camera_position = s.render_center_position; }},
      {"up along the look", [](Controller::SceneParams& s) { s.render_camera_up = {0.0f, 0.0f, 1.0f}; }},
      {"output height 0", [](Controller::SceneParams&) { g_context.m_output_image_size = {200, 0}; }},
  };
  // Each case spoils a single input, marks the camera dirty and expects the last good matrices to
  // survive while MainLoop still succeeds. The inputs are restored afterwards, so no case depends
  // on the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fov = scene.render_fov;
    const auto eye = scene.render_camera_position;
    const auto up = scene.render_camera_up;
    c.spoil(scene);
    scene.camera_dirty = true;
    ASSERT_TRUE(Manager().MainLoop());
    Expect(scene.mat_view, view);
    Expect(scene.mat_proj, perspective);
    // A zero-length look direction or a zero cross product would turn into NaN when normalised,
    // and this catches it in the mirrored view as well.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(glm::value_ptr(scene.mat_view_reflect)[i]));
    scene.render_fov = fov;
    scene.render_camera_position = eye;
    scene.render_camera_up = up;
    g_context.m_output_image_size = {200, 100};
  }
}

TEST_F(MainLoopTest, AFrameSizeChangeRebuildsTheCameraOnce) {
  auto& scene = *Scene();
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_FALSE(scene.camera_dirty);
  const glm::mat4 before = scene.mat_proj;
  g_context.m_output_image_size = {100, 100};
  // Nothing marks the camera dirty here; the frame has to notice the new output size by itself and
  // clear the flag again after rebuilding.
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_EQ(scene.frame_width, 100.0f);
  EXPECT_FALSE(scene.camera_dirty);
  // With the vertical field of view fixed, the x scale is divided by the aspect, so halving the
  // aspect doubles it.
  EXPECT_NEAR(scene.mat_proj[0][0], before[0][0] * 2.0f, 1e-4f);  // aspect 2 became 1
  // An identity matrix serves as a marker: any rebuild in the next frame would overwrite it.
  scene.mat_proj = glm::mat4(1.0f);
  ASSERT_TRUE(Manager().MainLoop());
  Expect(scene.mat_proj, glm::mat4(1.0f));  // nothing changed: nothing rebuilt
}

TEST_F(MainLoopTest, GroundWithoutADrawnInstanceIsAt100AndRootIsNamed) {
  auto& scene = *Scene();
  scene.enable_ground_reflection = true;
  // Removed first, so that finding the key after the frame proves that the loop put it there.
  scene.bone_group.bone_name_map.erase("Root_M");
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_FLOAT_EQ(scene.reflection_plane_height, 100.0f);
  ASSERT_EQ(scene.bone_group.bone_name_map.count("Root_M"), 1u);
  EXPECT_EQ(scene.bone_group.bone_name_map.at("Root_M"), "");

  // In the AR mode the ground is left where it was.
  scene.reflection_plane_height = 3.0f;
  scene.render_mode = 1;
  ASSERT_TRUE(Manager().MainLoop());
  EXPECT_FLOAT_EQ(scene.reflection_plane_height, 3.0f);
}

TEST_F(MainLoopTest, OuterMatricesGetTheirMirroredForms) {
  auto& scene = *Scene();
  scene.enable_ground_reflection = true;
  scene.mat_mvp_override_enable = true;
  scene.mat_proj_override = glm::mat4(2.0f);
  ASSERT_TRUE(Manager().MainLoop());
  // Every element of mat4(2.0f) off the diagonal is 0, so negating column 0 only turns the x scale
  // from 2 to -2.
  glm::mat4 mirrored(2.0f);
  mirrored[0] = -mirrored[0];
  Expect(scene.mat_flip_proj_override, mirrored);
  // The identity view mirrored in y = 100 turns y over.
  EXPECT_NEAR(scene.mat_flip_view_override[1][1], -1.0f, 1e-5f);
}

}  // namespace
}  // namespace kelo::test
