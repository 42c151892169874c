/*
 * Turns the weights of named deformations into offsets per bone. Installing or removing a config,
 * setting values and BSToBoneAndBSReMap only store data and set m_dirty; the work waits for
 * Update. Update lets Recompute rebuild the config maps when something changed or the AR mode
 * switched, and Combine then merges them with the extra transforms into the final maps. Blendshape
 * weights have to be remapped before Update if the values they drive are to count in that update.
 */
#include "modules/avt_components/instance/deformation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "utils/log.h"

namespace Controller {

namespace {

// Serves both as the threshold below which an offset counts as zero and as the margin within which
// two quaternions count as equal.
constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

bool NearZero(glm::vec3 d) { return std::fabs(d.x) < kEpsilon && std::fabs(d.y) < kEpsilon && std::fabs(d.z) < kEpsilon; }

// Spherical interpolation along the shorter arc, linear (not normalised) for nearly equal ends.
glm::vec4 Slerp(glm::vec4 a, glm::vec4 b, float s, float t) {
  // `s` is expected to be 1 - t. With perpendicular ends (c = 0) and t = 0.5 both factors are
  // sin(45°) / sin(90°), about 0.707, which keeps the result at unit length.
  float c = glm::dot(a, b);
  // A quaternion and its negative describe the same rotation, so flipping one end selects the
  // shorter way round without changing the target.
  if (c < 0.0f) b = -b, c = -c;
  // Near c = 1 the sine of theta approaches zero and the division below would break down; rounding
  // can even push c above 1, where acos has no result.
  if (c > 1.0f - kEpsilon) return a * s + b * t;
  const float theta = std::acos(c);
  return (std::sin(s * theta) * a + std::sin(t * theta) * b) / std::sin(theta);
}

// Row i of the table writes weight i to its target slots; `on_row` sees each row in turn.
template <typename OnRow>
void ReMapWeights(const DeformationConfig& config, const std::vector<float>& weights, std::vector<float>& out,
                  OnRow on_row) {
  // Only rows that have a weight are used: 60 weights and a table of 52 rows give 52 outputs, and
  // the last 8 weights are dropped.
  const size_t n = std::min(config.bs_remap.size(), weights.size());
  // Clears the output before any weight is read, which is why `out` must not be the weight vector
  // itself. Slots no row targets stay 0.
  out.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const DefomationConfigBSMapItem& row = config.bs_remap[i];
    // Rows do not add up in a slot: if rows 0 and 2 both target slot 1 with 0.3 and 0.8, the later
    // row wins and the slot holds 0.8.
    for (int slot : row.target_bs)
      if (slot >= 0 && size_t(slot) < n) out[size_t(slot)] = weights[i];
    on_row(i, row, weights[i], n);
  }
}

}  // namespace

// A config without named deformations is refused before anything changes, so the installed one
// stays in force.
bool Deformation::AddDeformationConfig(int bundle_handle, const DeformationConfig& config) {
  if (config.config_group.empty()) return false;
  m_bundle_handle = bundle_handle;
  m_dirty = true;
  // The caller may pass m_config itself; the copy is then skipped. The maps below are derived from
  // the former config and are emptied in either case.
  if (&config != &m_config) m_config = config;
  m_config_rotation.clear();
  m_config_translation.clear();
  m_config_scale.clear();
  KLOGI(LOG_MODULE_AVT, "{}: Add DeformationConfig, bundle handle = {}", "AddDeformationConfig", bundle_handle);
  return true;
}

// The extra transforms and m_active are left alone, so after a removal the next Update still runs
// and rebuilds the final maps from the extras only.
bool Deformation::RemoveDeformationConfig(int bundle_handle) {
  if (bundle_handle != m_bundle_handle) return false;
  m_bundle_handle = 0;
  m_dirty = true;
  m_config = DeformationConfig{};
  m_config_rotation.clear();
  m_config_translation.clear();
  m_config_scale.clear();
  m_last_ar_mode = false;
  KLOGI(LOG_MODULE_AVT, "{}: remove DeformationConfig, bundle handle = {}", "RemoveDeformationConfig", bundle_handle);
  return true;
}

// Only default_v is rewritten; values set by name and driven by blendshapes are kept. Names in
// `defaults` that the config lacks are ignored.
bool Deformation::UpdateDefaultDeformationValue(const std::map<std::string, float>& defaults) {
  if (m_config.config_group.empty()) return false;
  for (auto& [name, item] : m_config.config_group) {
    auto it = defaults.find(name);
    item.default_v = it == defaults.end() ? 0.0f : it->second;
  }
  m_dirty = true;
  return true;
}

bool Deformation::SetDeformationValue(const std::string& name, float value) {
  auto it = m_config.config_group.find(name);
  if (it == m_config.config_group.end()) return false;
  it->second.v = value;
  m_dirty = true;
  return true;
}

std::vector<float> Deformation::BSToBoneAndBSReMap(const std::vector<float>& weights) {
  std::vector<float> out;
  BSToBoneAndBSReMap(weights, out);
  return out;
}

