// What the set of bound bundles decides together, recomputed in the first frame after a bind or
// unbind: the meshes' draw order, their dynamic-bone switches and setups, the bone transforms
// clothes and shoes impose, the heel height, the body's default deformation values and the
// texture group of the face-detail layers.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/behaviour/dynamic_bone_component_data.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/deformation_query.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The one setup name the type tables may give. Another name is logged as an error and leaves the
// mesh's bone type as it was.
constexpr char kBodyCollision[] = "dynamicBone_body_collision";
constexpr char kDefaultEntry[] = "default";
// Values 0 to 2 are the translation; 3 to 5 have the neutral value 0 and 6 to 9 the neutral value
// 1, as the split in UpdateComponentState shows.
constexpr size_t kTransformFloats = 10;

using MeshList = std::vector<std::shared_ptr<MeshComponentObject>>;

// Objects of the order's resource types in that order; the others first, last bound first.
MeshList InRenderOrder(const MeshList& objects, const std::vector<std::string>& order, const FAvatarSystem& items,
                       FAvatarSystem::ComponentInstance record) {
  MeshList placed;
  // Marks what has been placed, so a type listed twice in the order doesn't add an object twice.
  std::vector<bool> done(objects.size(), false);
  for (const std::string& type : order) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (done[i] || items.GetBundleResourceType(record, static_cast<uint32_t>(objects[i]->GetUUID())) != type)
        continue;
      placed.push_back(objects[i]);
      done[i] = true;
    }
  }
  // Inserting at the front reverses the unlisted objects. With hair, body, shoes, hat bound and
  // the order {body, hair}, the result is hat, shoes, body, hair.
  for (size_t i = 0; i < objects.size(); ++i)
    if (!done[i]) placed.insert(placed.begin(), objects[i]);
  return placed;
}

// An empty set of names counts as met, so an entry without a condition applies.
bool AllBound(const std::unordered_set<std::string>& names, const std::set<std::string>& bound, bool allow_default) {
  for (const std::string& name : names)
    if (!bound.count(name) && !(allow_default && name == kDefaultEntry)) return false;
  return true;
}

// The entries of a mesh's bone-transform table that apply: those whose condition is met by
// bound resources first, then, for bones they left alone, those met with "default".
void CollectBoneTransforms(const std::vector<BoneTransformItem>& entries, const std::set<std::string>& bound,
                           std::map<std::string, std::vector<float>>& out) {
  // In this pass a later entry overwrites an earlier one for the same bone, including one left by
  // a mesh handled before. Lists that don't hold ten values are dropped, which keeps the fills in
  // UpdateComponentState in range.
  for (const BoneTransformItem& entry : entries) {
    const bool names_default = entry.bone_names.count(kDefaultEntry) > 0;
    if (!entry.bone_names.empty() && (names_default || !AllBound(entry.bone_names, bound, false))) continue;
    for (const auto& [bone, values] : entry.transform_values)
      if (values.size() == kTransformFloats) out[bone] = values;
  }
  // Entries from the first pass may match again here, but emplace never replaces a bone already
  // set. With "boots" bound, an entry for "boots" setting bone A and a "default" entry setting A
  // and B, A keeps the boots' values and B gets the default's.
  for (const BoneTransformItem& entry : entries) {
    if (!AllBound(entry.bone_names, bound, true)) continue;
    for (const auto& [bone, values] : entry.transform_values)
      if (values.size() == kTransformFloats) out.emplace(bone, values);
  }
}

}  // namespace

// Overwrites names already in the map, so the last resource asked wins. An unknown resource or
// configuration leaves the values as they are, and looking up with find adds no empty entries to
// the scene's table.
void QueryDeformationConfigValue(std::map<std::string, float>& values,
                                 std::map<std::string, std::map<std::string, std::map<std::string, float>>>& config,
                                 std::string resource_name, std::string config_name) {
  const auto resource = config.find(resource_name);
  if (resource == config.end()) return;
  const auto entry = resource->second.find(config_name);
  if (entry == resource->second.end()) return;
  for (const auto& [name, value] : entry->second) values[name] = value;
}

// Fills in just the names still absent, so it has to come after the queries for the bound
// resources; run first, its values would count as defaults no longer.
void QueryDeformationConfigValueDefault(
    std::map<std::string, float>& values,
    std::map<std::string, std::map<std::string, std::map<std::string, float>>>& config, std::string config_name) {
  const auto resource = config.find(kDefaultEntry);
  if (resource == config.end()) return;
  const auto entry = resource->second.find(config_name);
  if (entry == resource->second.end()) return;
  for (const auto& [name, value] : entry->second) values.emplace(name, value);
}

