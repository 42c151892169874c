// A configuration data bundle applied to the scene it is bound to: tables, data.json values,
// the scene's transitions and item rules, the controller's colour and alpha parameters and the
// blendshape map. Nothing here raises: everything that can fail was read by the constructor.
#include <algorithm>
#include <climits>

#include "core/gl/gl_texture_size.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/saturating_int.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// Bones of one skeleton: its bone memory and skeleton texture (one row a bone) are sized by it.
constexpr int kMaxSkeletonCapacity = 4096;

// The side of the largest texture the current context holds; unknown without GL.
int TextureSideLimit() {
  // A side of zero or less counts as unknown and becomes INT_MAX, so the range check in
  // ApplyConfigValues then refuses no value for being too large.
  const int side = kelo::MaxTextureSize();
  return side > 0 ? side : INT_MAX;
}
// The smaller of both bounds wins: a texture side of 2048 gives 2048, while a side of 16384 or an
// unknown one gives 4096.
int SkeletonCapacityLimit() { return std::min(kMaxSkeletonCapacity, TextureSideLimit()); }
// Together with a minimum of INT_MIN this switches the range check off, because no int32_t lies
// outside those two bounds.
int NoLimit() { return INT_MAX; }

// Three values.
const std::pair<const char*, glm::vec3 SceneParams::*> kVectorKeys[] = {
    {"female_ref_right", &SceneParams::female_ref_right},
    {"female_ref_left", &SceneParams::female_ref_left},
    {"female_ref_center", &SceneParams::female_ref_center},
    {"female_ref_hat_left", &SceneParams::female_ref_hat_left},
    {"female_ref_hat_right", &SceneParams::female_ref_hat_right},
    {"female_ref_hat_front", &SceneParams::female_ref_hat_front},
    {"female_ref_hat_back", &SceneParams::female_ref_hat_back},
    {"female_ref_hat_top", &SceneParams::female_ref_hat_top},
    {"male_ref_right", &SceneParams::male_ref_right},
    {"male_ref_left", &SceneParams::male_ref_left},
    {"male_ref_center", &SceneParams::male_ref_center},
    {"male_ref_hat_left", &SceneParams::male_ref_hat_left},
    {"male_ref_hat_right", &SceneParams::male_ref_hat_right},
    {"male_ref_hat_front", &SceneParams::male_ref_hat_front},
    {"male_ref_hat_back", &SceneParams::male_ref_hat_back},
    {"male_ref_hat_top", &SceneParams::male_ref_hat_top},
    {"male_translation_ar_mode_for_face_detector", &SceneParams::male_translation_ar_mode_for_face_detector},
    {"female_translation_ar_mode_for_face_detector", &SceneParams::female_translation_ar_mode_for_face_detector},
    {"default_facebeauty_avg_color", &SceneParams::default_facebeauty_avg_color},
    {"hair_mask_modify_weight", &SceneParams::hair_mask_modify_weight},
    {"avgHeadColor", &SceneParams::avg_head_color},
};

// One value, unchanged.
const std::pair<const char*, float SceneParams::*> kFloatKeys[] = {
    {"male_scale_for_face_detector_translation", &SceneParams::male_scale_for_face_detector_translation},
    {"female_scale_for_face_detector_translation", &SceneParams::female_scale_for_face_detector_translation},
    {"process_expression_facepup_power", &SceneParams::process_expression_facepup_power},
    {"depth_to_alpha_mask_blur_radius", &SceneParams::depth_to_alpha_mask_blur_radius},
    {"depth_to_alpha_mask_blur_expand_factor", &SceneParams::depth_to_alpha_mask_blur_expand_factor},
    {"shadow_uniform_bias", &SceneParams::shadow_uniform_bias},
    {"shadow_normal_bias", &SceneParams::shadow_normal_bias},
    {"shadow_sample_offset_scale", &SceneParams::shadow_sample_offset_scale},
};

