// The instance's collision skeleton: an AI-library skeleton in the head mesh's bind pose, with
// the scene's default target mapping and the collision map of the instance's deformation config,
// through which the arm-collision step keeps the arms out of the body.
#include "modules/avt_components/instance/bone_collision.h"

#include <fstream>
#include <iterator>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/rigging/rigging_skeleton.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr const char* kWho = "CreateBoneCollision";

enum Refusal : int32_t { kNone = 0, kNoMapping = 1, kNoHead = 2 };

// The map of the config name, else the "default" one; null when neither is there.
const std::vector<char>* CollisionMapOf(const std::unordered_map<std::string, std::vector<char>>& table,
                                        const std::string& name) {
  auto it = table.find(name);
  if (it == table.end()) it = table.find("default");
  return it == table.end() ? nullptr : &it->second;
}

bool ReadWhole(const std::string& path, std::vector<char>& out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

void Instance::CreateBoneCollision(std::shared_ptr<SceneParams> scene) {
  if (!state || !scene || !state->self_collision_enabled || !state->bone_collision_dirty) return;
  State& s = *state;
  // The state's head pointer is only trusted while the head is still one of this instance's mesh
  // objects; the skeleton takes what it needs from it and keeps nothing of it.
  std::shared_ptr<MeshComponentObject> head;
  for (const auto& object : mesh_objects)
    if (object && object.get() == s.head_mesh_object) head = object;
  const Refusal refusal = scene->retargeter_buffer.default_target_retarget_config.empty() ? kNoMapping
                          : !head                                                      ? kNoHead
                                                                                       : kNone;
  if (refusal != kNone) {
    if (s.bone_collision_warning != refusal) {
      if (refusal == kNoMapping)
        KLOGW(LOG_MODULE_AVT, "{}: no rigging_retargeter_buffer.default_target_mapping_buf", kWho);
      else
        KLOGW(LOG_MODULE_AVT, "{}: no bind head bundle", kWho);
    }
    s.bone_collision_warning = refusal;
    return;
  }
  s.bone_collision_warning = kNone;
  s.collision_skeleton.reset();
  UpdateSkeletonTreeByDeformation(scene, Constants::RENDER_MODE::Normal);

  const std::map<std::string, Bone> bones = head->m_bone_map.bones;
  Rigging::SkeletonBoneInfoArray info;
  const AnimatorComponent* animator = s.animator.get();
  for (const auto& [name, bone] : bones) {
    std::vector<float> rotation = {0.0f, 0.0f, 0.0f, 1.0f}, translation = {0.0f, 0.0f, 0.0f},
                       scale = {1.0f, 1.0f, 1.0f};
    if (animator && !animator->GetBoneLocalRotationFromSkeletonTree(name, rotation.data()))
      rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    if (animator && !animator->GetBoneLocalTranslationFromSkeletonTree(name, translation.data()))
      translation = {0.0f, 0.0f, 0.0f};
    if (animator && !animator->GetBoneLocalScaleFromSkeletonTree(name, scale.data())) scale = {1.0f, 1.0f, 1.0f};
    // The index/parent form marks a root with "NULL"; the library takes an empty parent.
    const std::string parent = bone.parentname == "NULL" ? std::string() : bone.parentname;
    info.AddBone(bone.index, name, parent, rotation, translation, scale);
  }
  auto skeleton = std::make_shared<Rigging::Skeleton>();
  s.collision_skeleton = skeleton;
  skeleton->InitFromBoneInfoArray(info);
  skeleton->SetRetargetConfig(scene->retargeter_buffer.default_target_retarget_config);

  bool handed = false;
  for (const auto& object : mesh_objects) {
    const MeshComponent* mesh = object ? object->m_mesh_component : nullptr;
    if (!mesh || mesh->m_collide_configs.empty()) continue;
    const std::vector<char>* map = CollisionMapOf(mesh->m_collide_configs, s.deformation_config_name);
    if (!map) {
      KLOGE(LOG_MODULE_AVT, "{}: find no collidMap.json", kWho);
      continue;
    }
    skeleton->SetCollidConfig(*map);
    handed = true;
    KLOGI(LOG_MODULE_AVT, "{}: add collidMap for resource_name = {}, handle = {}", kWho, object->GetResourceName(),
          object->GetHandle());
  }
  if (!handed && !scene->collision_map.empty()) {
    if (const std::vector<char>* map = CollisionMapOf(scene->collision_map, s.deformation_config_name)) {
      skeleton->SetCollidConfig(*map);
      KLOGI(LOG_MODULE_AVT, "{}: add default collidMap", kWho);
    }
  }
  s.bone_collision_dirty = false;
  KLOGI(LOG_MODULE_AVT, "{}: finish", kWho);
}

void Instance::DestroyBoneCollision() {
  if (state) state->collision_skeleton.reset();
}

bool LoadVKAIInfos(const std::string& retarget_config_path, const std::string& collid_config_path,
                   std::vector<char>& retarget_config, std::vector<char>& collid_config) {
  retarget_config.clear();
  collid_config.clear();
  if (!ReadWhole(retarget_config_path, retarget_config)) {
    retarget_config.clear();
    KLOGI(LOG_MODULE_AVT, "Invalid retarget config file!");
    return false;
  }
  if (!ReadWhole(collid_config_path, collid_config)) {
    collid_config.clear();
    KLOGI(LOG_MODULE_AVT, "Invalid collid config file!");
    return false;
  }
  return true;
}

}  // namespace Controller
