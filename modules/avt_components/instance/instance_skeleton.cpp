// The instance's skeleton pose of the frame, rebuilt from the bind pose in a fixed order:
// animation, blendshape parameters, matrices, shaping, face tracking, arm collision, dynamic
// bones, then the bone memories and the matrices later steps read. Bones are named through the
// scene's generic bone keys; a bone the tree lacks keeps the caller's default.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/rigging/rigging_skeleton.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {
namespace {

// The heel name of a scene heel level; null for levels without heels.
const char* HeelName(int32_t level) {
  static constexpr const char* kNames[] = {nullptr, "lowHeel", "midHeel", "highHeel"};
  return level >= 1 && level <= 3 ? kNames[level] : nullptr;
}

glm::vec3 LocalTranslation(const AnimatorComponent& animator, const std::string& bone) {
  glm::vec3 t(0.0f);
  animator.GetBoneLocalTranslationFromSkeletonTree(bone, glm::value_ptr(t));
  return t;
}

glm::vec3 LocalScale(const AnimatorComponent& animator, const std::string& bone) {
  glm::vec3 v(1.0f);
  animator.GetBoneLocalScaleFromSkeletonTree(bone, glm::value_ptr(v));
  return v;
}

glm::vec4 LocalRotation(const AnimatorComponent& animator, const std::string& bone) {
  glm::vec4 q(0.0f, 0.0f, 0.0f, 1.0f);
  animator.GetBoneLocalRotationFromSkeletonTree(bone, glm::value_ptr(q));
  return q;
}

// The camera the scene renders with: the animated one while camera animations are bound.
glm::vec3 ActiveCameraPosition(const SceneParams& scene) {
  return scene.has_camera_animation ? scene.anim_camera_position : scene.render_camera_position;
}

// A global scale that the animation made zero cannot be divided by: that axis counts as unchanged.
float ScaleRatio(float after, float before) {
  const float r = after / before;
  return before != 0.0f && std::isfinite(r) ? r : 1.0f;
}

// Root matrix, deformation, heel and the per-bone transform tables, on the current local pose.
void ApplyShaping(AnimatorComponent& animator, const glm::mat4& root, const Instance::State& s,
                  const SceneParams& scene, Constants::RENDER_MODE mode) {
  animator.SetRootBoneLocalMat(root);
  animator.UpdateDeformation(mode == Constants::RENDER_MODE::AR);
  if (const char* heel = HeelName(scene.heel_level)) {
    const auto& heels = scene.bone_group.HighHeeledBoneData;
    if (const auto it = heels.find(heel); it != heels.end()) animator.TransformSkeletonMat(it->second);
  }
  animator.TransformSkeletonTRS(s.bone_rotation_scale_transforms, 1);
  animator.TransformSkeletonTRS(s.bone_translation_transforms, 0);
}

// The collision skeleton takes the animator's local pose, pushes the arms out of the body and
// gives the pose back.
void SolveArmCollision(AnimatorComponent& animator, Rigging::Skeleton& skeleton) {
  const int count = skeleton.GetBoneCount();
  for (int i = 0; i < count; ++i) {
    const std::string name = skeleton.GetBoneName(i);
    const glm::vec4 q = LocalRotation(animator, name);
    skeleton.SetBoneLocalTR(name, LocalTranslation(animator, name), glm::quat(q.w, q.x, q.y, q.z));
  }
  skeleton.UpdateGlobalPose();
  skeleton.SolveArmCollision();
  for (int i = 0; i < count; ++i) {
    const std::string name = skeleton.GetBoneName(i);
    glm::vec3 t(0.0f);
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    skeleton.GetBoneLocalTR(name, t, q);
    const glm::vec4 rotation(q.x, q.y, q.z, q.w);
    animator.SetBoneLocalRotationToSkeletonTree(name, glm::value_ptr(rotation));
    animator.SetBoneLocalTranslationToSkeletonTree(name, glm::value_ptr(t));
  }
}

// The first three rows of head x rest, row by row, into four rows of the buffer from `at`.
void WritePoseRows(std::vector<glm::vec4>& rows, size_t at, const glm::mat4& head, const glm::mat4& rest) {
  if (at + 3 > rows.size()) return;
  const glm::mat4 pose = head * rest;
  for (int r = 0; r < 3; ++r) rows[at + r] = glm::vec4(pose[0][r], pose[1][r], pose[2][r], pose[3][r]);
}

}  // namespace