// One value, rounded; a value outside min..max() leaves the member as it was.
struct IntKey {
  const char* key;
  int32_t SceneParams::*member;
  int min;
  // A function rather than a number, so the texture limit is asked for each time the row is
  // applied instead of being fixed when the table is initialised.
  int (*max)();
};
// The rows with a minimum of 1 are sizes, where zero or a negative number must not reach the
// scene; the other rows accept the whole int range.
const IntKey kIntKeys[] = {
    {"update_normal_type", &SceneParams::update_normal_type, INT_MIN, NoLimit},
    {"skeleton_capacity_size", &SceneParams::skeleton_capacity_size, 1, SkeletonCapacityLimit},
    {"pupil_pos_filter_n", &SceneParams::pupil_pos_filter_n, INT_MIN, NoLimit},
    {"rotation_filter_n", &SceneParams::rotation_filter_n, INT_MIN, NoLimit},
    {"translation_filter_n", &SceneParams::translation_filter_n, INT_MIN, NoLimit},
    {"depth_to_alpha_mask_blur_iterator_count", &SceneParams::depth_to_alpha_mask_blur_iterator_count, INT_MIN,
     NoLimit},
    {"face_component_type_length", &SceneParams::face_component_type_length, INT_MIN, NoLimit},
    {"shadow_map_size", &SceneParams::shadow_map_size, 1, TextureSideLimit},
};

// One value, true above 0.5.
const std::pair<const char*, bool SceneParams::*> kFlagKeys[] = {
    {"enable_change_lip_color", &SceneParams::enable_change_lip_color},
};

// data.json booleans.
const std::pair<const char*, bool SceneParams::*> kBoolKeys[] = {
    {"enable_remap_skin_color", &SceneParams::enable_remap_skin_color},
    {"enable_expression_postprocess", &SceneParams::enable_expression_postprocess},
    {"use_low_resolution_tex", &SceneParams::use_low_resolution_tex},
};

// The blendshape group counts, in the order the map takes them.
const char* const kGroupCountKeys[] = {"num_basic_facial_bs", "num_oral_cavity_bs", "num_tongue_bs", "num_ext_bs"};

// One filled member is enough to make the group count as present, and Update then replaces the
// scene's group as a whole. A member added to BoneGroup has to be tested here too, or a group
// filling only that member would be dropped in favour of the global one.
bool IsEmpty(const BoneGroup& group) {
  return group.mask.empty() && group.HighHeeledBoneData.empty() && group.bone_name_map.empty() &&
         group.camera_focus_bone_name.empty() && group.face_processor_masked_bone_rotate.empty() &&
         group.face_processor_masked_bone_translate.empty();
}

// Replaces the whole table and merges nothing: a scene table with keys a and b that receives one
// with b and c ends up with b and c. An empty source leaves the scene's table alone.
template <typename Table>
void CopyUnlessEmpty(const Table& from, Table& to) {
  if (!from.empty()) to = from;
}

}  // namespace

