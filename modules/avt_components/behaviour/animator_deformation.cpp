// Shaping an avatar on top of its animation: the deformation's per-bone offsets, the instance's
// direct bone transforms and root matrix, and the choice of the frame's blendshape weights.
#include <glm/gtc/type_ptr.hpp>

#include "core/api/kelo_animator_api.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The library's part operations: c + v for translation and scale, c x v for rotation.
constexpr int kAdd = 1;
constexpr int kMultiplyRight = 5;
constexpr int kPreMultiply = 0;  // local = M x local
// Three floats of translation, four of a rotation quaternion and three of scale for one bone: 3 +
// 4 + 3 = 10.
constexpr size_t kTRSFloats = 10;
constexpr size_t kMatrixFloats = 16;

}  // namespace

bool AnimatorComponent::AddDeformationConfig(int handle, const DeformationConfig& config) {
  return m_deformation.AddDeformationConfig(handle, config);
}
bool AnimatorComponent::RemoveDeformationConfig(int handle) { return m_deformation.RemoveDeformationConfig(handle); }
bool AnimatorComponent::UpdateDefaultDeformationValue(const std::map<std::string, float>& defaults) {
  return m_deformation.UpdateDefaultDeformationValue(defaults);
}
bool AnimatorComponent::SetDeformationValue(const std::string& name, float value) {
  return m_deformation.SetDeformationValue(name, value);
}
// Not const, unlike BSReMapByDeformation: the same pass also drives the deformation values that
// follow the blendshapes, and these reach the bones in UpdateDeformation.
std::vector<float> AnimatorComponent::BSToBoneAndBSReMapByDeformation(const std::vector<float>& weights) {
  return m_deformation.BSToBoneAndBSReMap(weights);
}
std::vector<float> AnimatorComponent::BSReMapByDeformation(const std::vector<float>& weights) const {
  return m_deformation.BSReMap(weights);
}

// Only records the offset under the bone's name, replacing an earlier one for that bone, and marks
// the deformation active. The skeleton changes when UpdateDeformation next runs.
bool AnimatorComponent::SetDeformationTranslation(const std::string& bone, const glm::vec3& xyz) {
  m_deformation.m_extra_translation[bone] = xyz;
  m_deformation.m_active = true;
  KLOGI(LOG_MODULE_AVT, "{}: translation = {} {} {}", "SetDeformationTranslation", xyz.x, xyz.y, xyz.z);
  return true;
}

bool AnimatorComponent::SetDeformationRotation(const std::string& bone, const glm::vec4& xyzw) {
  // glm::quat's constructor takes w first while the argument carries it last, so an input of (0,
  // 0, 0, 1) becomes quat(1, 0, 0, 0), the identity.
  m_deformation.m_extra_rotation[bone] = glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
  m_deformation.m_active = true;
  KLOGI(LOG_MODULE_AVT, "{}: rotation = {} {} {} {}", "SetDeformationRotation", xyzw.x, xyzw.y, xyzw.z, xyzw.w);
  return true;
}

bool AnimatorComponent::SetDeformationScale(const std::string& bone, const glm::vec3& xyz) {
  m_deformation.m_extra_scale[bone] = xyz;
  m_deformation.m_active = true;
  KLOGI(LOG_MODULE_AVT, "{}: scale = {} {} {}", "SetDeformationScale", xyz.x, xyz.y, xyz.z);
  return true;
}

// An unknown name gives 0, which a caller cannot tell from a stored value of 0.
float AnimatorComponent::GetDeformationValue(const std::string& name) const {
  const auto& group = m_deformation.m_config.config_group;
  const auto it = group.find(name);
  return it == group.end() ? 0.0f : it->second.v;
}

// The values come without names, in config_group's iteration order, so an index has a meaning only
// to a caller that walks the same group.
std::vector<float> AnimatorComponent::GetDeformationValueArray() const {
  std::vector<float> values;
  values.reserve(m_deformation.m_config.config_group.size());
  for (const auto& [name, item] : m_deformation.m_config.config_group) values.push_back(item.v);
  return values;
}

