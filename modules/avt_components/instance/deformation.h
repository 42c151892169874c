// Per-instance deformation: named shape values turned into per-bone translation, rotation and
// scale offsets, and expression blendshape weights remapped (and made to drive those values)
// through the table of a mesh bundle's deformation config.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Controller {

// One bone operation of a named deformation: its value at weight 0 (a) and at weight 1 (b), a
// translation or scale offset in x, y, z, or a rotation quaternion x, y, z, w.
struct DeformationConfigBoneTransform {
  enum : int { kTranslate = 1, kRotate = 2, kScale = 3 };
  int type = 0;
  std::string bonename;
  glm::vec4 a{0.0f};
  glm::vec4 b{0.0f};
};

// One named deformation; its weight is default_v + v + driven_v, not clamped.
struct DeformationConfigTransformMapItem {
  std::vector<DeformationConfigBoneTransform> config;
  float default_v = 0.0f;
  float v = 0.0f;
  float driven_v = 0.0f;
};

// Row i of the remap table takes incoming weight i.
struct DefomationConfigBSMapItem {
  std::string type;
  std::vector<std::string> target_bone;  // deformations whose driven_v receives the weight
  std::vector<int> target_bs;            // remapped slots that receive it
};

struct DeformationConfig {
  std::map<std::string, DeformationConfigTransformMapItem> config_group;  // evaluated in name order
  std::vector<DefomationConfigBSMapItem> bs_remap;
  std::vector<std::string> height_set;  // skipped in AR mode
};

struct Deformation {
  using Offsets = std::unordered_map<std::string, glm::vec3>;
  using Rotations = std::unordered_map<std::string, glm::quat>;

  // Installs a copy of the config, replacing any other; false for one without named deformations.
  bool AddDeformationConfig(int bundle_handle, const DeformationConfig& config);
  // False unless the installed config belongs to that handle (0: nothing installed).
  bool RemoveDeformationConfig(int bundle_handle);
  // Every named deformation's default from the map, 0 for names it lacks.
  bool UpdateDefaultDeformationValue(const std::map<std::string, float>& defaults);
  bool SetDeformationValue(const std::string& name, float value);
  // Remaps the weights through the table and rebuilds every driven_v from them.
  std::vector<float> BSToBoneAndBSReMap(const std::vector<float>& weights);
  // The same into out, whose storage is kept (out must not be weights).
  void BSToBoneAndBSReMap(const std::vector<float>& weights, std::vector<float>& out);
  // Remaps only.
  std::vector<float> BSReMap(const std::vector<float>& values) const;
  // Recomputes the config maps when something changed, then combines them with the extra
  // transforms into the final maps; false when there is nothing to do.
  bool Update(bool ar_mode);

  int m_bundle_handle = 0;
  DeformationConfig m_config;
  Offsets m_config_translation;
  Rotations m_config_rotation;
  Offsets m_config_scale;
  // Written directly by the animator; they set m_active.
  Offsets m_extra_translation;
  Rotations m_extra_rotation;
  Offsets m_extra_scale;
  Offsets m_final_translation;
  Rotations m_final_rotation;
  Offsets m_final_scale;
  bool m_last_ar_mode = false;
  bool m_dirty = false;
  bool m_active = false;

 private:
  void Recompute(bool ar_mode);
  void Combine();
};

}  // namespace Controller