void Instance::ResetSkeletonTreeToOriginal() {
  AnimatorComponent* animator = state->animator.get();
  if (!animator) return;
  animator->ResetSkeletonTreeToLocalOrigin();
  animator->ResetBlendShapeTree();
  // The bind pose in the model's own space, whatever root the last frame left.
  animator->SetRootBoneLocalMat(glm::mat4(1.0f));
  animator->SkeletonTreeLocalToGlobal();
}

void Instance::UpdateSkeletonTreeByDeformation(std::shared_ptr<SceneParams> scene, Constants::RENDER_MODE mode) {
  AnimatorComponent* animator = state->animator.get();
  if (!animator || !scene) return;
  animator->ResetSkeletonTreeToLocalOrigin();
  animator->ResetBlendShapeTree();
  ComputeBlendshapeParams(scene);
  // In the model's own space, as the bind pose: the model matrix places these positions.
  ApplyShaping(*animator, glm::mat4(1.0f), *state, *scene, mode);
  animator->SkeletonTreeLocalToGlobal();
}

void Instance::UpdateSkeletonTreeAndMVP(std::shared_ptr<SceneParams> scene, double time, double delta_time,
                                        Constants::RENDER_MODE mode, const glm::mat4& view, const glm::mat4& projection,
                                        const glm::mat4& flip_view, const glm::mat4& flip_projection) {
  State& s = *state;
  AnimatorComponent* animator = s.animator.get();
  if (!animator || !scene) return;
  auto& names = scene->bone_group.bone_name_map;
  const std::string& root = names["Root_M"];
  const std::string& global = names["Global_M"];

  animator->ResetSkeletonTreeToLocalOrigin();
  animator->ResetBlendShapeTree();
  const glm::vec3 root_before = LocalTranslation(*animator, root);

  const int32_t face_tracked = s.face_tracked;
  const auto& rotate_bones = scene->bone_group.face_processor_masked_bone_rotate;
  const auto& translate_bones = scene->bone_group.face_processor_masked_bone_translate;
  if (face_tracked > 0) {
    s.masked_bone_rotations.clear();
    for (const auto& bone : rotate_bones) s.masked_bone_rotations.push_back(LocalRotation(*animator, bone));
    s.masked_bone_translations.clear();
    for (const auto& bone : translate_bones) s.masked_bone_translations.push_back(LocalTranslation(*animator, bone));
  }

  animator->UpdateAnimation(mode, time, delta_time, s.enable_human_anim_driver, s.body_tracked, s.body_pose_data, 0,
                            s.gesture_types, s.enable_animation_track, s.face_rotation);
  ComputeBlendshapeParams(scene);
  s.root_translation_delta = LocalTranslation(*animator, root) - root_before;
  UpdateMVPMatrix(scene, mode, view, projection, flip_view, flip_projection);
  const glm::vec3 global_before = LocalScale(*animator, global);

  if (face_tracked > 0) {
    for (size_t i = 0; i < rotate_bones.size() && i < s.masked_bone_rotations.size(); ++i)
      animator->SetBoneLocalRotationToSkeletonTree(rotate_bones[i], glm::value_ptr(s.masked_bone_rotations[i]));
    for (size_t i = 0; i < translate_bones.size() && i < s.masked_bone_translations.size(); ++i)
      animator->SetBoneLocalTranslationToSkeletonTree(translate_bones[i],
                                                      glm::value_ptr(s.masked_bone_translations[i]));
  }

  PostProcessSkeletonTree(scene, time, delta_time, mode);
  if (s.self_collision_enabled && s.collision_skeleton) SolveArmCollision(*animator, *s.collision_skeleton);

  const glm::vec3 global_after = LocalScale(*animator, global);
  s.global_scale_ratio =
      glm::vec3(ScaleRatio(global_after.x, global_before.x), ScaleRatio(global_after.y, global_before.y),
                ScaleRatio(global_after.z, global_before.z));
  animator->SkeletonTreeLocalToGlobal();
  UpdateDynamicBone(scene, delta_time, mode);
  animator->SkeletonTreeGlobalToDelta();
  animator->CopyToBoneMemory();

  s.head_delta_matrix = glm::mat4(1.0f);
  animator->GetBoneDeltaMatFromSkeletonTree(names["Head_M"], glm::value_ptr(s.head_delta_matrix));
  // Rigid hair follows the head bone.
  s.hair_matrix = s.head_delta_matrix;
  UpdateFeaturePose();
}

