// The animator component's record: what a new one holds, its run controls and dumps, the
// transition-time setters, and that each library object it owns is deleted exactly once however
// the record is moved.
#include "modules/avt_components/behaviour/animator_component.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/avt_components/behaviour/animation_component.h"
#include "modules/avt_components/behaviour/camera_clip_mixer.h"
#include "modules/avt_components/behaviour/camera_component.h"
#include "tests/core/log_capture.h"
#include "tests/modules/avt_components/behaviour/animator_test_support.h"

namespace Controller {
namespace {

using test::Chain;
using test::HashOf;
using test::kRootSpineHead;
using T = ANIMATION_LAYER_TYPE;

// Values outside 0 to 4 share the name of type 0, so a name of "Normal" does not prove that the
// type was valid.
TEST(AnimationLayerType, NamesAndTheirFallback) {
  const struct {
    int32_t value;
    const char* name;
  } cases[] = {{-1, "Normal"},        {0, "Normal"},       {1, "HumanProcessor"}, {2, "GestureLeft"},
               {3, "GestureRight"},   {4, "HeadRotation"}, {5, "Normal"},         {99, "Normal"}};
  for (const auto& c : cases) EXPECT_EQ(AnimationLayerTypeToString(static_cast<T>(c.value)), c.name) << c.value;
}

TEST(AnimatorComponentRecord, ANewComponentHoldsTheDefaults) {
  AnimatorComponent animator;
  EXPECT_FALSE(animator.m_paused);
  // Its four library objects exist.
  EXPECT_EQ(PauseAnimatorController(animator.m_animator_uid), 1);
  // These calls return 1 when the library knows the id, so they test that the object exists and
  // not just that the id is not zero.
  EXPECT_EQ(BoneLocalToGlobal(animator.m_bone_uid), 1);
  EXPECT_EQ(GetBlendShapeSize(animator.m_bs_uid), 0);
  EXPECT_NE(animator.m_bs_pair_uid, 0u);

  // Both tables are indexed by the layer type's value: entries 2 and 3, the two hands, blend in
  // 0.1 s, while the others take longer.
  const float durations[] = {1.5f, 1.5f, 0.1f, 0.1f, 1.5f};
  const float fades[] = {1.0f, 0.5f, 0.1f, 0.1f, 1.0f};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const AnimatorDefulatParams& d = animator.m_default_params[i];
    EXPECT_FLOAT_EQ(d.duration, durations[i]);
    EXPECT_TRUE(d.isLoop);
    EXPECT_EQ(d.fps, 25.0f);
    EXPECT_EQ(d.internalLerp, 1.0f);
    EXPECT_FALSE(d.hasExitTime);
    EXPECT_EQ(d.exitTime, 0.75f);
    EXPECT_TRUE(d.fixedDuration);
    EXPECT_EQ(d.offset, 0.0f);
    EXPECT_EQ(d.interruptionSource, 0);
    EXPECT_FALSE(d.orderedInterruption);
    EXPECT_TRUE(d.canTransitionToSelf);
    EXPECT_EQ(d.sourceState, "AnyState");
    const SimpleTransition& fade = animator.m_transition_systems[i];
    EXPECT_FLOAT_EQ(fade.maxTransitionTime, fades[i]);
    EXPECT_EQ(fade.elapsedTime, 0.0f);
    EXPECT_EQ(fade.weight, 0.0f);
    EXPECT_EQ(fade.weightScale, 1.0f);
    EXPECT_TRUE(animator.m_animation_layers[i].empty());
  }
  // The face processor has a transition of its own outside the five, and its weight scale starts
  // at 0.6 instead of 1.
  const SimpleTransition& face = animator.m_face_processor_transition;
  EXPECT_EQ(face.maxTransitionTime, 1.0f);
  EXPECT_EQ(face.weight, 0.0f);
  EXPECT_FLOAT_EQ(face.weightScale, 0.6f);
  EXPECT_EQ(animator.m_current_gesture_anim_ids, (std::array<int32_t, 2>{0, 0}));
  EXPECT_TRUE(animator.m_gesture_anim_maps[0].empty() && animator.m_gesture_anim_maps[1].empty());
  EXPECT_TRUE(animator.m_bone_memories.empty());
}

TEST(AnimatorComponentRecord, RunControlsSetThePauseMark) {
  using Control = void (AnimatorComponent::*)();
  const struct {
    const char* name;
    Control control;
    bool paused;
  } cases[] = {{"StartAnimator", &AnimatorComponent::StartAnimator, false},
               {"PauseAnimator", &AnimatorComponent::PauseAnimator, true},
               {"StopAnimator", &AnimatorComponent::StopAnimator, true},
               {"ResetAnimator", &AnimatorComponent::ResetAnimator, false}};
  // Each control runs from both starting marks, which shows that it sets the mark and does not
  // toggle it.
  for (const bool pausedBefore : {false, true}) {
    for (const auto& c : cases) {
      AnimatorComponent animator;
      animator.m_paused = pausedBefore;
      kelo::test::LogCapture log;
      (animator.*c.control)();
      EXPECT_EQ(animator.m_paused, c.paused) << c.name;
      EXPECT_TRUE(log.Has(std::string(c.name) + ": animator uid = " + std::to_string(animator.m_animator_uid)))
          << log.text();
      // The library logs this text for an id it does not know, so its absence shows that the call
      // reached a living controller.
      EXPECT_FALSE(log.Has(") can not find")) << log.text();
    }
  }
}

// Reset rewinds the controller and makes its next update the new start of its time, so a reset
// component plays from the beginning whatever time it is given.
TEST(AnimatorComponentRecord, ResetPlaysFromTheStart) {
  AnimatorComponent animator;
  const auto layer = animator.AddAnimationLayer(T::Normal, 0, kRootSpineHead, HashOf(kRootSpineHead), {}, 1.0f,
                                                Constants::BlendingType::Override, false);
  ASSERT_TRUE(layer);
  ASSERT_NE(test::AddPoseState(animator, *layer, "walk", {{{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}}), 0u);
  const auto progress = [&] { return GetStateProgress(animator.m_animator_uid, layer->name.c_str(), "walk"); };
  // The first update only sets the start of the controller's time. The two after it carry the clip
  // to 1.6, which is 0.6 s in and past the half that the assertion asks for.
  UpdateAnimatorController(animator.m_animator_uid, 1.0);
  UpdateAnimatorController(animator.m_animator_uid, 1.4);
  UpdateAnimatorController(animator.m_animator_uid, 1.6);
  ASSERT_GT(progress(), 0.5f);

  animator.ResetAnimator();
  EXPECT_FALSE(animator.m_paused);
  // The clock jumps from 1.6 to 50. As this update is the new start, only the 0.2 s that follow
  // count; had the old start been kept, the jump of 48.4 s would have gone into the progress.
  UpdateAnimatorController(animator.m_animator_uid, 50.0);
  UpdateAnimatorController(animator.m_animator_uid, 50.1);
  UpdateAnimatorController(animator.m_animator_uid, 50.2);
  EXPECT_NEAR(progress(), 0.2f, 0.05f);  // a one-second clip, 0.2 s in

  // Stopping and starting again also plays from the beginning: 0.1 s after the update at 90.0 the
  // progress is near 0.1 and does not carry on from 0.2.
  animator.StopAnimator();
  animator.StartAnimator();
  UpdateAnimatorController(animator.m_animator_uid, 90.0);
  UpdateAnimatorController(animator.m_animator_uid, 90.1);
  EXPECT_NEAR(progress(), 0.1f, 0.05f);
}

TEST(AnimatorComponentRecord, DumpsComeBeforeTheirLine) {
  AnimatorComponent animator;
  kelo::test::LogCapture log;
  animator.PrintAnimator();
  animator.PrintSkeletonTree();
  const std::string text = log.text();
  // The quoted key appears in the dump itself, while the component's own line carries its method
  // name and the id, so the two can be told apart in one text.
  const size_t controllerDump = text.find("\"Animator\"");
  const size_t controllerLine = text.find("PrintAnimator: animator uid = " + std::to_string(animator.m_animator_uid));
  const size_t treeDump = text.find("\"NodeTrees\"");
  const size_t treeLine = text.find("PrintSkeletonTree: bone uid = " + std::to_string(animator.m_bone_uid));
  // The positions are checked before they are compared because npos is the largest size_t: a
  // missing later text would otherwise pass as coming after the earlier one.
  ASSERT_NE(controllerDump, std::string::npos) << text;
  ASSERT_NE(controllerLine, std::string::npos) << text;
  ASSERT_NE(treeDump, std::string::npos) << text;
  ASSERT_NE(treeLine, std::string::npos) << text;
  EXPECT_LT(controllerDump, controllerLine);
  EXPECT_LT(controllerLine, treeDump);
  EXPECT_LT(treeDump, treeLine);
}

TEST(AnimatorComponentRecord, TransitionTimesReachDefaultsAndExistingLayers) {
  AnimatorComponent animator;
  // Only the entry of the named type may change; its neighbours keep 1.5 and 0.1.
  EXPECT_TRUE(animator.SetAnimationLayerTransitionTime(T::Normal, 0.3f));
  EXPECT_FLOAT_EQ(animator.m_default_params[0].duration, 0.3f);
  EXPECT_FLOAT_EQ(animator.m_default_params[1].duration, 1.5f);
  EXPECT_FLOAT_EQ(animator.m_default_params[2].duration, 0.1f);

  // An existing layer's transitions take the new time: a fade into "run" is half done after half
  // of it.
  const auto layer = animator.AddAnimationLayer(T::Normal, 0, kRootSpineHead, HashOf(kRootSpineHead), {}, 1.0f,
                                                Constants::BlendingType::Override, false);
  ASSERT_TRUE(layer);
  const unsigned int controller = animator.m_animator_uid;
  ASSERT_NE(test::AddPoseState(animator, *layer, "idle", {{{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}}), 0u);
  ASSERT_NE(test::AddPoseState(animator, *layer, "run", {{{0, 0, 0}, {0, 3, 0}, {0, 1, 0}}}), 0u);
  ASSERT_NE(CreateParam(controller, 3, "go", 0.0f), 0u);
  // Made with 1.5 s on purpose of contrast: neither this value nor the 0.3 s set as the default
  // can give the half-way reading below, so that reading has to come from the setter reaching a
  // transition that already exists.
  ASSERT_NE(CreateTransition(controller, layer->name.c_str(), "AnyState", "run", 0, 0.75f, 1, 1.5f, 0.0f, 0, 0, 1), 0u);
  ASSERT_NE(CreateCondition(controller, layer->name.c_str(), "AnyState", "run", "go", 6, 1.0f), 0u);
  EXPECT_TRUE(animator.SetAnimationLayerTransitionTime(T::Normal, 0.4f));
  EXPECT_FLOAT_EQ(animator.m_default_params[0].duration, 0.4f);
  UpdateAnimatorController(controller, 0.0);
  UpdateAnimatorController(controller, 1.0);  // "idle" reached from the entry state
  ASSERT_EQ(SetParamValue(controller, "go", 1.0f), 1);
  // This frame takes up the trigger and starts the fade. At 1.2 it has run 0.199 s, which is 0.5
  // of 0.4 s; it would be 0.13 of 1.5 s or 0.66 of 0.3 s, both outside the tolerance.
  UpdateAnimatorController(controller, 1.001);
  UpdateAnimatorController(controller, 1.2);
  EXPECT_NEAR(GetTransitionProgress(controller, layer->name.c_str(), "run"), 0.5f, 0.05f);

  // Changes the fade kept in m_transition_systems, which is separate from the duration in
  // m_default_params that the layer setter changes.
  EXPECT_TRUE(animator.SetTransitionSystemMaxTransitionTime(T::GestureRight, 0.25f));
  EXPECT_EQ(animator.m_transition_systems[3].maxTransitionTime, 0.25f);
  EXPECT_TRUE(animator.SetHumanFaceProcessorMaxTransitionTime(2.0f));
  // The weight setter writes weightScale, not the current weight of the fade.
  EXPECT_TRUE(animator.SetHumanFaceProcessorWeight(0.9f));
  EXPECT_EQ(animator.m_face_processor_transition.maxTransitionTime, 2.0f);
  EXPECT_EQ(animator.m_face_processor_transition.weightScale, 0.9f);
}

TEST(AnimatorComponentRecord, TypesOutsideTheFiveAreRefused) {
  AnimatorComponent animator;
  // An untouched component supplies the expected values, so the check does not repeat the default
  // tables.
  const AnimatorComponent fresh;
  // Covers the value just below the range, the one just past its end and one far outside.
  for (const int32_t value : {-1, 5, 99}) {
    kelo::test::LogCapture log;
    const T type = static_cast<T>(value);
    EXPECT_FALSE(animator.SetTransitionSystemMaxTransitionTime(type, 3.0f));
    EXPECT_FALSE(animator.SetAnimationLayerTransitionTime(type, 3.0f));
    EXPECT_TRUE(log.Has("SetAnimationLayerTransitionTime: invalid layer type = " + std::to_string(value)))
        << log.text();
  }
  // All five entries are compared, since a bad index that was clamped or wrapped would have landed
  // in one of them.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(animator.m_default_params[i].duration, fresh.m_default_params[i].duration);
    EXPECT_EQ(animator.m_transition_systems[i].maxTransitionTime, fresh.m_transition_systems[i].maxTransitionTime);
  }
}

// The library objects an animator owns, as handles that name nothing once they are deleted.
struct Owned {
  // Plain copies of the ids. They own nothing, so they can still be asked about after the animator
  // is gone.
  unsigned int controller, tree, blendShape, pair, dynamicBones;
  std::vector<unsigned int> memories;
};

// Gives an animator one object of each kind that it must delete, beyond the ones it is born with,
// and notes their ids. It uses EXPECT because the ASSERT macros work only in functions that return
// void.
Owned Fill(AnimatorComponent& animator) {
  EXPECT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(kRootSpineHead), kRootSpineHead, 75));
  EXPECT_TRUE(animator.MergeBoneToSkeletonTree(HashOf(Chain(2, "Tail")), Chain(2, "Tail"), 75));
  Owned owned{animator.m_animator_uid, animator.m_bone_uid, animator.m_bs_uid, animator.m_bs_pair_uid,
              CreateDynamicBoneController(animator.m_bone_uid), {}};
  EXPECT_NE(owned.dynamicBones, 0u);
  // Recording the controller here hands it to the animator, which deletes it along with its own
  // objects. The key has the form instance_handle_, here instance 1 and handle 2.
  animator.m_dynamic_bones["1_2_"].controllers[DYNAMIC_BONE_TYPE::Default] = owned.dynamicBones;
  // The two merged skeletons have different hashes, so each gets a memory of its own.
  for (const auto& [hash, memory] : animator.m_bone_memories) owned.memories.push_back(memory->memoryUid);
  EXPECT_EQ(owned.memories.size(), 2u);
  return owned;
}

