/*
 * Builds scenes without a controller and checks their handles, their starting values and what they
 * copy from shared data. Handles come from a manager shared by the scenes, so a test that expects
 * the value 1 needs every earlier scene to be gone, and the order in which scenes are made and
 * dropped decides the numbers. Shared data arrives either through CopyGlobalData on a finished
 * scene or through the constructor's first argument. In both cases the tests tell what is copied
 * from what stays shared by comparing pointers and values.
 */
#include "modules/avt_components/scene/scene_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/scene/scene_clock.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/params/controller_bundle.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"

namespace {

using Controller::MakeGLReleasable;
using Controller::SceneParams;

// Makes a scene with no global data, so what a test reads from it comes from the constructor
// alone. The caller's pointer is the owner: dropping it gives the handle back.
std::shared_ptr<SceneParams> NewScene(int id_deprecated = -1) {
  return MakeGLReleasable<SceneParams>(nullptr, id_deprecated);
}

// A handle is the slot number shifted left by eight bits with 1 in the low byte: slot 0 gives 1,
// slot 1 gives 257, slot 2 gives 513.
TEST(SceneHandles, LowestFreeSlotFirstAndGivenBackOnDestruction) {
  kelo::test::LogCapture log;
  auto first = NewScene();
  auto second = NewScene();
  auto third = NewScene();
  EXPECT_EQ(first->handle, 1u);
  EXPECT_EQ(second->handle, 257u);
  EXPECT_EQ(third->handle, 513u);
  EXPECT_TRUE(log.Has("SceneParams: id = 1, id_deprecated = -1")) << log.text();

  second.reset();
  EXPECT_TRUE(log.Has("~SceneParams: id = 257, id_deprecated = -1")) << log.text();
  // Slots 0 and 2 are still held, so the freed slot 1 is the lowest one and is used before a new
  // slot is made.
  auto again = NewScene(7);
  EXPECT_EQ(again->handle, 257u);
  EXPECT_EQ(again->id_deprecated, 7);
  // With slots 0 to 2 taken, the next is slot 3: 3 * 256 + 1 = 769. The scene is a temporary and
  // gives the slot back at the end of the statement.
  EXPECT_EQ(NewScene()->handle, 769u);
}

// Passes handles that the manager must ignore while a real scene holds slot 0.
TEST(SceneHandles, OnlyHandlesOfTheManagerFreeASlot) {
  auto& manager = SceneParams::HandleManager::GetInstance();
  auto scene = NewScene();
  ASSERT_EQ(scene->handle, 1u);
  // Low byte not 1, no handle, a slot never made: the scene keeps slot 0.
  for (uint32_t foreign : {2u, 0u, 0xFFFFFFFFu, (1000u << 8) | 1u}) manager.ReleaseUUID(foreign);
  // Had one of the foreign values freed slot 0, this scene would get handle 1 instead of 257.
  EXPECT_EQ(NewScene()->handle, 257u);
}

// Pins the values a scene has before anything is set on it. A changed default alters how scenes
// look without any caller asking for it, so it has to be changed here as well.
TEST(SceneRecord, NewSceneDefaults) {
  auto scene = NewScene();
  const SceneParams& s = *scene;

  EXPECT_TRUE(s.camera_dirty);
  EXPECT_EQ(s.render_camera_position, glm::vec3(0, 140, 300));
  EXPECT_EQ(s.render_center_position, glm::vec3(0, 140, 0));
  EXPECT_EQ(s.render_camera_up, glm::vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(s.render_fov, 8.6f);
  EXPECT_FLOAT_EQ(s.znear, 15.0f);
  EXPECT_FLOAT_EQ(s.zfar, 6000.0f);
  EXPECT_FLOAT_EQ(s.render_orth_size, 100.0f);
  EXPECT_EQ(s.project_mode, 0);
  // The animated camera starts where the render camera is.
  EXPECT_EQ(s.anim_camera_position, s.render_camera_position);
  EXPECT_EQ(s.anim_camera_center, s.render_center_position);
  EXPECT_EQ(s.anim_camera_up, s.render_camera_up);

  EXPECT_FLOAT_EQ(s.shadow_sample_offset_scale, 1.16f);
  EXPECT_FLOAT_EQ(s.shadow_uniform_bias, 0.01f);
  EXPECT_FLOAT_EQ(s.shadow_normal_bias, 0.1f);
  EXPECT_EQ(s.shadow_map_size, 1024);
  EXPECT_EQ(s.shadow_map_target_flags, 14u);
  EXPECT_EQ(std::vector<float>({s.dof_focal_length, s.dof_focus_distance, s.dof_max_coc, s.dof_aperture}),
            std::vector<float>({20.0f, 50.0f, 8.0f, 5.6f}));
  EXPECT_EQ(s.dof_kernel_size, 2);
  EXPECT_FLOAT_EQ(s.bloom_highlight_threshold, 0.99f);
  EXPECT_FLOAT_EQ(s.bloom_intensity, 1.0f);
  EXPECT_EQ(s.bloom_pyramid_levels, 4);
  EXPECT_EQ(s.ground_reflection_parameters, glm::vec2(0.7f, 28.0f));
  // Read as minimum then maximum, the box is inverted and encloses no point.
  EXPECT_EQ(s.bounding_box, (std::vector<float>{10000, 10000, 10000, -10000, -10000, -10000}));
  EXPECT_EQ(s.head_bounding_box.size(), 6u);
  EXPECT_EQ(s.gl_clear_color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(s.post_target_size, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(s.mat_view, glm::mat4(1.0f));
  EXPECT_EQ(s.mat_proj, glm::mat4(1.0f));
  EXPECT_EQ(s.time_current, 0.0);

  EXPECT_EQ(s.male_ref_hat_top, s.female_ref_hat_top);
  EXPECT_EQ(s.female_ref_hat_top, glm::vec3(0.000148f, 179.32162f, -0.149138f));
  EXPECT_EQ(s.ar_translation_gender1, glm::vec3(-0.7f, -153.0f, -7.0f));
  EXPECT_EQ(s.avg_head_color, glm::vec3(0.925f, 0.592f, 0.498f));

  EXPECT_EQ(s.bs_map.m_num_general_facial_bs, 67);
  EXPECT_EQ(s.bs_map.m_sta_map, (std::unordered_map<int, int>{{46, 56}}));
  EXPECT_FLOAT_EQ(s.data_string_tables.max_load_factor(), 1.0f);
  EXPECT_FLOAT_EQ(s.collision_map.max_load_factor(), 1.0f);

  EXPECT_NE(s.trigger_system, nullptr);
  EXPECT_NE(s.camera_clip_mixer, nullptr);
  // No rigging data has been copied yet, so there is no skeleton to read input against.
  EXPECT_EQ(s.bvh_input_processor.internal_skeleton, nullptr);
  EXPECT_FALSE(s.bvh_input_processor.enabled);
  // A light set is there even without global data, so code that draws the scene has one to read.
  EXPECT_NE(s.light_system.m_current_lights, nullptr);
  EXPECT_TRUE(s.instances.empty());
  EXPECT_EQ(s.instance_current, nullptr);
}

// Compares the items by name with a table of byte colours; the scene stores them divided by 255,
// so 234 becomes about 0.918.
TEST(SceneRecord, NineRecolourTargetsInAverageColourMode) {
  auto scene = NewScene();
  struct Case {
    const char* name;
    glm::vec3 rgb;  // 0..255
  };
  const Case cases[] = {
      {"female_lip_color", {234, 170, 160}}, {"male_lip_color", {234, 170, 160}}, {"iris_color", {99, 62, 40}},
      {"hair_color", {31, 31, 31}},          {"beard_color", {99, 62, 40}},       {"hat_color", {157, 92, 30}},
      {"glass_color", {0, 0, 0}},            {"glass_frame_color", {0, 0, 0}},    {"eyebrow_color", {117, 81, 67}},
  };
  // The equal count, together with finding each name below, shows that the scene has these items
  // and no others.
  ASSERT_EQ(scene->color_change_items.size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto it = scene->color_change_items.find(c.name);
    ASSERT_NE(it, scene->color_change_items.end());
    const Controller::ColorChangeItem& item = it->second;
    EXPECT_EQ(item.name, c.name);
    EXPECT_EQ(item.mode, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(item.rgb[k], c.rgb[k] / 255.0f, 1e-6f);
    // Matches names that begin with the word, which takes in both glass_color and
    // glass_frame_color.
    const bool glass = std::string(c.name).find("glass") == 0;
    // The glass items take the value of their black, every other item keeps its intensity.
    EXPECT_FLOAT_EQ(item.intensity, glass ? 0.0f : 1.0f);
  }
  // Hue, saturation and value of the set colour: (31, 31, 31) is a grey of value 31/255.
  const auto& hair = scene->color_change_items.at("hair_color");
  EXPECT_NEAR(hair.hsv.x, 0.0f, 1e-6f);
  EXPECT_NEAR(hair.hsv.y, 0.0f, 1e-6f);
  EXPECT_NEAR(hair.hsv.z, 31.0f / 255.0f, 1e-6f);
}

TEST(SceneRecord, TriggerSystemIsMadeOnce) {
  kelo::test::LogCapture log;
  auto scene = NewScene();
  EXPECT_TRUE(log.Has("CreateTriggerSystem: called")) << log.text();
  const auto made = scene->trigger_system;
  // Drops the line logged by the constructor, so the last check sees just the explicit call.
  log.Clear();
  scene->CreateTriggerSystem();
  EXPECT_EQ(scene->trigger_system, made);
  EXPECT_FALSE(log.Has("CreateTriggerSystem")) << log.text();
}

// A plain function that returns a constant, so the scene's start time can be compared exactly.
uint64_t FixedClock() { return 123456789; }

TEST(SceneRecord, SceneTimeStartsAtConstructionOnTheSceneClock) {
  Controller::SceneClock().SetSource(FixedClock);
  auto scene = NewScene();
  // The fixed source is taken away before the check, so the value compared is the one stored
  // during construction and later tests do not run on a stopped clock.
  Controller::SceneClock().SetSource(nullptr);
  EXPECT_EQ(scene->start_time, 123456789u);
}

// Gives each piece of shared data a recognisable value, copies it, then changes the default lights
// to show that the scene's own set does not follow.
TEST(SceneRecord, CopiesOfTheGlobalData) {
  auto defaults = MakeGLReleasable<Controller::SceneLights>();
  defaults->env_intensity = 0.5f;
  defaults->lights[0].cast_shadow = true;
  auto white = std::make_shared<GLTexture>();
  SceneParams::ExprPostprocessSets sets;
  sets["default"].resize(2);
  sets["default"][1].name = "jawOpen";

  const Controller::RiggingRetargeterBuffer rigging = kelo::test::RiggingBuffer();

  auto scene = NewScene();
  // Counted once the scene exists, so its first light set is already included. The copy puts
  // another set in its place, which leaves the number unchanged.
  const auto registered = Controller::GLReleasable::RegisteredObjects()->size();
  scene->CopyGlobalData(defaults, nlohmann::json{{"a", 1}}, nlohmann::json::array({2}), {{"white", white}}, sets,
                        rigging);

  // The scene draws with a set of its own, registered apart from the shared default set.
  const auto& lights = scene->light_system;
  EXPECT_EQ(lights.m_default_lights, defaults);
  ASSERT_NE(lights.m_current_lights, nullptr);
  EXPECT_NE(lights.m_current_lights, defaults);
  EXPECT_FLOAT_EQ(lights.m_current_lights->env_intensity, 0.5f);
  EXPECT_TRUE(lights.m_current_lights->lights[0].cast_shadow);
  EXPECT_EQ(Controller::GLReleasable::RegisteredObjects()->size(), registered);  // one set replaced another
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(lights.m_current_lights.get()));
  // A set shared with the defaults would now read 2.0; the scene's set must keep the 0.5 it was
  // given.
  defaults->env_intensity = 2.0f;
  EXPECT_FLOAT_EQ(lights.m_current_lights->env_intensity, 0.5f);

  EXPECT_EQ(scene->nan_materials, (nlohmann::json{{"a", 1}}));
  EXPECT_EQ(scene->nv_materials, nlohmann::json::array({2}));
  EXPECT_EQ(scene->share_textures.at("white"), white);
  ASSERT_EQ(scene->expression_postprocess.at("default").size(), 2u);
  EXPECT_EQ(scene->expression_postprocess.at("default")[1].name, "jawOpen");

  EXPECT_EQ(scene->retargeter_buffer.config, rigging.config);
  EXPECT_EQ(scene->retargeter_buffer.default_target_twohands_gestures, rigging.default_target_twohands_gestures);
  ASSERT_NE(scene->bvh_input_processor.internal_skeleton, nullptr);
  EXPECT_NE(scene->bvh_input_processor.internal_skeleton->Get(), nullptr);
}

// The bone map is what decides whether the input gets a skeleton; the rest of the rigging data is
// still copied.
TEST(SceneRecord, WithoutAnInternalBoneMapTheBVHInputHasNoSkeleton) {
  Controller::RiggingRetargeterBuffer rigging = kelo::test::RiggingBuffer();
  rigging.internal_bonemap.clear();
  auto scene = NewScene();
  // Null lights, null JSON and empty maps are accepted, so a caller can pass just the rigging
  // data.
  scene->CopyGlobalData(nullptr, nullptr, nullptr, {}, {}, rigging);
  EXPECT_EQ(scene->retargeter_buffer.internal_retarget_config, rigging.internal_retarget_config);
  EXPECT_EQ(scene->bvh_input_processor.internal_skeleton, nullptr);
}

// Without defaults the current set is not null but a full one, with its lights and coefficients
// already sized.
TEST(SceneRecord, WithoutDefaultLightsTheSceneHasAFreshSet) {
  auto scene = NewScene();
  const auto& current = scene->light_system.m_current_lights;
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(scene->light_system.m_default_lights, nullptr);
  EXPECT_EQ(current->lights.size(), 2u);
  EXPECT_EQ(current->sh.size(), Controller::SceneLights::kShCoefficients);
  EXPECT_FLOAT_EQ(current->post.exposure, 1.0f);
}

// Goes through the constructor instead of CopyGlobalData, with values chosen in the JSON so that
// they can be recognised in the scene.
TEST(SceneRecord, ASceneMadeWithTheGlobalDataCopiesIt) {
  auto global = kelo::test::GlobalData({{"globals.json", R"({"env_intensity": 0.25})"},
                                        {"bone_group.json", R"({"camera_focus_bone_name": "Head"})"}});
  auto scene = MakeGLReleasable<SceneParams>(global, -1);
  // The default set is the same object as the global one, while drawing uses the current set
  // checked next.
  EXPECT_EQ(scene->light_system.m_default_lights, global->scene_lights);
  ASSERT_NE(scene->light_system.m_current_lights, nullptr);
  EXPECT_FLOAT_EQ(scene->light_system.m_current_lights->env_intensity, 0.25f);
  EXPECT_EQ(scene->bone_group.camera_focus_bone_name, "Head");
  // Neither JSON text given above names this set, yet the scene must have it.
  EXPECT_EQ(scene->expression_postprocess.count("default"), 1u);
}

}  // namespace