// Without a config or a remap table the weights pass through unchanged, and driven_v and m_dirty
// are not touched.
void Deformation::BSToBoneAndBSReMap(const std::vector<float>& weights, std::vector<float>& out) {
  if (m_config.config_group.empty() || m_config.bs_remap.empty()) {
    out.assign(weights.begin(), weights.end());
    return;
  }
  // The rows add to driven_v, so it has to start from 0 on each call or the values would grow from
  // call to call. Two rows with weights 0.2 and 0.3 naming the same deformation drive it by 0.5.
  for (auto& [name, item] : m_config.config_group) item.driven_v = 0.0f;
  auto& group = m_config.config_group;
  // ReMapWeights has already skipped the slots outside the range; the first loop only reports
  // them, and the second does the driving.
  ReMapWeights(m_config, weights, out, [&group](size_t i, const DefomationConfigBSMapItem& row, float w, size_t n) {
    for (int slot : row.target_bs)
      if (slot < 0 || size_t(slot) >= n)
        KLOGW(LOG_MODULE_AVT, "{}: target_bs {} of row {} is outside the {} remapped weights", "BSToBoneAndBSReMap",
              slot, i, n);
    for (const std::string& bone : row.target_bone) {
      auto it = group.find(bone);
      if (it == group.end())
        KLOGW(LOG_MODULE_AVT, "KELO --- CONTORLLER --- ComputeBlendshapeParams: no deformation val = {}", bone);
      else
        it->second.driven_v += w;
    }
  });
  m_dirty = true;
}

std::vector<float> Deformation::BSReMap(const std::vector<float>& values) const {
  if (m_config.config_group.empty() || m_config.bs_remap.empty()) return values;
  std::vector<float> out;
  ReMapWeights(m_config, values, out, [](size_t, const DefomationConfigBSMapItem&, float, size_t) {});
  return out;
}

// After the first successful call m_active is set, so later calls go on combining even when the
// config is unchanged. That is how new extra transforms reach the final maps without setting
// m_dirty.
bool Deformation::Update(bool ar_mode) {
  if (m_dirty || ar_mode != m_last_ar_mode)
    Recompute(ar_mode);
  else if (!m_active)
    return false;
  Combine();
  m_active = true;
  return true;
}

void Deformation::Recompute(bool ar_mode) {
  m_dirty = false;
  m_last_ar_mode = ar_mode;
  m_config_rotation.clear();
  m_config_translation.clear();
  m_config_scale.clear();
  const std::vector<std::string>& height_set = m_config.height_set;
  for (const auto& [name, item] : m_config.config_group) {
    // This skip depends on the mode, which is why a change of ar_mode alone forces a recompute in
    // Update.
    if (ar_mode && std::find(height_set.begin(), height_set.end(), name) != height_set.end()) continue;
    // With default_v 0.2, v 0.5 and driven_v 0.1, t is 0.8 and s is 0.2. A sum outside 0..1
    // extrapolates beyond the two ends.
    const float t = 0.0f + item.default_v + item.v + item.driven_v;
    const float s = 1.0f - t;
    for (const DeformationConfigBoneTransform& op : item.config) {
      if (op.type == DeformationConfigBoneTransform::kTranslate || op.type == DeformationConfigBoneTransform::kScale) {
        const glm::vec3 d = glm::vec3(op.a) * s + glm::vec3(op.b) * t;
        if (NearZero(d)) continue;
        Offsets& offsets = op.type == DeformationConfigBoneTransform::kTranslate ? m_config_translation : m_config_scale;
        // Several deformations may move the same bone; their offsets add up, starting from zero.
        offsets.try_emplace(op.bonename, 0.0f).first->second += d;
      } else if (op.type == DeformationConfigBoneTransform::kRotate) {
        const glm::vec4 r = Slerp(op.a, op.b, s, t);
        if (NearZero(glm::vec3(r)) && std::fabs(r.w - 1.0f) < kEpsilon) continue;
        // The quaternion constructor takes w first, so these arguments are the identity, whereas
        // the config stores x, y, z, w.
        glm::quat& entry = m_config_rotation.try_emplace(op.bonename, 1.0f, 0.0f, 0.0f, 0.0f).first->second;
        // Quaternion products depend on their order. The map's name order therefore fixes the
        // result when several deformations turn one bone.
        entry = entry * glm::quat(r.w, r.x, r.y, r.z);
      }
    }
  }
}

// Starts from fresh copies, so the extras are not added again on top of the previous update's sums
// and the config maps stay reusable.
void Deformation::Combine() {
  m_final_translation = m_config_translation;
  m_final_rotation = m_config_rotation;
  m_final_scale = m_config_scale;
  for (const auto& [bone, d] : m_extra_translation) m_final_translation.try_emplace(bone, 0.0f).first->second += d;
  for (const auto& [bone, q] : m_extra_rotation) {
    glm::quat& entry = m_final_rotation.try_emplace(bone, 1.0f, 0.0f, 0.0f, 0.0f).first->second;
    // With the extra rotation on the right, a vector is turned by it first and by the config's
    // rotation afterwards.
    entry = entry * q;
  }
  for (const auto& [bone, d] : m_extra_scale) m_final_scale.try_emplace(bone, 0.0f).first->second += d;
}

}  // namespace Controller