// Asks each object for something that returns 1 only if its id is known. The calls are not free of
// effects, as the controller ends up paused, but none of them deletes anything.
bool Alive(const Owned& o) {
  kelo::test::LogCapture quiet;
  bool alive = PauseAnimatorController(o.controller) == 1 && BoneLocalToGlobal(o.tree) == 1 &&
               ResetBlendShape(o.blendShape) == 1 && SetTeleportModeDynamicBoneController(o.dynamicBones, 0) == 1;
  for (const unsigned int m : o.memories) alive = alive && CopyBoneToMemoryDeltaMat12(o.tree, m) == 1;
  return alive;
}

// A delete returns 0 for an id that is already gone. On a living object the same call would delete
// it and make the result false, so this may be asked only after the owner should have let go.
bool Gone(const Owned& o) {
  kelo::test::LogCapture quiet;
  bool gone = DeleteAnimatorController(o.controller) == 0 && DeleteBone(o.tree) == 0 &&
              DeleteBlendShape(o.blendShape) == 0 && DeleteDynamicBoneController(o.dynamicBones) == 0;
  for (const unsigned int m : o.memories) gone = gone && DeleteBoneAnimationMemory(m) == 0;
  return gone;
}

TEST(AnimatorComponentLifetime, DestructionDeletesEveryLibraryObjectOnce) {
  // The optional lets the test end the animator's life at a chosen line, with reset, while the log
  // is being watched.
  std::optional<AnimatorComponent> animator(std::in_place);
  const Owned owned = Fill(*animator);
  // Shows that the ids were valid beforehand; without this, Gone would also hold for objects that
  // had not been created.
  ASSERT_TRUE(Alive(owned));
  kelo::test::LogCapture log;
  animator.reset();
  EXPECT_FALSE(log.Has(") can not find")) << log.text();  // nothing deleted twice, nothing missing
  EXPECT_TRUE(Gone(owned));
}

