// The animation runtime of one avatar instance. It owns four objects of the animation library
// (an animator controller, a skeleton tree, a blendshape target and the pair binding the target
// to the controller) and the library bone memories of the bone maps merged into the tree, and
// keeps around them the avatar-side state: layers by type and id, per-type defaults and fades,
// gesture and head-rotation tables, deformation, blendshape buffers and dynamic-bone data.
//
// A component deletes each library object it owns exactly once, so it can be moved but not
// copied; a moved-from component owns nothing. Render thread only; no lock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "modules/avt_components/behaviour/animation_layer.h"
#include "modules/avt_components/behaviour/animation_layer_type.h"
#include "modules/avt_components/behaviour/animation_records.h"
#include "modules/avt_components/behaviour/bone_memory.h"
#include "modules/avt_components/behaviour/dynamic_bone_component_data.h"
#include "modules/avt_components/instance/deformation.h"
#include "modules/avt_components/instance/simple_transition.h"
#include "modules/avt_components/params/controller_constants.h"

namespace Controller {

class AnimatorComponent {
 public:
  using LayerMap = std::map<int32_t, std::shared_ptr<AnimationLayer>, std::greater<int32_t>>;  // highest id first

  AnimatorComponent();
  ~AnimatorComponent();
  AnimatorComponent(AnimatorComponent&& other) noexcept;
  AnimatorComponent& operator=(AnimatorComponent&& other) noexcept;
  AnimatorComponent(const AnimatorComponent&) = delete;
  AnimatorComponent& operator=(const AnimatorComponent&) = delete;

  // Run controls. A paused controller is not advanced by the per-frame update but its layers are
  // still mixed; Stop and Reset rewind it, Reset leaving it to run from the start next frame.
  void StartAnimator();
  void PauseAnimator();
  void StopAnimator();
  void ResetAnimator();
  // The library's dump of the controller or the tree (detail Low), then a line of ours.
  void PrintAnimator();
  void PrintSkeletonTree();

  // Fade and transition times. A type outside the five is refused (false).
  bool SetTransitionSystemMaxTransitionTime(ANIMATION_LAYER_TYPE type, float seconds);
  bool SetHumanFaceProcessorMaxTransitionTime(float seconds);
  bool SetHumanFaceProcessorWeight(float weight);
  // New transitions of the type take `seconds`, and so do the transitions of its layers now.
  bool SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE type, float seconds);

  // --- Skeleton tree and bone memories.
  // Merges a bone map's bones into the tree and makes its bone memory, or counts one more user
  // of a bone map merged before. False only for hash 0.
  bool MergeBoneToSkeletonTree(uint64_t hash, const std::string& boneMapText, int32_t maxBones);
  // Releases one merge; the last one removes the bones (those no other bone map uses) and the
  // bone memory. False for hash 0 or a hash not merged.
  bool SeparateBoneFromSkeletonTree(uint64_t hash, const std::string& boneMapText);
  std::shared_ptr<BoneMemory> GetBoneMemory(uint64_t hash) const;
  // Every bone memory from the tree's delta matrices; allocates nothing.
  void CopyToBoneMemory();
  // The frame's passes over the tree: rest pose, local to global, global to delta.
  bool ResetSkeletonTreeToLocalOrigin();
  bool SkeletonTreeLocalToGlobal();
  bool SkeletonTreeGlobalToDelta();
  // One bone by name: matrices 16 floats column by column, rotations x, y, z, w. False, with
  // `out` untouched, for a bone the tree lacks.
  bool GetBoneGlobalMatFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneDeltaMatFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneLocalRotationFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneLocalScaleFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneLocalTranslationFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneGlobalRotationFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneGlobalScaleFromSkeletonTree(const std::string& name, float* out) const;
  bool GetBoneGlobalTranslationFromSkeletonTree(const std::string& name, float* out) const;
  bool SetBoneLocalRotationToSkeletonTree(const std::string& name, const float* quaternion);
  bool SetBoneLocalTranslationToSkeletonTree(const std::string& name, const float* vector);

