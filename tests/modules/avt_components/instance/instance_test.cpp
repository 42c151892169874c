/*
 * Checks how an avatar instance is built from a scene, what its fresh state holds, and what
 * remains after it is destroyed or fails to build. The constructor takes its values from the
 * scene, so a test edits the scene first and makes the instance afterwards. Log lines are written
 * while the constructor or destructor runs, so the capture has to be open before that call.
 * Entities and releasable GL objects are looked up through static accessors rather than the
 * fixture, so what one test takes from them must be given back for the next.
 */
#include "modules/avt_components/instance/instance.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/ecs/avatar_entity_manager.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/rigging/rigging_fixtures.h"

namespace {

using Controller::Instance;
using Controller::SceneParams;

// GoogleTest builds a new fixture object for each test, so edits to the scene do not carry over to
// the next one.
class Instances : public ::testing::Test {
 protected:
  // The id only shows up in log lines and in the instance's own field here. Tests that search the
  // log for it pass a distinct value such as 3 or 5.
  std::shared_ptr<Instance> NewInstance(int id_deprecated = -1) {
    return std::make_shared<Instance>(scene, nullptr, id_deprecated);
  }

  std::shared_ptr<SceneParams> scene = Controller::MakeGLReleasable<SceneParams>(nullptr, -1);
};

TEST_F(Instances, EachTakesItsOwnEntityAndLogsIt) {
  kelo::test::LogCapture log;
  auto first = NewInstance();
  auto second = NewInstance();
  EXPECT_TRUE(first->entity);
  EXPECT_TRUE(second->entity);
  EXPECT_NE(first->entity, second->entity);
  EXPECT_EQ(first->id_deprecated, -1);
  EXPECT_EQ(second->id_deprecated, -1);
  EXPECT_TRUE(Kelo::FEntityManager::Get().IsAlive(first->entity));
  // Both lines are matched by entity id, one for each instance, so a line written for the other
  // instance cannot satisfy the check.
  EXPECT_TRUE(log.Has(fmt::format("Instance: entity_id = {}, id_deprecated = -1", second->entity.getId())))
      << log.text();
  EXPECT_TRUE(log.Has(fmt::format("ResetFaceCaptureData: reset face capture data, instance {}", first->entity.getId())))
      << log.text();
}

TEST_F(Instances, TheScenesAnimationSystemSharesEachAnimator) {
  auto first = NewInstance();
  auto second = NewInstance();
  ASSERT_NE(first->state->animator, nullptr);
  // Pointers are compared, not contents: the scene's system must hand back the very animator the
  // state holds, or the two would advance separately.
  EXPECT_EQ(scene->animation_system.AnimatorOf(first->entity), first->state->animator);
  EXPECT_EQ(scene->animation_system.AnimatorOf(second->entity), second->state->animator);
  EXPECT_NE(first->state->animator, second->state->animator);
}

TEST_F(Instances, NewStateDefaults) {
  auto instance = NewInstance();
  ASSERT_NE(instance->state, nullptr);
  const Instance::State& s = *instance->state;

  // The registry is keyed by the object's raw address, so a count of 1 means this state registered
  // itself.
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(instance->state.get()));
  // Every dirty flag is set, so the first frame recomputes components, transforms and looks.
  EXPECT_TRUE(s.component_state_dirty);
  EXPECT_TRUE(s.appearance_dirty);
  EXPECT_TRUE(s.transform_dirty);
  EXPECT_TRUE(s.items_dirty);
  EXPECT_TRUE(s.bone_collision_dirty);
  // This flag is the exception and starts clear; the list of composition targets starts empty as
  // well.
  EXPECT_FALSE(s.composition_dirty);