TEST(AnimatorComponentLifetime, AMoveHandsTheObjectsOver) {
  kelo::test::LogCapture log;  // a second delete of anything would say "can not find"
  // Declared outside the block so that the ids outlive the animators and can be checked after the
  // destructors have run.
  Owned first, second;
  {
    AnimatorComponent a;
    first = Fill(a);
    AnimatorComponent b(std::move(a));
    EXPECT_EQ(b.m_animator_uid, first.controller);
    EXPECT_EQ(b.m_bone_memories.size(), 2u);
    // The moved-from record is read on purpose: with a zero id and empty maps its destructor has
    // nothing left to delete, which is what keeps b's objects alive.
    EXPECT_EQ(a.m_animator_uid, 0u);
    EXPECT_TRUE(a.m_bone_memories.empty());
    EXPECT_TRUE(a.m_dynamic_bones.empty());

    AnimatorComponent c;
    second = Fill(c);
    // Assignment has to delete what c holds before taking over b's ids, or c's first set would be
    // left in the library with no owner.
    c = std::move(b);  // c's own objects go now
    // Read before Gone is called, because Gone tries to delete missing ids and so can draw the
    // very line looked for here. The log is cleared below for the same reason, before the
    // destructors run.
    EXPECT_FALSE(log.Has(") can not find")) << log.text();
    EXPECT_TRUE(Gone(second));
    EXPECT_TRUE(Alive(first));
    EXPECT_EQ(c.m_animator_uid, first.controller);
    // Looking a memory up by skeleton hash still works after two moves, so the map came over with
    // its contents and not just the ids.
    EXPECT_NE(c.GetBoneMemory(HashOf(kRootSpineHead)), nullptr);
    log.Clear();
  }
  // All three animators have ended by now, but only c still held objects.
  EXPECT_FALSE(log.Has(") can not find")) << log.text();
  EXPECT_TRUE(Gone(first));

  // A growing array moves its records again and again; each object still goes once.
  std::vector<Owned> owners;
  {
    std::vector<AnimatorComponent> store;
    // No space is reserved, so growing to nine elements moves the earlier ones. The reference from
    // emplace_back is used by Fill at once, before the next call can move that element.
    for (int i = 0; i < 9; ++i) owners.push_back(Fill(store.emplace_back()));
    for (const Owned& o : owners) EXPECT_TRUE(Alive(o));
    log.Clear();
  }
  EXPECT_FALSE(log.Has(") can not find")) << log.text();
  for (const Owned& o : owners) EXPECT_TRUE(Gone(o));
}