void Instance::UpdateComponentState(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams>) {
  State& s = *state;
  // Without a scene the flag stays set, so the work is put off to a later call rather than lost.
  if (!s.component_state_dirty || !scene) return;
  const FAvatarSystem& items = scene->avatar_system;
  const auto record = items.FGetInstance(entity);
  const std::vector<std::string> order = items.GetRenderOrder();
  if (!order.empty()) {
    KLOGI(LOG_MODULE_AVT, "{}: resort render order", "UpdateComponentState");
    // Done before the loops below, so they and later users of mesh_objects see the new order.
    mesh_objects = InRenderOrder(mesh_objects, order, items, record);
  }

  s.component_state_dirty = false;
  s.bone_collision_dirty = true;
  // Cleared because the meshes add to this table one after another; without it the transforms of
  // an unbound bundle would live on.
  s.bone_rotation_scale_transforms.clear();
  s.heel_level = 0;
  s.deformation_config_name = kDefaultEntry;

  // Ordered, so equal value names of two resources resolve the same way every time.
  std::set<std::string> bound;
  // The names gathered from meshes, face components and data components form one set, and the
  // conditions below are tested against it. It must be complete before the mesh loop starts, since
  // a mesh can depend on a resource bound after it.
  for (const auto& object : mesh_objects) bound.insert(object->GetResourceName());
  for (const auto& [type, name] : face_component_array) bound.insert(name);
  for (const auto& data : data_components) {
    bound.insert(data->m_resource_name);
    // With several age components bound, the last one in the list names the configuration.
    if (data->m_data_type == DataComponent::kAgeData) s.deformation_config_name = data->m_resource_name;
  }

  for (const auto& object : mesh_objects) {
    const uint32_t uuid = static_cast<uint32_t>(object->GetUUID());
    const std::string& type = items.GetBundleResourceType(record, uuid);
    // A mesh without a resource type gets the end iterator, which skips the setup lookup and
    // leaves the default bone type.
    const auto type_map = type.empty() ? scene->data_string_tables.end() : scene->data_string_tables.find(type);
    const std::string& resource = object->GetResourceName();
    const auto disable = scene->data_set_map.find(resource);
    const auto special = scene->data_list_map.find(resource);
    bool enabled = true;
    auto bone_type = DYNAMIC_BONE_TYPE::Default;
    std::set<std::string> special_bones;
    for (const std::string& name : bound) {
      // One bound name in the mesh's disable set is enough to switch its dynamic bones off; no
      // later name switches them on again. The special bones, by contrast, are the union over the
      // bound names.
      if (disable != scene->data_set_map.end() && disable->second.count(name)) enabled = false;
      if (special != scene->data_list_map.end())
        if (const auto bones = special->second.find(name); bones != special->second.end())
          special_bones.insert(bones->second.begin(), bones->second.end());
      if (type_map == scene->data_string_tables.end()) continue;
      const std::string other = items.QueryBundleResourceType(name);
      if (other.empty()) continue;
      const auto setup = type_map->second.find(other);
      if (setup == type_map->second.end()) continue;
      if (setup->second == kBodyCollision)
        bone_type = DYNAMIC_BONE_TYPE::BodyCollision;
      else
        KLOGE(LOG_MODULE_AVT, "{}: unknown dynamicBone_type_name = {}", "UpdateComponentState", setup->second);
    }
    if (const auto transforms = scene->bone_transform_items.find(resource); transforms != scene->bone_transform_items.end())
      CollectBoneTransforms(transforms->second, bound, s.bone_rotation_scale_transforms);
    // The three calls always set all of the state, even when it is the default, so a switch-off or
    // special bones from an earlier set of bundles are replaced.
    if (object->m_enable_dynamic_bone) {
      const uint32_t id = entity.getId();
      const int32_t handle = object->GetHandle();
      s.animator->SetDynamicBoneControl(id, handle, DYNAMIC_BONE_CONTROL_TYPE::InstanceState, enabled);
      s.animator->SetDynamicBoneSpecialBoneData(id, handle, special_bones);
      s.animator->SelectDynamicBoneType(id, handle, bone_type);
    }
    // The highest value among the meshes wins. Starting from 0, it falls back to flat when the
    // shoes that raised it are gone.
    s.heel_level = std::max(s.heel_level, object->m_high_heeled_bone_type);
  }

  // Rotation and scale in one table, translation in the other.
  s.bone_translation_transforms = s.bone_rotation_scale_transforms;
  // For a bone with (1, 2, 3) in its first three values, this table gets (0, 0, 0) there and keeps
  // the other seven. The translation table keeps (1, 2, 3), followed by three zeros and four ones.
  // The copy above must come first, or the translation would already be lost.
  for (auto& [bone, values] : s.bone_rotation_scale_transforms) std::fill(values.begin(), values.begin() + 3, 0.0f);
  for (auto& [bone, values] : s.bone_translation_transforms) {
    std::fill(values.begin() + 3, values.begin() + 6, 0.0f);
    std::fill(values.begin() + 6, values.end(), 1.0f);
  }

  std::map<std::string, float> defaults;
  // The set is walked in name order, so of two resources giving the same value name the
  // alphabetically later one wins. The default entry then fills the gaps, and the animator gets
  // the finished map.
  for (const std::string& name : bound)
    QueryDeformationConfigValue(defaults, scene->data_weight_map, name, s.deformation_config_name);
  QueryDeformationConfigValueDefault(defaults, scene->data_weight_map, s.deformation_config_name);
  s.animator->UpdateDefaultDeformationValue(defaults);

  for (const auto& detail : face_detail_components) {
    if (!detail->m_use_tex_group) continue;
    for (const auto& [type, name] : face_component_array) {
      // The names are tried in turn until the layer's group has one. The dirty flags are set even
      // when none is found, but not when face_component_array is empty, as the loop body then
      // doesn't run.
      const bool found = detail->UpdateTextureColorFromGroup(name, scene->use_low_resolution_tex);
      s.composition_dirty = true;
      s.appearance_dirty = true;
      if (found) break;
    }
  }
}

}  // namespace Controller
