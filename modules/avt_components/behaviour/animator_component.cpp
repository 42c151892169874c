/*
 * Manages the lifetime of the library objects behind an animator component and holds its run
 * controls and transition settings. The objects are known by integer handles, with 0 for none;
 * construction creates them, moving exchanges them through Swap, and destruction deletes them in
 * order of dependency. The run controls keep m_paused, which the per-frame update follows, in step
 * with calls to the library's controller. Access by layer type goes through LayersOf, which
 * refuses and logs invalid types before a per-type array is subscripted.
 */
#include "modules/avt_components/behaviour/animator_component.h"

#include <utility>

#include "core/api/kelo_animator_api.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr int kDetailLow = int(animator::DetailLevel::Low);

constexpr size_t Index(ANIMATION_LAYER_TYPE type) { return static_cast<size_t>(type); }

}  // namespace

AnimatorComponent::AnimatorComponent() {
  m_transition_systems[Index(ANIMATION_LAYER_TYPE::HumanProcessor)].maxTransitionTime = 0.5f;
  m_transition_systems[Index(ANIMATION_LAYER_TYPE::GestureLeft)].maxTransitionTime = 0.1f;
  m_transition_systems[Index(ANIMATION_LAYER_TYPE::GestureRight)].maxTransitionTime = 0.1f;
  // No layer exists yet, so this stores the default duration for later transitions and makes no
  // library call. That is why it can run before the controller is created.
  SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE::GestureLeft, 0.1f);
  SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE::GestureRight, 0.1f);

  m_animator_uid = CreateAnimatorController();
  m_bone_uid = CreateBone("");
  m_bs_uid = CreateBlendShape(0);
  // The pair joins the controller and the blendshape target, so both handles must exist first.
  m_bs_pair_uid = CreateBlendShapeAnimPair(m_animator_uid, m_bs_uid);
  KLOGI(LOG_MODULE_AVT, "{}: animator_uid = {}, bone_uid = {}, bs_uid = {}, m_bs_pair_uid = {}", "AnimatorComponent",
        m_animator_uid, m_bone_uid, m_bs_uid, m_bs_pair_uid);
}

AnimatorComponent::~AnimatorComponent() { DeleteLibraryObjects(); }

// Starts with all handles at 0 and swaps, so `other` is left with the zeros and its destructor
// finds nothing to delete.
AnimatorComponent::AnimatorComponent(AnimatorComponent&& other) noexcept : AnimatorComponent(NoLibraryObjects{}) {
  Swap(other);
}

AnimatorComponent& AnimatorComponent::operator=(AnimatorComponent&& other) noexcept {
  // Moving through a temporary also covers self-assignment: `taken` empties this component, and
  // the swap gives everything back.
  AnimatorComponent taken(std::move(other));
  Swap(taken);  // `taken` deletes what this component owned
  return *this;
}

// A new member that holds a library handle has to be added here; left out, it would stay with the
// moved-from component and be deleted with it while the new owner still needs it.
void AnimatorComponent::Swap(AnimatorComponent& other) noexcept {
  using std::swap;
  swap(m_animator_uid, other.m_animator_uid);
  swap(m_paused, other.m_paused);
  swap(m_bone_uid, other.m_bone_uid);
  swap(m_bone_memories, other.m_bone_memories);
  swap(m_animation_layers, other.m_animation_layers);
  swap(m_default_params, other.m_default_params);
  swap(m_transition_systems, other.m_transition_systems);
  swap(m_head_rotate_angle_limits, other.m_head_rotate_angle_limits);
  swap(m_gesture_anim_maps, other.m_gesture_anim_maps);
  swap(m_current_gesture_anim_ids, other.m_current_gesture_anim_ids);
  swap(m_head_rotate_anim_weights, other.m_head_rotate_anim_weights);
  swap(m_deformation, other.m_deformation);
  swap(m_face_processor_transition, other.m_face_processor_transition);
  swap(m_bs_uid, other.m_bs_uid);
  swap(m_bs_pair_uid, other.m_bs_pair_uid);
  swap(m_bs_anim_ids, other.m_bs_anim_ids);
  swap(m_bs_anim_weights, other.m_bs_anim_weights);
  swap(m_enable_expression_blend, other.m_enable_expression_blend);
  swap(blend_expression, other.blend_expression);
  swap(expression_weight0, other.expression_weight0);
  swap(expression_weight1, other.expression_weight1);
  swap(m_dynamic_bones, other.m_dynamic_bones);
  swap(m_dynamic_bone_refresh, other.m_dynamic_bone_refresh);
  swap(m_dynamic_bone_reset, other.m_dynamic_bone_reset);
}