void Instance::PostProcessSkeletonTree(std::shared_ptr<SceneParams> scene, double, double delta_time,
                                       Constants::RENDER_MODE mode) {
  State& s = *state;
  AnimatorComponent* animator = s.animator.get();
  if (!animator || !scene) return;
  ApplyShaping(*animator, s.RootBoneMatrix(), s, *scene, mode);
  auto& names = scene->bone_group.bone_name_map;
  const std::string& root = names["Root_M"];
  const std::string& head = names["Head_M"];
  const std::string& left_eye = names["Eye_L"];
  const std::string& right_eye = names["Eye_R"];
  animator->TransformSleletonByFaceProcessor(mode, delta_time, s.enable_animation_track,
                                             s.enable_face_processor_rotate_head, s.enable_human_anim_driver,
                                             s.body_tracked, s.face_tracked, s.face_rotation, s.face_root_matrix,
                                             s.face_head_matrix, s.face_eye_matrix, root, head, left_eye, right_eye);
  if (mode != Constants::RENDER_MODE::Normal || !s.enable_focus_eye_to_camera) return;
  // A model matrix without an inverse (a zero scale) has no camera position in model space.
  const float det = glm::determinant(s.model_matrix);
  if (!std::isfinite(det) || det == 0.0f) return;
  const glm::vec3 camera = glm::vec3(glm::inverse(s.model_matrix) * glm::vec4(ActiveCameraPosition(*scene), 1.0f));
  animator->FocusEyeToCamera(camera, s.focus_eye_params.x, s.focus_eye_params.y, s.focus_eye_params.z, left_eye,
                             right_eye);
}

void Instance::UpdateFeaturePose() {
  State& s = *state;
  if (!s.feature_pose_enabled) return;
  const glm::mat4& head = s.head_delta_matrix;
  size_t at = 0;
  for (const int rest : {2, 0, 1}) {
    WritePoseRows(s.feature_pose_rows_a, at, head, s.feature_rest_matrices[rest]);
    at += 3;
  }
  at = 0;
  for (const int rest : {7, 5, 3, 4, 6}) {
    WritePoseRows(s.feature_pose_rows_b, at, head, s.feature_rest_matrices[rest]);
    at += 3;
  }
}

void Instance::CreateBodyTrackLayer(bool recreate) {
  State& s = *state;
  AnimatorComponent* animator = s.animator.get();
  if (!animator) return;
  if (recreate) animator->RemoveAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0);
  if (animator->ExistAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor)) return;
  const std::string& bonemap = s.retargeter.GetTargetBonemapData();
  const uint64_t hash = s.retargeter.GetTargetBonemapHashCode();
  if (hash == 0 || bonemap.empty()) return;
  animator->AddAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0, bonemap, hash, {}, 0.0f,
                              Constants::BlendingType::Override, true);
}

}  // namespace Controller
