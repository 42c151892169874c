// A mesh object's set-up for its scene and its attachment to an instance: the skeleton tree, the
// instance state, the component's binding record and the hide rules of hats.
#include <cctype>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/scene/scene_params.h"
#include "core/mesh/mesh.h"
#include "utils/log.h"

namespace Controller {
namespace {

using json = nlohmann::json;

// Bind compares a hat object's m_hat_type with this value. For hair, ComputeBlendshape stores a
// hat number clamped to 0 or more in that same field, so the negative value cannot come from
// there.
constexpr int32_t kHideOtherMeshesHat = -2;

// The meshes a hat of that resource name hides while it is worn; empty for none.
std::string HatHidePattern(const std::string& name) {
  // The cast keeps std::isdigit defined for characters with a negative char value. "K12a" gives
  // "[BC][0-9]+", while "Kx12" fails the digit test and ends with no pattern.
  if (name.size() >= 4 && (name[0] == 'K' || name[0] == 'L') && std::isdigit(static_cast<unsigned char>(name[1])))
    return "[BC][0-9]+";
  // At least three characters must follow the prefix: "T_001" matches, "T_01" does not.
  if (name.size() >= 5 && name.compare(0, 2, "T_") == 0) return "F_[0-9]+";
  return {};
}

}  // namespace

// The component pointer is tested before its globals are read, so an object without a component
// answers false.
bool MeshComponentObject::IsDrawcallDonor() const {
  return m_enable_replace_dc && m_mesh_component && JsonMember(m_mesh_component->m_globals, "replace_dc");
}

// One-time set-up, run by Bind before it touches the instance. m_need_init is cleared only on the
// last line, so a missing scene or an exception leaves the work pending for the next Bind.
void MeshComponentObject::InitComponent(std::shared_ptr<SceneParams> scene,
                                        std::shared_ptr<ControllerGlobalParams> globals) {
  if (!m_need_init || !scene) return;
  const std::shared_ptr<AVTServerInfo> info = m_mesh_component ? m_mesh_component->m_server_info : nullptr;
  if (m_mesh_role == kRoleHead && info) {
    // Values of 0 and below become 0, everything above becomes 1; the result picks which of the
    // scene's two material sets the head uses.
    m_gender = info->gender_given > 0 ? 1 : 0;
    const json& config = m_gender == 1 ? scene->nv_materials : scene->nan_materials;
    m_materials_json = config;
    const auto& shared = scene->share_textures;
    const auto white = shared.find("white");
    if (m_materials_json.is_object() && m_mesh) {
      // Materials are matched by primitive name. A primitive with no entry, or with an entry that
      // is not an object, adds no textures.
      for (const kelo::MeshPrimitive& drawcall : m_mesh->primitives) {
        const auto material = m_materials_json.find(drawcall.name);
        if (material == m_materials_json.end() || !material->is_object()) continue;
        for (const auto& [key, value] : material->items()) {
          // Searching backwards from position 0 makes this a prefix test: "tex_base" passes,
          // "my_tex_base" is skipped.
          if (key.rfind("tex_", 0) != 0) continue;
          // A value that is no string raises here: the set-up stays to be done.
          const std::string& file = value.get_ref<const std::string&>();
          // The key is the file name, so two primitives naming the same file share one entry. A
          // file the scene does not have gets the "white" texture, and no entry at all if that is
          // absent too.
          const auto found = shared.find(file);
          if (found != shared.end()) m_textures[file] = found->second;
          else if (white != shared.end()) m_textures[file] = white->second;
        }
      }
    }
  }
  PreProcess(scene, globals);
  // This has to follow PreProcess, so that whatever bone map these roles hold by then is replaced
  // by a default one before Bind reaches the skeleton step.
  if (m_mesh_role == kRoleGlass || m_mesh_role == kRoleHat) {
    m_bone_map = BoneMap();
    KLOGI(LOG_MODULE_AVT, "MeshComponentObject::InitComponent: init avt glass, avt hat or no bone mesh");
  }
  m_need_init = false;
}

// Attaches in a fixed order: set-up, skeleton, instance state, bind record, component
// registration, then the hide rule. Unbind relies on the count and entity id stored here.
bool MeshComponentObject::Bind(Instance* instance, std::shared_ptr<SceneParams> scene,
                               std::shared_ptr<ControllerGlobalParams> globals) {
  if (!instance || !instance->state || !scene) {
    KLOGE(LOG_MODULE_AVT, "{}: needs an instance with its state and a scene", "MeshComponentObject::Bind");
    return false;
  }
  // Set-up receives no instance, so when it throws nothing has been attached yet and returning
  // false leaves nothing to undo.
  try {
    InitComponent(scene, globals);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: set-up of {} failed, not bound: {}", "MeshComponentObject::Bind", GetResourceName(),
          e.what());
    return false;
  }
  UpdateInstaceSkeleton(instance, 1, scene, globals);
  UpdateInstaceState(instance, 1, scene, globals);
  ++m_bind_count;
  // Holds the entity of the latest Bind only; Unbind compares it with its own instance to decide
  // whether to lower the count.
  m_bound_entity = instance->entity.getId();
  if (m_mesh_component) m_mesh_component->Register(instance, scene);
  if ((m_mesh_role == kRoleHat || m_mesh_role == kRoleHat2) && m_hat_type == kHideOtherMeshesHat) {
    const std::string name = GetResourceName();
    const std::string pattern = HatHidePattern(name);
    if (!pattern.empty()) {
      // Indexing turns a null json into an object, which is what Unbind tests for. A hat named
      // "K12a" yields {"mesh": {"[BC][0-9]+": "K12a"}}, and the member keeps it so that the same
      // config can be withdrawn later.
      m_avatar_system_config["mesh"][pattern] = name;
      scene->avatar_system.AddConfig(m_avatar_system_config);
    }
  }
  return true;
}