  // The default scene's map gives 67 entries, the same sum as the case 46 + 11 + 10 + 0 in the
  // blendshape test below.
  EXPECT_EQ(s.tracked_expression, std::vector<float>(67, 0.0f));
  EXPECT_EQ(s.facepup_group_set, (std::map<std::string, bool>{{"Eye", false}, {"Face", false}, {"Mouth", false},
                                                              {"Nose", false}}));
  EXPECT_TRUE(s.visible);
  EXPECT_TRUE(s.enable_animation_track);
  EXPECT_TRUE(s.enable_face_processor_rotate_head);
  EXPECT_FALSE(s.enable_human_anim_driver);
  EXPECT_NE(s.animator, nullptr);
  EXPECT_EQ(s.face_processor_type, 1);
  EXPECT_EQ(s.face_processor_track_id, -1);
  EXPECT_EQ(s.body_root_bone_index, -1);
  EXPECT_EQ(s.composition_size, 1024u);
  EXPECT_TRUE(s.composition_targets.empty());
  EXPECT_EQ(s.gesture_types, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(s.transform_moving, std::vector<bool>(6, false));
  EXPECT_EQ(s.transform_target, std::vector<float>(6, 0.0f));
  EXPECT_EQ(s.model_move_range_min, glm::vec3(-200, -600, -3000));
  EXPECT_EQ(s.model_move_range_max, glm::vec3(200, 800, 600));
  // FLT_MIN is the smallest positive normal float, not the most negative one, so this range admits
  // positive scales only.
  EXPECT_EQ(s.head_scale_range, glm::vec2(FLT_MIN, FLT_MAX));
  EXPECT_FLOAT_EQ(s.head_scale, 1.0f);
  EXPECT_FLOAT_EQ(s.eye_uv_scale, 1.75f);
  EXPECT_EQ(s.head_rot_z_range, glm::vec2(-180, 180));
  EXPECT_EQ(s.deformation_config_name, "default");
  EXPECT_EQ(s.model_matrix, glm::mat4(1.0f));
  // A zero argument clears the diagonal too, so this is the all-zero matrix and not the identity
  // that model_matrix starts with.
  EXPECT_EQ(s.mvp_matrix, glm::mat4(0.0f));
  EXPECT_EQ(s.face_view_matrix, glm::mat4(0.0f));
  for (const glm::mat4& m : s.feature_rest_matrices) EXPECT_EQ(m, glm::mat4(1.0f));
  ASSERT_EQ(s.feature_pose_rows_a.size(), 9u);
  ASSERT_EQ(s.feature_pose_rows_b.size(), 15u);
  // The 15 rows are five groups of three, each the top three rows of an identity matrix. Row 7,
  // for example, has 7 % 3 = 1 and is (0, 1, 0, 0).
  for (size_t i = 0; i < s.feature_pose_rows_b.size(); ++i) {
    glm::vec4 row(0.0f);
    row[int(i % 3)] = 1.0f;
    EXPECT_EQ(s.feature_pose_rows_b[i], row) << "row " << i;
  }
  EXPECT_EQ(s.pupil_target_hsv, glm::vec4(1.0f));
  EXPECT_EQ(s.avg_main_color, glm::vec3(1.0f));
  EXPECT_FLOAT_EQ(s.color_change_items.max_load_factor(), 1.0f);
  EXPECT_FLOAT_EQ(s.alpha_values.max_load_factor(), 1.0f);
  EXPECT_EQ(s.mvp_uniform_buffer, 0u);
  EXPECT_EQ(s.flip_mvp_uniform_buffer, 0u);
}

TEST_F(Instances, StateTakesItsOwnCopyOfTheScenesValues) {
  // These must be set before the instance is made, because the state copies them during
  // construction.
  scene->avg_head_color = glm::vec3(0.1f, 0.2f, 0.3f);
  scene->skin_spec_intensity = 0.25f;
  scene->color_change_items["hair_color"].intensity = 0.5f;
  auto instance = NewInstance();
  Instance::State& s = *instance->state;

  EXPECT_EQ(s.avgHeadColor, glm::vec3(0.1f, 0.2f, 0.3f));
  // One scene colour fills both the average and the target colour of the state.
  EXPECT_EQ(s.targetHeadColor, glm::vec3(0.1f, 0.2f, 0.3f));
  EXPECT_FLOAT_EQ(s.skin_spec_intensity, 0.25f);
  ASSERT_EQ(s.color_change_items.size(), 9u);
  EXPECT_FLOAT_EQ(s.color_change_items.at("hair_color").intensity, 0.5f);

  // Each side is now changed in turn: the scene's hair intensity goes to 0.75 while the state
  // keeps 0.5, and the state's iris mode goes to 2 while the scene keeps 1. Shared storage would
  // fail one of the two checks.
  scene->color_change_items["hair_color"].intensity = 0.75f;
  s.color_change_items["iris_color"].mode = 2;
  EXPECT_FLOAT_EQ(s.color_change_items.at("hair_color").intensity, 0.5f);
  EXPECT_EQ(scene->color_change_items.at("iris_color").mode, 1);
}

TEST_F(Instances, RetargeterIsInitialisedOnlyFromTheScenesRiggingFiles) {
  auto without = NewInstance();
  kelo::test::LogCapture log;
  // A retargeter that was not initialised answers -1 and logs the reason.
  EXPECT_EQ(without->state->retargeter.GetTargetFollowMode(), -1);
  EXPECT_TRUE(log.Has("retargeter hasn't been inited! Nothing happened.")) << log.text();

  scene->retargeter_buffer = kelo::test::RiggingBuffer();
  auto with = NewInstance();
  // Drops the message left by the first query, which would otherwise make the negative log check
  // below fail.
  log.Clear();
  EXPECT_NE(with->state->retargeter.GetTargetFollowMode(), -1);
  EXPECT_FALSE(log.Has("hasn't been inited")) << log.text();
  EXPECT_FALSE(with->state->enable_human_anim_driver);

  // Without "rigging/config.json" the other files are not used.
  scene->retargeter_buffer.config.clear();
  EXPECT_EQ(NewInstance()->state->retargeter.GetTargetFollowMode(), -1);
}

TEST_F(Instances, TrackedExpressionHasOneZeroPerBlendshapeOfTheScenesMap) {
  struct Case {
    int basic, oral, tongue, ext;
    size_t zeros;
  };
  // The expected length is the sum of the four counts, for example 52 + 0 + 10 + 3 = 65. With all
  // counts zero the vector is empty.
  for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{46, 11, 10, 0, 67}, Case{52, 0, 10, 3, 65}}) {
    SCOPED_TRACE(c.zeros);
    scene->bs_map = Controller::BSMap(Controller::BS_MAP_FROM_DATA, c.basic, c.oral, c.tongue, c.ext, {});
    auto instance = NewInstance();
    EXPECT_EQ(instance->state->tracked_expression, std::vector<float>(c.zeros, 0.0f));
    EXPECT_EQ(instance->state->bs_map.m_from_type, Controller::BS_MAP_FROM_DATA);
    EXPECT_EQ(instance->state->bs_map.m_num_basic_facial_bs, c.basic);
  }
}