  // --- Layers. A layer is named "<type name>_<id>" ("Normal_-1" for id -1); every creation and
  // removal rebuilds the controller's mixing order: Normal layers from the highest id down, then
  // HumanProcessor, GestureLeft, GestureRight and HeadRotation the same way, later ones blending
  // over earlier ones. A type outside the five is refused.
  //
  // Replaces any layer of that type and id. A state-machine layer gets a bone pair (and the mask)
  // only for a non-zero hash and a bone-map text; an external layer needs both, and starts at
  // weight 0 with Override blending whatever is asked. Empty on failure, with no layer or pair
  // left behind.
  std::shared_ptr<AnimationLayer> AddAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id, std::string boneMapText,
                                                    uint64_t hashCode, const std::vector<int>& mask, float weight,
                                                    Constants::BlendingType blending, bool external);
  // Deletes the layer's parameters, states and bone pair with it.
  bool RemoveAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id);
  void ResetAnimationLayerOrder();
  // The id, at or above `startId`, of the first layer made for this hash, searching up to the
  // first free id, which is returned when no such layer comes first.
  int32_t QueryAnimationLayerID(ANIMATION_LAYER_TYPE type, int32_t startId, uint64_t hashCode) const;
  std::shared_ptr<AnimationLayer> QueryAnimationLayer(ANIMATION_LAYER_TYPE type, int32_t id) const;
  // Every layer of the type holding the animation, highest id first.
  std::vector<std::shared_ptr<AnimationLayer>> QueryAnimationLayer(int handle, ANIMATION_LAYER_TYPE type) const;
  bool ExistAnimationLayer(ANIMATION_LAYER_TYPE type) const;
  // Weights; the library's own result is not checked. False when nothing was selected.
  bool SetAllAnimationLayerWeight(ANIMATION_LAYER_TYPE type, float weight);
  bool SetAnimationLayerWeight(ANIMATION_LAYER_TYPE type, int32_t id, float weight);
  bool SetAnimationLayerWeight(int handle, ANIMATION_LAYER_TYPE type, float weight);
  // Feeds an external layer one frame of 16-float bone matrices after `offset` leading floats;
  // the library's result (false for a layer that is not external).
  bool UpdateAnimationLayerBone(ANIMATION_LAYER_TYPE type, int32_t id, const std::vector<float>& matrices,
                                int32_t offset);
  // Per-type controls: the interpolation of states made later, and the tracking fades.
  bool SetAnimationLayerInternalLerp(ANIMATION_LAYER_TYPE type, bool lerp);
  bool UpdateTransitionSystemWeight(ANIMATION_LAYER_TYPE type, float dt, bool tracked);
  // weight x weightScale; 0 for a refused type.
  float GetTransitionSystemWeight(ANIMATION_LAYER_TYPE type) const;
  void ResetTransitionSystem(ANIMATION_LAYER_TYPE type);
  // Entry i of the head-rotation base weights takes value i; entries past the list keep theirs.
  bool SetFaceProcessorRotationAnimationWeight(const std::vector<float>& weights);

  // --- Animations, by handle (the bundle's UUID). Each clip state becomes a trigger parameter,
  // a state built from the clip data, and a transition into it from the layer's source state
  // on that trigger, in a layer of its type: the one of its id, made when missing (with the
  // state's mask, weight and blending), or the first one of its skeleton searched from its id.
  // The clip data is checked first: at least one frame, a positive frame rate, and every array
  // against frames x units x its width, a short one being left out like a missing one. A state
  // the library refuses takes its parameter (and a layer made for it) back. Stops at the first
  // clip state that fails, keeping those before it; true for an empty list.
  bool AddAnimation(uint32_t handle, const std::vector<AnimLayerClipState>& states, const AnimData& data,
                    const std::string& boneMapText, uint64_t hashCode);
  // Deletes the animation's states and parameters, and each layer it leaves empty. False when no
  // layer held it.
  bool RemoveAnimation(int handle);
  // On the first layer of the type holding the animation (highest id first): sets its state's
  // loop and its trigger, and the controller runs again. False when no layer holds it.
  bool PlayAnimation(int handle, ANIMATION_LAYER_TYPE type, bool loop);
  // Sets the animation's trigger; the library's result.
  bool SetAnimationParam(int handle, ANIMATION_LAYER_TYPE type);
  // The state's normalised progress; 0 for an animation no layer of the type holds.
  float GetAnimationProgress(int handle, ANIMATION_LAYER_TYPE type) const;
  // The progress of the layer's transition into or out of the state, -1 when none runs; 0 for an
  // animation no layer of the type holds.
  float GetAnimationTransitionProgress(int handle, ANIMATION_LAYER_TYPE type) const;

  // --- The frame. Advances the controller (unless paused), sets the tracking layers' weights
  // from body tracking, gestures and head rotation (all 0 in the AR mode), mixes the layers onto
  // the tree and the blendshape target and copies the weights out when an animation carries
  // them. `gestures` holds the left then the right hand's gesture; a missing one counts as 0.
  // Allocates nothing once warm.
  void UpdateAnimation(Constants::RENDER_MODE mode, double time, double dt, bool humanDriverOn, int32_t humanCount,
                       std::vector<float>& bodyPose, int32_t poseOffset, const std::vector<int32_t>& gestures,
                       bool headTrackOn, const glm::vec4& headRotation);
  // Face-tracking corrections after the animation: the head and root matrices in the AR mode;
  // with the body driver on, the head following the face by its fade; else the head matrix when
  // rotateHeadOn. The eye matrix always. Always true.
  bool TransformSleletonByFaceProcessor(Constants::RENDER_MODE mode, double dt, bool headTrackOn, bool rotateHeadOn,
                                        bool humanDriverOn, int32_t humanCount, int32_t faceTracked,
                                        const glm::vec4& headRotation, const glm::mat4& rootMat,
                                        const glm::mat4& headMat, const glm::mat4& eyeMat, const std::string& rootBone,
                                        const std::string& headBone, const std::string& leftEyeBone,
                                        const std::string& rightEyeBone);
  // Turns both eye bones toward the target (skeleton space) by the weight. Always true.
  bool FocusEyeToCamera(const glm::vec3& target, float heightAdjust, float distanceAdjust, float weight,
                        const std::string& leftEyeBone, const std::string& rightEyeBone);

  // --- Deformation: the shape configuration of a mesh package and explicit per-bone offsets,
  // applied to the tree's current local pose (reset it first: applying twice adds twice).
  bool AddDeformationConfig(int handle, const DeformationConfig& config);
  bool RemoveDeformationConfig(int handle);
  bool UpdateDefaultDeformationValue(const std::map<std::string, float>& defaults);
  bool SetDeformationValue(const std::string& name, float value);
  std::vector<float> BSToBoneAndBSReMapByDeformation(const std::vector<float>& weights);
  std::vector<float> BSReMapByDeformation(const std::vector<float>& weights) const;
  // Explicit offsets, replacing the bone's earlier one; rotations x, y, z, w.
  bool SetDeformationTranslation(const std::string& bone, const glm::vec3& xyz);
  bool SetDeformationRotation(const std::string& bone, const glm::vec4& xyzw);
  bool SetDeformationScale(const std::string& bone, const glm::vec3& xyz);
  // The value set for the deformation (not its default or driven part); 0 without one.
  float GetDeformationValue(const std::string& name) const;
  // In name order; empty without a configuration.
  std::vector<float> GetDeformationValueArray() const;
  // Adds the translation and scale offsets and multiplies the rotations in on the right;
  // `skipListed` leaves out the configuration's listed (height) deformations. Always true.
  bool UpdateDeformation(bool skipListed);
  bool SetRootBoneLocalMat(const glm::mat4& mat);
  // Entries of exactly 10 floats (translation, rotation x y z w, scale), multiplied in by
  // `order`, or of exactly 16 (a matrix, local = M x local); other lengths are skipped.
  bool TransformSkeletonTRS(const std::map<std::string, std::vector<float>>& transforms, int order);
  bool TransformSkeletonMat(const std::map<std::string, std::vector<float>>& transforms);
  bool ResetBlendShapeTree();
  // The frame's blendshape weights: the tracked expression remapped while the face is tracked
  // or fading, else the animation's weights (empty while none plays). Valid until the next call.
  const std::vector<float>& UpdateBSTree(const std::vector<float>& expression, int32_t trackState, bool inTransition);
  void PrintBlendShapeTree();

  // --- Dynamic bones, one record per (instance, mesh bundle) keyed "<instance>_<handle>_".
  // Makes a controller per known, non-empty setup text ("dynamicBone", type 0;
  // "dynamicBone_body_collision", type 1) after replacing the key's record, and selects type 0.
  // An empty map keeps the earlier record. False when no controller was made.
  bool AddDynamicBone(uint32_t instance, uint32_t handle, const std::unordered_map<std::string, std::string>& texts,
                      const glm::mat4& root);
  // Deletes the record's controllers with it.
  bool RemoveDynamicBone(uint32_t instance, uint32_t handle);
  // False for a type the record has no controller of.
  bool SelectDynamicBoneType(uint32_t instance, int32_t handle, DYNAMIC_BONE_TYPE type);
  // One source's permission; a source outside the three changes nothing. Effective next update.
  bool SetDynamicBoneControl(uint32_t instance, int32_t handle, DYNAMIC_BONE_CONTROL_TYPE source, bool enable);
  bool SetDynamicBoneSpecialBoneData(uint32_t instance, int32_t handle, const std::set<std::string>& names);
  // Steps the selected controller of every record all three sources allow. A change of the
  // permission or of the special bones (and a deferred reset) puts the particles back on the
  // bones first; a deferred refresh refreshes and re-applies the special bones.
  void UpdateDynamicBone(double seconds, const glm::mat4& root);
  // Now, or (now false) once at the next update.
  void ResetDynamicBone(bool now, const glm::mat4& root);
  void RefreshDynamicBone(bool now, const glm::mat4& root);
  // Passed to every controller there is; not kept for controllers made later.
  void SetDynamicBoneTeleportMode(int mode);
  void SetDynamicBoneRootTranslateSpeedLimitMode(int mode);
  void SetDynamicBoneRootRotateSpeedLimitMode(int mode);
  void PrintDynamicBone();
  static std::string DynamicBoneKey(uint32_t instance, int64_t handle);

  uint32_t m_animator_uid = 0;
  bool m_paused = false;
  uint32_t m_bone_uid = 0;
  std::map<uint64_t, std::shared_ptr<BoneMemory>> m_bone_memories;  // by bone-map hash
  std::array<LayerMap, kAnimationLayerTypeCount> m_animation_layers;
  std::array<AnimatorDefulatParams, kAnimationLayerTypeCount> m_default_params;
  std::array<SimpleTransition, kAnimationLayerTypeCount> m_transition_systems;
  // The head angle (degrees) at which each head-rotation layer reaches full weight.
  std::map<Constants::HeadRotateAnimType, float> m_head_rotate_angle_limits;
  // Animation handle by gesture type; 0 the left hand, 1 the right.
  std::array<std::map<int32_t, int32_t>, 2> m_gesture_anim_maps;
  std::array<int32_t, 2> m_current_gesture_anim_ids{0, 0};
  std::map<Constants::HeadRotateAnimType, float> m_head_rotate_anim_weights;
  Deformation m_deformation;
  // Fade of the face-driven head rotation while the body driver is on.
  SimpleTransition m_face_processor_transition{1.0f, 0.0f, 0.0f, 0.6f};
  uint32_t m_bs_uid = 0;
  uint32_t m_bs_pair_uid = 0;
  std::unordered_set<uint32_t> m_bs_anim_ids;  // animations that carry blendshape tracks
  std::vector<float> m_bs_anim_weights;
  std::vector<float> m_bs_tree_weights;  // UpdateBSTree's remapped weights, refilled in place
  bool m_enable_expression_blend = false;
  // Preset coefficients and the per-coefficient weights of them and of the source expression,
  // all in the avatar's order.
  std::vector<float> blend_expression;
  std::vector<float> expression_weight0;
  std::vector<float> expression_weight1;
  std::map<std::string, DynamicBoneComponentData> m_dynamic_bones;
  bool m_dynamic_bone_refresh = false;
  bool m_dynamic_bone_reset = false;

 private:
  struct NoLibraryObjects {};
  // A component that owns nothing: what a moved-from component becomes.
  explicit AnimatorComponent(NoLibraryObjects) {}
  void Swap(AnimatorComponent& other) noexcept;
  // Deletes every library object the component owns (handles of 0 are skipped).
  void DeleteLibraryObjects();
  LayerMap* LayersOf(ANIMATION_LAYER_TYPE type, const char* operation);
  const LayerMap* LayersOf(ANIMATION_LAYER_TYPE type, const char* operation) const;
  struct ClipArrays;
  bool AddClipState(uint32_t handle, const AnimLayerClipState& state, const AnimData& data, const ClipArrays& arrays,
                    const std::string& boneMapText, uint64_t hashCode);
  // The first layer of the type, highest id first, holding the animation; null when none.
  const AnimationLayer* LayerHolding(int handle, ANIMATION_LAYER_TYPE type, const char* operation) const;
  void UpdateGestureLayers(double dt, int32_t humanCount, const std::vector<int32_t>& gestures);
  void UpdateHeadRotationLayers(const glm::vec4& headRotation);
  DynamicBoneComponentData* DynamicBoneRecord(uint32_t instance, int64_t handle);
  void ForEachDynamicBoneController(const std::function<void(uint32_t)>& call) const;
};

}  // namespace Controller