// The handles are not set back to 0 afterwards, so this may run only once for a component.
void AnimatorComponent::DeleteLibraryObjects() {
  // Every step runs whatever the previous one reported.
  // The bone memories go with their records unless a renderer still holds a view of one.
  m_bone_memories.clear();
  // The pair goes before the two objects it joins, and its deletion still needs the controller's
  // handle.
  if (m_bs_pair_uid != 0) DeleteBlendShapeAnimPair(m_animator_uid, m_bs_pair_uid);
  if (m_bs_uid != 0) DeleteBlendShape(m_bs_uid);
  // Dynamic-bone controllers work on the tree: they go before it.
  for (const auto& [key, record] : m_dynamic_bones)
    for (const auto& [type, uid] : record.controllers)
      if (uid != 0) DeleteDynamicBoneController(uid);
  if (m_bone_uid != 0) DeleteBone(m_bone_uid);
  // The controller goes last, because the pair above is deleted through it.
  if (m_animator_uid != 0) DeleteAnimatorController(m_animator_uid);
}

// Only the flag changes; the next per-frame update advances the controller again from where it
// stood.
void AnimatorComponent::StartAnimator() {
  KLOGI(LOG_MODULE_AVT, "{}: animator uid = {}", "StartAnimator", m_animator_uid);
  m_paused = false;
}

void AnimatorComponent::PauseAnimator() {
  KLOGI(LOG_MODULE_AVT, "{}: animator uid = {}", "PauseAnimator", m_animator_uid);
  m_paused = true;
  PauseAnimatorController(m_animator_uid);
}

void AnimatorComponent::StopAnimator() {
  KLOGI(LOG_MODULE_AVT, "{}: animator uid = {}", "StopAnimator", m_animator_uid);
  // Rewinds first and then pauses, so the controller rests at its start; the flag keeps the frame
  // update from moving it on.
  ResetAnimatorController(m_animator_uid);
  PauseAnimatorController(m_animator_uid);
  m_paused = true;
}

void AnimatorComponent::ResetAnimator() {
  KLOGI(LOG_MODULE_AVT, "{}: animator uid = {}", "ResetAnimator", m_animator_uid);
  ResetAnimatorController(m_animator_uid);
  PauseAnimatorController(m_animator_uid);
  // The one difference from StopAnimator: with the flag cleared, the next frame update runs the
  // controller from the start.
  m_paused = false;
}

void AnimatorComponent::PrintAnimator() {
  PrintAnimatorController(m_animator_uid, kDetailLow);
  KLOGI(LOG_MODULE_AVT, "{}: animator uid = {}", "PrintAnimator", m_animator_uid);
}

void AnimatorComponent::PrintSkeletonTree() {
  PrintBone(m_bone_uid, kDetailLow);
  KLOGI(LOG_MODULE_AVT, "{}: bone uid = {}", "PrintSkeletonTree", m_bone_uid);
}

// Concerns the fade of the type's tracking weight, not the transitions between states, which
// SetAnimationLayerTransitionTime sets.
bool AnimatorComponent::SetTransitionSystemMaxTransitionTime(ANIMATION_LAYER_TYPE type, float seconds) {
  if (!LayersOf(type, "SetTransitionSystemMaxTransitionTime")) return false;
  m_transition_systems[Index(type)].maxTransitionTime = seconds;
  return true;
}

bool AnimatorComponent::SetHumanFaceProcessorMaxTransitionTime(float seconds) {
  m_face_processor_transition.maxTransitionTime = seconds;
  return true;
}

bool AnimatorComponent::SetHumanFaceProcessorWeight(float weight) {
  m_face_processor_transition.weightScale = weight;
  return true;
}

bool AnimatorComponent::SetAnimationLayerTransitionTime(ANIMATION_LAYER_TYPE type, float seconds) {
  const LayerMap* layers = LayersOf(type, "SetAnimationLayerTransitionTime");
  if (!layers) return false;
  // Both steps are needed: AddClipState reads this default for transitions made later, while the
  // loop updates the layers that already exist.
  m_default_params[Index(type)].duration = seconds;
  for (const auto& [id, layer] : *layers) SetTransitionTime(m_animator_uid, layer->name.c_str(), seconds);
  return true;
}

AnimatorComponent::LayerMap* AnimatorComponent::LayersOf(ANIMATION_LAYER_TYPE type, const char* operation) {
  // as_const selects the const overload; without it the function would call itself forever.
  // Casting the const away is valid because this object is not const here.
  return const_cast<LayerMap*>(std::as_const(*this).LayersOf(type, operation));
}

// Callers must test for null before using Index(type). `operation` is the caller's name for the
// log line.
const AnimatorComponent::LayerMap* AnimatorComponent::LayersOf(ANIMATION_LAYER_TYPE type,
                                                               const char* operation) const {
  if (IsAnimationLayerType(type)) return &m_animation_layers[Index(type)];
  KLOGE(LOG_MODULE_AVT, "{}: invalid layer type = {}", operation, static_cast<int32_t>(type));
  return nullptr;
}

}  // namespace Controller