TEST(AnimationRecords, ComponentsAndTheCameraMixerStartEmpty) {
  const auto animation = MakeGLReleasable<AnimationComponent>();
  EXPECT_EQ(animation->m_type, ComponentType::Animation);
  EXPECT_EQ(animation->anim_type, Constants::AnimationType::Body);
  EXPECT_EQ(animation->anim_id, -1);
  EXPECT_EQ(animation->anim_data.frame_num, 0);
  // A rate and loop of zero let the layer type's defaults fill in when the animation is added,
  // while a frame count still at zero would be refused.
  EXPECT_EQ(animation->anim_data.fps, 0);
  EXPECT_EQ(animation->anim_data.isLoop, 0);
  EXPECT_EQ(animation->anim_data.anim_translate, nullptr);
  EXPECT_FALSE(animation->anim_data.compatible_mode);
  EXPECT_EQ(animation->bone_map.hashCode, 0u);
  EXPECT_EQ(animation->package, nullptr);

  const auto camera = MakeGLReleasable<CameraComponent>();
  EXPECT_EQ(camera->m_type, ComponentType::Camera);
  EXPECT_EQ(camera->camera_template_type, 12);
  EXPECT_EQ(camera->fps, 25.0f);
  EXPECT_TRUE(camera->isLoop && camera->internalLerp);
  EXPECT_EQ(camera->projectMode, Constants::ProjectMode::Perspective);
  EXPECT_TRUE(camera->anim_json.is_null());

  const CameraClipMixer mixer;
  EXPECT_TRUE(mixer.enable);
  EXPECT_FALSE(mixer.paused);
  EXPECT_EQ(mixer.project_mode, Constants::ProjectMode::Perspective);
  // Joined with a bitwise or, the ids give 0 only if every one of them is 0.
  EXPECT_EQ(mixer.clipmixer_uid_Perspective | mixer.clipmixer_uid_Orthographic | mixer.camera_uid |
                mixer.camera_pair_uid_Perspective | mixer.camera_pair_uid_Orthographic,
            0u);
  EXPECT_TRUE(mixer.camera_matrix_data.empty() && mixer.camera_lookat_data.empty());
  EXPECT_TRUE(mixer.bound_project_modes.empty() && mixer.lock_look_at_by_handle.empty() &&
              mixer.lock_y_offset_by_handle.empty());
  EXPECT_FLOAT_EQ(mixer.fov, 8.6f);
  EXPECT_EQ(mixer.unit_name_prefix, "clipMixUnit_Camera_");
  EXPECT_EQ(mixer.default_params.sourceState, "AnyState");
  EXPECT_EQ(mixer.current_handle, 0);

  // The arguments go in by position, so the two ids, the two names and the two numbers differ from
  // each other; swapping a pair of them would fail one of the checks below.
  const AnimLayerClipState state(T::GestureRight, {1, 0}, 0.5f, Constants::BlendingType::Additive, 3, true, 7,
                                 "GestureRight_param_9", "GestureRight_state_9", true, 40.0f);
  EXPECT_EQ(state.layer_type, T::GestureRight);
  EXPECT_EQ(state.bone_mask, (std::vector<int>{1, 0}));
  EXPECT_EQ(state.blending_type, Constants::BlendingType::Additive);
  EXPECT_EQ(state.layer_id, 3);
  EXPECT_TRUE(state.query_layer_id);
  EXPECT_EQ(state.gesture_id, 7);
  EXPECT_EQ(state.param_name, "GestureRight_param_9");
  EXPECT_EQ(state.state_name, "GestureRight_state_9");
  EXPECT_TRUE(state.has_expression);
  EXPECT_EQ(state.head_rotate_angle, 40.0f);
}

}  // namespace
}  // namespace Controller