// Update has to come first, since it prepares the m_final_ maps that the loops push to the
// library. The parts are combined with the bone's current local pose, not set: on a pose that was
// not rebuilt in between, a translation of 0.1 applied twice moves the bone by 0.2.
bool AnimatorComponent::UpdateDeformation(bool skipListed) {
  m_deformation.Update(skipListed);
  for (const auto& [bone, t] : m_deformation.m_final_translation)
    SetBoneLocalTranslation(m_bone_uid, bone.c_str(), glm::value_ptr(t), kAdd);
  for (const auto& [bone, q] : m_deformation.m_final_rotation) {
    // Written out by component because the library reads x, y, z, w, while glm's own storage order
    // depends on its configuration.
    const float xyzw[4] = {q.x, q.y, q.z, q.w};
    SetBoneLocalRotation(m_bone_uid, bone.c_str(), xyzw, kMultiplyRight);
  }
  // Scale is added, not multiplied: 0.2 turns a bone's scale of 1 into 1.2, and 0 leaves it alone.
  for (const auto& [bone, s] : m_deformation.m_final_scale)
    SetBoneLocalScale(m_bone_uid, bone.c_str(), glm::value_ptr(s), kAdd);
  return true;
}

bool AnimatorComponent::SetRootBoneLocalMat(const glm::mat4& mat) {
  return SetRootBoneMat(m_bone_uid, glm::value_ptr(mat)) != 0;
}

// An entry that does not hold exactly ten floats is skipped without a message, and the result is
// still true. The order argument goes to the library unchanged.
bool AnimatorComponent::TransformSkeletonTRS(const std::map<std::string, std::vector<float>>& transforms, int order) {
  for (const auto& [bone, trs] : transforms)
    if (trs.size() == kTRSFloats) TRSMulBoneLocalMatByName(m_bone_uid, bone.c_str(), trs.data(), order);
  return true;
}

// Each matrix is multiplied onto the local one, so repeated calls on the same pose add up. Entries
// without exactly 16 floats are skipped.
bool AnimatorComponent::TransformSkeletonMat(const std::map<std::string, std::vector<float>>& transforms) {
  for (const auto& [bone, mat] : transforms)
    if (mat.size() == kMatrixFloats) MulBoneLocalMatByName(m_bone_uid, bone.c_str(), mat.data(), kPreMultiply);
  return true;
}

bool AnimatorComponent::ResetBlendShapeTree() { return ResetBlendShape(m_bs_uid) != 0; }

// Returns a reference to one of two members, so a caller that needs the weights beyond the next
// update has to copy them. A trackState of 0 with inTransition set still takes the expression
// branch.
const std::vector<float>& AnimatorComponent::UpdateBSTree(const std::vector<float>& expression, int32_t trackState,
                                                          bool inTransition) {
  if (trackState > 0 || inTransition) {
    m_deformation.BSToBoneAndBSReMap(expression, m_bs_tree_weights);
    return m_bs_tree_weights;
  }
  // Untracked: the animation's weights. With expression blending, the deformations the
  // blendshapes drive go back to 0 rather than holding the last tracked frame.
  if (m_enable_expression_blend) m_deformation.BSToBoneAndBSReMap({}, m_bs_tree_weights);
  // UpdateAnimation fills this vector, so it has to run earlier in the frame. It is empty when no
  // blendshape animation is registered.
  return m_bs_anim_weights;
}

void AnimatorComponent::PrintBlendShapeTree() {
  PrintBlendShape(m_bs_uid, int(animator::DetailLevel::Low));
  KLOGI(LOG_MODULE_AVT, "{}: bs uid = {}", "PrintBlendShapeTree", m_bs_uid);
}

}  // namespace Controller
