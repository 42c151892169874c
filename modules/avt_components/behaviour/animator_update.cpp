// An animator component's frame: the controller advances, the tracking layers follow body
// tracking, hand gestures and head rotation with their fades, the layers are mixed onto the tree
// and the blendshape target, and face tracking corrects head, root and eyes afterwards.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/avatar_math.h"

namespace Controller {

namespace {

using T = ANIMATION_LAYER_TYPE;
using H = Constants::HeadRotateAnimType;

constexpr size_t Index(T type) { return static_cast<size_t>(type); }
constexpr size_t Index(H type) { return static_cast<size_t>(type); }

constexpr size_t kHeadTypes = 6;
// Degrees at which a head-rotation type reaches full weight when its clip gave no angle.
constexpr std::array<float, kHeadTypes> kDefaultHeadLimits = {64.398f, -50.647f, 51.326f, -51.326f, -55.292f, 55.292f};
// Per axis X, Y, Z: the type of an angle of 0 or more, then the type of a negative one.
constexpr std::pair<H, H> kAxisTypes[3] = {
    {H::XPositive, H::XNegative}, {H::YPositive, H::YNegative}, {H::ZPositive, H::ZNegative}};
// Left hand, then right: the entries of the gesture tables and gestures list go in this order.
constexpr T kGestureTypes[2] = {T::GestureLeft, T::GestureRight};
constexpr T kTrackingTypes[] = {T::GestureLeft, T::GestureRight, T::HeadRotation, T::HumanProcessor};

constexpr int kHeadAndRoot = 0;  // the library's compositions of a model-space matrix into a bone
constexpr int kEyes = 1;

// The share of the limit the angle has reached, at most 1. Magnitudes are compared, so a limit
// given with either sign means the same angle.
float HeadWeight(float angle, float limit) {
  if (!std::isfinite(angle)) return 0.0f;
  return std::min(std::fabs(angle) / std::fabs(limit), 1.0f);
}

}  // namespace

void AnimatorComponent::UpdateAnimation(Constants::RENDER_MODE mode, double time, double dt, bool humanDriverOn,
                                        int32_t humanCount, std::vector<float>& bodyPose, int32_t poseOffset,
                                        const std::vector<int32_t>& gestures, bool headTrackOn,
                                        const glm::vec4& headRotation) {
  if (!m_paused) UpdateAnimatorController(m_animator_uid, time);
  for (const T type : kTrackingTypes) SetAllAnimationLayerWeight(type, 0.0f);
  // In the AR mode the tracking layers stay at 0 and their fades where they are.
  if (mode == Constants::RENDER_MODE::Normal) {
    if (humanDriverOn) {
      if (humanCount > 0) UpdateAnimationLayerBone(T::HumanProcessor, 0, bodyPose, poseOffset);
      UpdateTransitionSystemWeight(T::HumanProcessor, static_cast<float>(dt), humanCount > 0);
      SetAllAnimationLayerWeight(T::HumanProcessor, GetTransitionSystemWeight(T::HumanProcessor));
      UpdateGestureLayers(dt, humanCount, gestures);
    } else if (headTrackOn && ExistAnimationLayer(T::HeadRotation)) {
      UpdateHeadRotationLayers(headRotation);
    }
  }
  MixLayerAnimatorController(m_animator_uid);
  if (m_bs_uid == 0) return;
  if (m_bs_anim_ids.empty()) {
    m_bs_anim_weights.clear();
    return;
  }
  const int count = std::max(GetBlendShapeSize(m_bs_uid), 0);
  m_bs_anim_weights.resize(static_cast<size_t>(count));
  if (count > 0) CopyBlendShapeToMemory(m_bs_uid, m_bs_anim_weights.data(), count);
}

void AnimatorComponent::UpdateGestureLayers(double dt, int32_t humanCount, const std::vector<int32_t>& gestures) {
  for (size_t hand = 0; hand < 2; ++hand) {
    const T type = kGestureTypes[hand];
    const int32_t gesture = hand < gestures.size() ? gestures[hand] : 0;
    SimpleTransition& fade = m_transition_systems[Index(type)];
    const auto& animations = m_gesture_anim_maps[hand];
    if (const auto it = animations.find(gesture); it != animations.end()) {
      const int32_t handle = it->second;
      if (handle != m_current_gesture_anim_ids[hand] && SetAnimationParam(handle, type))
        m_current_gesture_anim_ids[hand] = handle;
      fade.UpdateWeight(static_cast<float>(dt), true);
    } else if (gesture == 0 && humanCount == 0) {
      // Only a lost body fades a hand out; a tracked hand without an animation holds its weight.
      fade.UpdateWeight(static_cast<float>(dt), false);
    }
    SetAllAnimationLayerWeight(type, fade.weight * fade.weightScale);
  }
}

void AnimatorComponent::UpdateHeadRotationLayers(const glm::vec4& headRotation) {
  const glm::vec3 angles = Quat2Euler(headRotation);
  std::array<float, kHeadTypes> weights{};
  for (int axis = 0; axis < 3; ++axis) {
    const float angle = angles[axis];
    const H picked = angle >= 0.0f ? kAxisTypes[axis].first : kAxisTypes[axis].second;
    const auto stored = m_head_rotate_angle_limits.find(picked);
    float limit = stored != m_head_rotate_angle_limits.end() ? stored->second : 0.0f;
    // A clip without an angle (0) takes its direction's default, not 0 / 0.
    if (!(std::isfinite(limit) && limit != 0.0f)) limit = kDefaultHeadLimits[Index(picked)];
    weights[Index(picked)] = HeadWeight(angle, limit);  // the other direction of the axis stays 0
  }
  // In ascending type order: the six directions take their weights, the types after them (whose
  // base weights come from the face-rotation weight list) their base ones.
  for (size_t type = 0; type < kHeadTypes; ++type)
    SetAnimationLayerWeight(T::HeadRotation, static_cast<int32_t>(type), weights[type]);
  for (auto it = m_head_rotate_anim_weights.lower_bound(static_cast<H>(kHeadTypes));
       it != m_head_rotate_anim_weights.end(); ++it)
    SetAnimationLayerWeight(T::HeadRotation, static_cast<int32_t>(it->first), it->second);
}

bool AnimatorComponent::TransformSleletonByFaceProcessor(Constants::RENDER_MODE mode, double dt, bool /*headTrackOn*/,
                                                         bool rotateHeadOn, bool humanDriverOn, int32_t /*humanCount*/,
                                                         int32_t faceTracked, const glm::vec4& headRotation,
                                                         const glm::mat4& rootMat, const glm::mat4& headMat,
                                                         const glm::mat4& eyeMat, const std::string& rootBone,
                                                         const std::string& headBone, const std::string& leftEyeBone,
                                                         const std::string& rightEyeBone) {
  if (mode != Constants::RENDER_MODE::Normal) {
    AddBoneLocalWithGlobalMat(m_bone_uid, headBone.c_str(), &headMat[0][0], kHeadAndRoot);
    AddBoneLocalWithGlobalMat(m_bone_uid, rootBone.c_str(), &rootMat[0][0], kHeadAndRoot);
  } else if (humanDriverOn) {
    // The body drives the skeleton; the head follows the face by the fade's weight.
    SimpleTransition& fade = m_face_processor_transition;
    fade.UpdateWeight(static_cast<float>(dt), faceTracked > 0);
    const float rts[10] = {headRotation.x, headRotation.y, headRotation.z, headRotation.w, 0.0f,
                           0.0f,           0.0f,           1.0f,           1.0f,           1.0f};
    LerpDDETrackToBoneLocalMatByNameRTS(m_bone_uid, headBone.c_str(), rts, fade.weight * fade.weightScale);
  } else if (rotateHeadOn) {
    AddBoneLocalWithGlobalMat(m_bone_uid, headBone.c_str(), &headMat[0][0], kHeadAndRoot);
  }
  AddBoneLocalWithGlobalMat(m_bone_uid, leftEyeBone.c_str(), &eyeMat[0][0], kEyes);
  AddBoneLocalWithGlobalMat(m_bone_uid, rightEyeBone.c_str(), &eyeMat[0][0], kEyes);
  return true;
}

bool AnimatorComponent::FocusEyeToCamera(const glm::vec3& target, float heightAdjust, float distanceAdjust,
                                         float weight, const std::string& leftEyeBone,
                                         const std::string& rightEyeBone) {
  for (const std::string* eye : {&leftEyeBone, &rightEyeBone})
    BoneEyeToCamera(m_bone_uid, eye->c_str(), &target[0], heightAdjust, distanceAdjust, weight);
  return true;
}

}  // namespace Controller
