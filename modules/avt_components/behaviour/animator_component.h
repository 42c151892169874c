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
#include <string>
#include <unordered_set>
#include <vector>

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
  bool m_enable_expression_blend = false;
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
};

}  // namespace Controller