// Three policies are mixed here, and a new table has to pick one: plain assignment, which lets an
// empty bundle table clear the scene's; CopyUnlessEmpty, which keeps the scene's; and a merge by
// key, used for the share textures.
void DataComponent::Update(const std::shared_ptr<SceneParams>& target, const std::shared_ptr<ControllerGlobalParams>& global) {
  // Bundles of another data type, or a null scene, leave before anything is touched. A null
  // `global` is allowed and matters only for the bone group.
  if (m_data_type != kConfigData || !target) return;
  SceneParams& scene = *target;
  scene.color_palettes = m_color_map;
  scene.facepup_map = m_facepup_map;
  // Null marks materials the bundle does not give. An empty JSON object is not null, so it still
  // replaces what the scene holds.
  if (!m_nan_materials.is_null()) scene.nan_materials = m_nan_materials;
  if (!m_nv_materials.is_null()) scene.nv_materials = m_nv_materials;
  scene.transition_system.AddTransition(m_transition_config);
  scene.avatar_system.AddConfig(m_avatar_system_config);
  // Merged by name: a texture already in the scene under the same name is replaced, and those
  // under other names stay.
  for (const auto& [name, texture] : m_share_textures) scene.share_textures[name] = texture;
  // An empty group takes the controller bundle's; without global data the scene keeps its own.
  if (!IsEmpty(m_bone_group)) scene.bone_group = m_bone_group;
  else if (global) scene.bone_group = global->bone_group;
  CopyUnlessEmpty(m_expr_postprocess_map, scene.expression_postprocess);
  CopyUnlessEmpty(m_blend_expr_outer_postprocess_map, scene.expression_postprocess_data);
  ApplyConfigValues(scene);
  CopyUnlessEmpty(m_disable_dynamic_bone_set, scene.data_set_map);
  CopyUnlessEmpty(m_enable_special_bone_data_map, scene.data_list_map);
  CopyUnlessEmpty(m_bone_transform_map, scene.bone_transform_items);
  CopyUnlessEmpty(m_prepare_gl_shader_define, scene.prepare_shader_defines);
  CopyUnlessEmpty(m_deformation_config, scene.data_weight_map);

  // A key that is absent or does not hold exactly one number leaves its count at 0. One usable key
  // is enough to update the map, so a bundle giving only num_basic_facial_bs = 52 passes the
  // counts 52, 0, 0, 0; with none of the keys the scene's map is not touched.
  int counts[4] = {0, 0, 0, 0};
  bool any_count = false;
  for (size_t i = 0; i < std::size(kGroupCountKeys); ++i) {
    const auto it = m_config_floats.find(kGroupCountKeys[i]);
    if (it == m_config_floats.end() || it->second.size() != 1) continue;
    counts[i] = SaturatingRound(it->second[0]);
    any_count = true;
  }
  if (any_count) {
    std::unordered_map<int, int> sta;
    // The extra table handed to the map has the single entry 46 to 56 when the basic count is
    // exactly 47, and is empty for every other count.
    if (counts[0] == 47) sta[46] = 56;
    scene.bs_map.Update(BSMap(BS_MAP_FROM_DEFAULT, counts[0], counts[1], counts[2], counts[3], sta));
  }
  // Assigned without a test for emptiness, so a bundle without share-normal groups clears those
  // the scene had.
  scene.share_normal_infos = m_share_normal_infos;

  // The controller is reached through GetInstance and not through the scene, so the colour and
  // alpha names bound below are not confined to the scene being updated.
  ControllerManager& controller = ControllerManager::GetInstance();
  if (const auto it = m_config_string_arrays.find("color_keys"); it != m_config_string_arrays.end())
    for (const std::string& name : it->second) controller.BindColorSetterTo(name);
  if (const auto it = m_config_string_arrays.find("alpha_keys"); it != m_config_string_arrays.end())
    for (const std::string& name : it->second) controller.BindAlphaSetterTo(name);
  // The order is set even when the bundle has no render_order key; the empty list then takes the
  // place of an order set by an earlier bundle.
  const auto order = m_config_string_arrays.find("render_order");
  scene.avatar_system.SetRenderOrder(order != m_config_string_arrays.end() ? order->second
                                                                          : std::vector<std::string>{});
  scene.avatar_system.UpdateBundleResourceTypeMap(m_bundle_resource_type_map, m_bundle_resource_body_part_type_map);
  // Like the share-normal groups, these two tables are overwritten even by empty ones.
  scene.data_string_tables = m_dynamic_bone_type_map;
  scene.collision_map = m_collid_maps;
}

// Each table pairs a data.json key with a pointer to a SceneParams member, and one loop per table
// applies its form. A new setting of a known form therefore needs only a row. A key that is
// missing or has the wrong length leaves the scene's value as it was.
void DataComponent::ApplyConfigValues(SceneParams& scene) const {
  // A key counts only with the length its form needs: 3 for a vector, 1 for a scalar.
  auto values = [this](const char* key, size_t length) -> const float* {
    // The pointer leads into the storage of m_config_floats and stays valid because this const
    // method does not change the map. A vector key holding two numbers yields null, just like a
    // missing key.
    const auto it = m_config_floats.find(key);
    return it != m_config_floats.end() && it->second.size() == length ? it->second.data() : nullptr;
  };
  for (const auto& [key, member] : kVectorKeys)
    if (const float* v = values(key, 3)) scene.*member = glm::vec3(v[0], v[1], v[2]);
  for (const auto& [key, member] : kFloatKeys)
    if (const float* v = values(key, 1)) scene.*member = v[0];
  for (const IntKey& row : kIntKeys) {
    const float* v = values(row.key, 1);
    if (!v) continue;
    // Rounding comes before the range check, so the bounds apply to the number that would be
    // stored: for shadow_map_size 0.4 becomes 0 and is refused, while 0.6 becomes 1 and is
    // accepted.
    const int32_t number = SaturatingRound(v[0]);
    // Fetched once, so the check and the warning speak of the same limit.
    const int max = row.max();
    if (number < row.min || number > max) {
      KLOGW(LOG_MODULE_AVT, "{}: {} = {} is outside {}..{}, the scene keeps {}", "DataComponent::Update", row.key,
            v[0], row.min, max, scene.*row.member);
      continue;
    }
    scene.*row.member = number;
  }
  for (const auto& [key, member] : kFlagKeys)
    if (const float* v = values(key, 1)) scene.*member = v[0] > 0.5f;
  // These come from m_config_bools and not from the float table. A key that is present is copied
  // whatever its value, so a bundle can switch a flag off as well as on.
  for (const auto& [key, member] : kBoolKeys)
    if (const auto it = m_config_bools.find(key); it != m_config_bools.end()) scene.*member = it->second;
}

}  // namespace Controller