TEST_F(Instances, DestructionLogsAndFreesTheEntity) {
  kelo::test::LogCapture log;
  auto instance = NewInstance(3);
  // The entity is copied out first, since the instance that holds it is gone after the reset.
  const Kelo::Entity entity = instance->entity;
  std::shared_ptr<Instance::State> kept = instance->state;
  // This was the only owner of the instance, so the destructor runs here even though its state is
  // still held by another pointer.
  instance.reset();
  EXPECT_FALSE(Kelo::FEntityManager::Get().IsAlive(entity));
  EXPECT_TRUE(log.Has(fmt::format("~Instance: entity_id = {}, id_deprecated = 3", entity.getId()))) << log.text();
  // The state lives on with whoever still holds it.
  EXPECT_TRUE(Controller::GLReleasable::RegisteredObjects()->count(kept.get()));
}

TEST_F(Instances, WithoutASceneNoInstanceIsMade) {
  kelo::test::LogCapture log;
  // The constructor is called directly because the helper passes the fixture's scene. The log line
  // is written before the exception leaves.
  EXPECT_THROW(Instance(nullptr, nullptr, 4), std::invalid_argument);
  EXPECT_TRUE(log.Has("Instance: no scene, id_deprecated = 4")) << log.text();
}

TEST_F(Instances, WithoutAFreeEntityNoInstanceIsMadeAndNoneIsLost) {
  // Take every entity that is left.
  std::vector<Kelo::Entity> taken;
  // An entity that converts to false marks an exhausted manager and ends the loop.
  for (Kelo::Entity e = Kelo::FEntityManager::Get().Create(); e; e = Kelo::FEntityManager::Get().Create())
    taken.push_back(e);
  ASSERT_FALSE(taken.empty());
  // Counted after the scene exists, so only a state made by the failing constructor could change
  // the number.
  const auto registered = Controller::GLReleasable::RegisteredObjects()->size();

  kelo::test::LogCapture log;
  EXPECT_THROW(NewInstance(5), std::runtime_error);
  EXPECT_TRUE(log.Has("Instance: no entity left, id_deprecated = 5")) << log.text();
  EXPECT_EQ(Controller::GLReleasable::RegisteredObjects()->size(), registered);  // no state was made

  // The manager outlives this test, so the entities have to go back or later tests could not make
  // an instance.
  Kelo::FEntityManager::Get().Destroy(taken.size(), taken.data());
  auto instance = NewInstance();
  EXPECT_TRUE(instance->entity);
}

}  // namespace
