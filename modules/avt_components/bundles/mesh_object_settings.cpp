// The per-mesh settings of a mesh package's "globals.json" as a mesh object reads them: draw-call
// replacement and combine groups, behaviour switches, the mesh role and the merged body group.
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "utils/log.h"

namespace Controller {
namespace {

using json = nlohmann::json;

// "ar_mode_mask_type" 1 to 5, rounded, to its mask bits.
uint32_t ArMaskBits(int32_t type) {
  // Slot 0 is never returned; it lets the type index the table directly. Type 4 gives 6, the bits
  // of types 2 and 3 together, and type 5 gives 8.
  static constexpr uint32_t kBits[] = {0, 1, 2, 4, 6, 8};
  return type >= 1 && type <= 5 ? kBits[type] : 0;
}

int32_t SettingInt(const json& value) { return SaturatedTrunc(PackageFloat(value), 0); }

std::vector<int32_t> SettingInts(const json& list) {
  std::vector<int32_t> out;
  for (const json& value : list.get_ref<const json::array_t&>()) out.push_back(SettingInt(value));
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Returns false only when replacement is on and a "replace_dc" list is present. A list in a
// package without "is_head" is still stored but gives true, since m_enable_replace_dc needs the
// head switch plus either "enable_replace_dc" or the Cartoon template.
bool MeshComponentObject::ReadReplacementSettings() {
  const json& globals = m_mesh_component->m_globals;
  const json* replace = JsonMember(globals, "replace_dc");
  if (replace) m_replace_dc = replace->get<std::vector<std::string>>();
  const bool is_head = PackageFlag(globals, "is_head");
  const bool enable = PackageFlag(globals, "enable_replace_dc");
  if (const json* groups = JsonMember(globals, "drawcall_combine_groups"))
    m_drawcall_combine_groups = groups->get<CombineGroups>();
  m_need_combine = true;
  m_enable_replace_dc = is_head && (enable || GetNameEnum() == BundleTemplateType::Cartoon);
  return !(m_enable_replace_dc && replace);
}

void MeshComponentObject::ReadSettings() {
  const MeshComponent& component = *m_mesh_component;
  const json& globals = component.m_globals;
  // The switch alone is not enough: without dynamic bone texts the feature stays off.
  m_enable_dynamic_bone = PackageFlag(globals, "enabledynamicbone") && !component.m_dynamic_bone_texts.empty();
  if (const json* groups = JsonMember(globals, "facepup_bs_groups")) {
    for (const auto& [group, members] : groups->get_ref<const json::object_t&>()) {
      std::map<std::string, int32_t>& out = m_facepup_bs_groups[group];
      for (const auto& [name, index] : members.get_ref<const json::object_t&>()) out[name] = SettingInt(index);
    }
  }
  // Keyed by "expr_idx", not by the member name: of two entries with the same index the later one
  // stays, and an entry without an index goes under 0. A missing "face_pup_idx" raises from at().
  if (const json* runtime = JsonMember(globals, "face_pup_runtime")) {
    for (const auto& [member, entry] : runtime->get_ref<const json::object_t&>())
      m_face_pup_runtime[PackageIntOr(entry, "expr_idx", 0)] = SettingInts(entry.at("face_pup_idx"));
  }
  m_enable_body_track = PackageFlag(globals, "enablebodytrack");
  // When present, the numeric setting decides alone: 0 or 7 gives no bits even if "ARMaskMode" is
  // on. A value of 3.6 rounds to 4 and gives 6.
  if (JsonMember(globals, "ar_mode_mask_type"))
    m_ar_mask_mode = ArMaskBits(PackageRoundedIntOr(globals, "ar_mode_mask_type", 0));
  else if (PackageFlag(globals, "ARMaskMode")) m_ar_mask_mode = 1;
  KLOGI(LOG_MODULE_AVT, "{}: ar_mode_mask_type = {}", "MeshComponentObject", m_ar_mask_mode);
  m_hat_type = PackageIntOr(globals, "hat_type", 1);
  m_need_update_normal = PackageFlag(globals, "need_update_normal");
  m_gender = PackageFlag(globals, "gender") ? 1 : 0;
  m_high_heeled_bone_type = PackageRoundedIntOr(globals, "HighHeeledBoneType", 0);
  m_bounding_box.resize(6, 0.0f);
}

// The template decides first; the package switches are read only for templates not handled before
// them. Call this after ReadSettings, which assigns m_enable_body_track from the settings and
// would overwrite the true set here for heads.
void MeshComponentObject::ClassifyRole() {
  static constexpr std::pair<BundleTemplateType, int32_t> kTemplateRoles[] = {
      {BundleTemplateType::Hair, kRoleHair},
      {BundleTemplateType::Hat, kRoleHat},
      {BundleTemplateType::Glass, kRoleGlass},
      {BundleTemplateType::Facepup, kRoleHead},
  };
  const BundleTemplateType type = GetNameEnum();
  if (type == BundleTemplateType::Avatar) {
    m_mesh_role = kRoleHead;
    m_use_brow_texture = m_compose_head_texture = m_enable_body_track = true;
    return;
  }
  if (type == BundleTemplateType::Body) {
    m_is_body = true;
    return;
  }
  for (const auto& [kind, role] : kTemplateRoles) {
    if (kind != type) continue;
    m_mesh_role = role;
    return;
  }
  // Other templates say what they are in their settings; the first switch that is on wins.
  const json& globals = m_mesh_component->m_globals;
  const bool head = PackageFlag(globals, "is_head");
  const bool hair = PackageFlag(globals, "is_hair");
  const bool glass = PackageFlag(globals, "is_glass");
  const float hat = PackageFloatOr(globals, "is_hat", 0.0f);
  // Read outside the chain below, so a mesh can be a body and have a role as well.
  m_is_body = PackageFlag(globals, "is_body");
  if (head) {
    m_mesh_role = kRoleHead;
    m_enable_body_track = true;
    if (type == BundleTemplateType::Cartoon) {
      m_compose_head_texture = false;
      m_use_beauty_texture = true;
    }
  } else if (hair) {
    m_mesh_role = kRoleHair;
  } else if (glass) {
    m_mesh_role = kRoleGlass;
  } else if (hat > 0.5f) {
    // A value of 1 gives kRoleHat and 2 gives kRoleHat2, split at 1.5.
    m_mesh_role = hat < 1.5f ? kRoleHat : kRoleHat2;
  }
}

// Run this after ReadReplacementSettings, which replaces the whole group map when the package
// brings its own groups. Primitives "body01", "leg01", "body02" give the group "bodymerged" with
// "body01" and "body02"; "leg01" is passed over because "body" came first.
void MeshComponentObject::MergeBodyDrawcalls() {
  // Numbered draw calls ("body01", "body02", ...) of the first prefix in mesh order.
  m_merge_prefix.clear();
  std::vector<std::string> members;
  for (const kelo::MeshPrimitive& p : m_mesh->primitives) {
    const std::string& name = p.name;
    const size_t n = name.size();
    // Two digits with at least one character before them, so a prefix is never empty and an empty
    // m_merge_prefix can mean that none has been found yet.
    if (n < 3 || !IsDigit(name[n - 1]) || !IsDigit(name[n - 2])) continue;
    const std::string prefix = name.substr(0, n - 2);
    if (m_merge_prefix.empty()) m_merge_prefix = prefix;
    if (prefix == m_merge_prefix) members.push_back(name);
  }
  // One draw call has nothing to merge with. Clearing the prefix here means that it is non-empty
  // afterwards only if a group was added.
  if (members.size() < 2) {
    m_merge_prefix.clear();
    return;
  }
  m_drawcall_combine_groups[m_merge_prefix + "merged"] = std::move(members);
}

}  // namespace Controller