void MeshComponentObject::Unbind(Instance* instance, std::shared_ptr<SceneParams> scene,
                                 std::shared_ptr<ControllerGlobalParams> globals) {
  if (!instance || !instance->state || !scene) return;
  // UnRegister runs first and regardless of the bind count, since either its result or the count
  // is enough to go on with the detachment.
  const bool recorded = m_mesh_component && m_mesh_component->UnRegister(instance, scene);
  // A lost record still leaves the object's registrations to withdraw; an object this instance
  // never attached has none.
  const bool attached = m_bind_count > 0 && m_bound_entity == instance->entity.getId();
  if (!recorded && !attached) return;
  if (attached) --m_bind_count;
  DetachSkeleton(instance);
  UpdateInstaceState(instance, 0, scene, globals);
  if (m_avatar_system_config.is_object()) scene->avatar_system.RemoveConfig(m_avatar_system_config);
}

// Callers must have checked the instance and its state, as both are dereferenced here. A hash of 0
// means there are no bones to take out, the same test that skips merging.
void MeshComponentObject::DetachSkeleton(Instance* instance) {
  const uint64_t hash = m_bone_map.hashCode;
  if (hash == 0) return;
  Instance::State& state = *instance->state;
  // Done before the animator check, so the index is cleared even for an instance that has no
  // animator.
  if (m_enable_body_track) state.body_root_bone_index = -1;
  if (!state.animator) return;
  state.animator->SeparateBoneFromSkeletonTree(hash, m_mesh_component ? m_mesh_component->m_bone_map_text : "");
  // Entity id and UUID, cut to 32 bits, must be formed exactly as in the AddDynamicBone call or
  // the entry would not be matched.
  state.animator->RemoveDynamicBone(instance->entity.getId(), static_cast<uint32_t>(GetUUID()));
}

// A mode above 0 merges the bones, any other mode detaches them. Objects whose bone map has hash 0
// are left alone in both cases.
void MeshComponentObject::UpdateInstaceSkeleton(Instance* instance, int mode, std::shared_ptr<SceneParams> scene,
                                                std::shared_ptr<ControllerGlobalParams>) {
  if (!instance || !instance->state || m_bone_map.hashCode == 0) return;
  if (mode <= 0) {
    DetachSkeleton(instance);
    return;
  }
  Instance::State& state = *instance->state;
  // The scene translates "Root_M" into this skeleton's own bone name, and that name is looked up
  // in the bone map. A bone that is not found stores -1, the value detaching also writes.
  if (m_enable_body_track) {
    std::string root;
    if (scene) {
      const auto& names = scene->bone_group.bone_name_map;
      if (const auto it = names.find("Root_M"); it != names.end()) root = it->second;
    }
    const auto bone = m_bone_map.bones.find(root);
    state.body_root_bone_index = bone == m_bone_map.bones.end() ? -1 : bone->second.index;
  }
  if (!state.animator) return;
  // The hash and bone text are the pair DetachSkeleton later hands back to separate the bones. The
  // 75 applies only when called without a scene, which Bind never does.
  state.animator->MergeBoneToSkeletonTree(m_bone_map.hashCode, m_mesh_component ? m_mesh_component->m_bone_map_text : "",
                                          scene ? scene->skeleton_capacity_size : 75);
  if (m_enable_dynamic_bone && m_mesh_component)
    state.animator->AddDynamicBone(instance->entity.getId(), static_cast<uint32_t>(GetUUID()),
                                   m_mesh_component->m_dynamic_bone_texts, state.RootBoneMatrix());
}

// Bind passes flag 1 and Unbind passes 0. Both dirty marks are set in either direction, before the
// two helpers run, because removing an object changes the instance as much as adding one.
void MeshComponentObject::UpdateInstaceState(Instance* instance, int flag, const std::shared_ptr<SceneParams>& scene,
                                             const std::shared_ptr<ControllerGlobalParams>& global) {
  if (!instance || !instance->state || !scene) return;
  instance->state->component_state_dirty = true;
  instance->state->appearance_dirty = true;
  UpdateInstanceStateMaterialRelated(instance, flag, scene, global);
  UpdateInstanceStateOthers(instance, flag, scene, global);
}

}  // namespace Controller
