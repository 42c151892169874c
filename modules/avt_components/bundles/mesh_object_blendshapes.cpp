// A mesh object's blendshapes of the frame, evaluated on the CPU into its drawn mesh, and the
// bounding-box test of the ground-reflection passes.
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/vec4.hpp>

#include "core/mesh/blendshape_eval.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/expr_params.h"
#include "modules/avt_components/instance/expression_facepup.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"

namespace Controller {

namespace {

constexpr int32_t kRecomputeAndMergeSplits = 2;

// A face-shape choice changed when a group is chosen on one side only, or differently.
bool ChoicesDiffer(const std::map<std::string, std::map<std::string, int32_t>>& groups,
                   const std::map<std::string, std::string>& applied, const std::map<std::string, std::string>& now) {
  // Only this object's own groups are compared, so a choice made for a group it lacks does not
  // cause a recompute.
  for (const auto& [group, choices] : groups) {
    auto a = applied.find(group);
    auto n = now.find(group);
    // Once this passes, both iterators are valid or both are at the end, so checking one of them
    // is enough before the values are compared.
    if ((a == applied.end()) != (n == now.end())) return true;
    if (a != applied.end() && a->second != n->second) return true;
  }
  return false;
}

// The list is never grown here, so it must have its full size before entries are set.
void SetEntry(std::vector<float>& list, int32_t index, float value) {
  // Target indices beyond the list name no target of this object: left out.
  if (index >= 0 && static_cast<size_t>(index) < list.size()) list[index] = value;
}

}  // namespace

// Evaluates into m_draw_mesh. The count is limited to the weights present and to 0 from below: 3
// weights with a count of 10 evaluate 3. The flag set at the end lets the hair and face-shape
// paths skip unchanged frames.
void MeshComponentObject::ComputeBlendshape(std::vector<float>& weights, int count, int normalMode) {
  const int n = std::min<int>(count, static_cast<int>(weights.size()));
  kelo::ComputeBlendShapeNew(m_draw_mesh.get(), weights, std::max(n, 0), normalMode, m_normal_excluded_vertices);
  m_bs_computed = true;
}

// Chooses the weights by kind of object: hair follows the hat number, objects without face-shape
// groups take the frame's weights directly, and objects with groups overlay the chosen shapes.
// Each path fills m_bs_weights and ends in the overload above.
void MeshComponentObject::ComputeBlendshape(ExprParams& params, Instance* instance,
                                            std::shared_ptr<SceneParams> scene) {
  if (m_blendshape_count <= 0) return;
  // The object's own need for new normals outranks the frame's setting, which only heads follow;
  // other roles use 0.
  const int normal_mode = m_need_update_normal ? kRecomputeAndMergeSplits
                          : m_mesh_role == kRoleHead ? params.update_normal_type
                                                     : 0;
  std::vector<float>& list = m_bs_weights;

  if (m_mesh_role == kRoleHair) {
    const int32_t hat = std::max(params.hat_type, 0);
    // Hair depends on nothing but the hat number, so the same number after a first evaluation
    // needs no work.
    if (m_bs_computed && m_hat_type == hat) return;
    m_hat_type = hat;
    // Hat 3 gives {0, 0, 1}, which drives target index 2. Hat 0 gives an empty list and a count of
    // 0, yet still makes the call.
    list.assign(static_cast<size_t>(hat), 0.0f);
    if (hat > 0) list.back() = 1.0f;
    ComputeBlendshape(list, std::min(hat, m_blendshape_count), normal_mode);
    return;
  }

  // This path has no change test and evaluates on every call. If the frame brings fewer weights
  // than there are targets, the list stays short and the count is clamped to it.
  if (m_facepup_bs_groups.empty()) {
    const size_t n = std::min(static_cast<size_t>(m_blendshape_count), params.weights.size());
    list.assign(params.weights.begin(), params.weights.begin() + static_cast<std::ptrdiff_t>(n));
    ApplyTriggerWeights(list, instance, scene.get());
    ComputeBlendshape(list, m_blendshape_count, normal_mode);
    return;
  }

  // The map is allocated once and never destroyed, so the reference stays valid even during
  // program exit.
  static const auto& kNoChoice = *new std::map<std::string, std::string>();
  const std::map<std::string, std::string>& chosen =
      instance && instance->state ? instance->state->facepup_bs_group_choice : kNoChoice;
  // New values in params.weights alone do not count as a change; they are picked up when a choice
  // differs or m_facepup_recompute is set. That flag is not cleared here, so while it is set every
  // call evaluates.
  const bool changed = !m_bs_computed || m_facepup_recompute ||
                       ChoicesDiffer(m_facepup_bs_groups, m_applied_facepup_choice, chosen);
  if (!changed) return;

  list.assign(params.weights.begin(), params.weights.end());
  if (list.size() < static_cast<size_t>(m_blendshape_count)) list.resize(static_cast<size_t>(m_blendshape_count), 0.0f);
  // All choices are zeroed before the chosen ones are set, so an incoming weight cannot leave two
  // shapes of one group active. With choices a at 10 and b at 11 and b chosen, entry 10 becomes 0
  // and entry 11 becomes 1.
  for (const auto& [group, choices] : m_facepup_bs_groups)
    for (const auto& [choice, index] : choices) SetEntry(list, index, 0.0f);
  // An unknown group or choice is passed over, which leaves that group's entries at 0.
  for (const auto& [group, choice] : chosen) {
    auto g = m_facepup_bs_groups.find(group);
    if (g == m_facepup_bs_groups.end()) continue;
    auto c = g->second.find(choice);
    if (c != g->second.end()) SetEntry(list, c->second, 1.0f);
  }
  const float exponent = scene ? scene->process_expression_facepup_power : 1.0f;
  ProcessExpressionFacePup(list, m_face_pup_runtime, list, 0, exponent);
  // Remembered for the comparison on the next call; without it every frame would look changed once
  // a choice had been made.
  m_applied_facepup_choice = chosen;
  ApplyTriggerWeights(list, instance, scene.get());
  ComputeBlendshape(list, m_blendshape_count, normal_mode);
}

// Leaves the list as it is when the instance state, scene or component is absent or the handle is
// 0. Both callers run it last, just before evaluation, so triggers work on otherwise finished
// weights.
void MeshComponentObject::ApplyTriggerWeights(std::vector<float>& list, const Instance* instance,
                                              const SceneParams* scene) const {
  if (!instance || !instance->state || !scene || !m_mesh_component || m_mesh_component->m_handle == 0) return;
  const glm::vec3& g = instance->state->global_scale_ratio;
  // The three axis scales are reduced to their mean: (1, 2, 3) is passed as 2.
  scene->ProcessExpresssionByTrigger(static_cast<int32_t>(instance->entity.getId()), m_mesh_component->m_handle,
                                     (g.x + g.y + g.z) / 3.0f, list);
}

// True means the box lies wholly outside the view. Incomplete input returns false, so the object
// is kept rather than dropped.
bool MeshComponentObject::AABBCull(const std::vector<float>& box, Instance* instance, bool useReflectionCamera,
                                   float margin) const {
  if (box.size() < 6 || !instance || !instance->state) return false;
  const glm::mat4& m = useReflectionCamera ? instance->state->flip_mvp_matrix : instance->state->mvp_matrix;
  // Starting from opposite infinities lets the first corner set both bounds.
  glm::vec3 lo(INFINITY), hi(-INFINITY);
  for (int corner = 0; corner < 8; ++corner) {
    // Bit 0 selects x, bit 2 selects y and bit 1 selects z. Corner 5 therefore takes box[3],
    // box[4] and box[2].
    const glm::vec4 c(box[(corner & 1) ? 3 : 0], box[(corner & 4) ? 4 : 1], box[(corner & 2) ? 5 : 2], 1.0f);
    const glm::vec4 p = m * c;
    // A corner on or behind the camera plane projects through infinity: the box may be in view.
    if (!(p.w > 1e-6f)) return false;
    const glm::vec3 q = glm::vec3(p) / p.w;
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  // One axis wholly beyond the margin is enough. With a margin of 1, a box whose lowest projected
  // x is 1.2 is culled, while one reaching from 0.9 to 1.2 is kept if y and z also overlap the
  // range.
  return hi.x < -margin || hi.y < -margin || hi.z < -margin || lo.x >= margin || lo.y >= margin || lo.z >= margin;
}

}  // namespace Controller
