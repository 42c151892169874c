// Changes of a mesh object's draw calls that binding and visibility only ask for: queued
// replacements from donor heads and the merging of combine groups, carried out once per frame
// by the main loop.
#include <string>

#include <nlohmann/json.hpp>

#include "modules/avt_components/behaviour/avatar_system.h"
#include "modules/avt_components/bundles/draw_call.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/scene/scene_params.h"
#include "core/mesh/mesh.h"
#include "utils/log.h"

namespace Controller {

void MeshComponentObject::ProcessReplaceDrawcall() {
  if (m_replace_drawcalls.empty()) return;
  ReplaceDrawcall_Impl(m_mesh, m_replace_drawcalls, m_draw_mesh, m_mesh, m_drawcall_combine_groups);
  m_replace_drawcalls.clear();
}

void MeshComponentObject::LazyUpdate(std::shared_ptr<SceneParams> scene,
                                     std::shared_ptr<ControllerGlobalParams> globals) {
  if (!m_lazy_update) return;
  // Replacing first lets the preprocessing see the draw calls that will be drawn: their box and
  // their blendshape targets, which may be fewer than the old ones.
  ProcessReplaceDrawcall();
  PreProcess(scene, globals);
  m_materials.clear();
  m_render_key_vertex_shaders.clear();
  m_render_key_fragment_shaders.clear();
  m_lazy_update = false;
  m_bs_computed = false;
}

void MeshComponentObject::ProcessCombineDrawcall(std::shared_ptr<ControllerGlobalParams>,
                                                 std::shared_ptr<SceneParams> scene, Instance* instance) {
  if (m_drawcall_combine_groups.empty() || !m_need_combine || !scene || !instance) return;
  const FAvatarSystem& items = scene->avatar_system;
  const auto record = items.FGetInstance(instance->entity);
  const uint32_t handle = static_cast<uint32_t>(GetUUID());
  CombineGroups shown;
  for (const auto& [group, members] : m_drawcall_combine_groups) {
    std::vector<std::string> on;
    for (const std::string& member : members)
      if (items.IsDrawcallEnabled(record, handle, member)) on.push_back(member);
    if (on.size() < 2) continue;
    std::string list = "{ ";
    for (size_t i = 0; i < on.size(); ++i) list += (i ? ", " : "") + on[i];
    list += " }";
    KLOGI(LOG_MODULE_AVT, "{}: combine {} as {}", "ProcessCombineDrawcall", list, group);
    shown.emplace(group, std::move(on));
  }
  CombineDrawcall_Impl(m_mesh, shown, m_draw_mesh);
  if (m_materials_json.is_object()) {
    for (const auto& [group, members] : shown) {
      const auto first = m_materials_json.find(members.front());
      if (first != m_materials_json.end()) m_materials_json[group] = nlohmann::json(*first);
    }
  }
  m_need_combine = false;
  m_lazy_update = true;
  if (instance->state)
    for (auto& entry : instance->state->share_normal_infos)
      for (Instance::State::ShareNormalInfo::Info& info : entry) info.share_positions.clear();
}

void MeshComponentObject::UpdateDrawcallsOfFrame(Instance* instance, const std::shared_ptr<SceneParams>& scene,
                                                 const std::shared_ptr<ControllerGlobalParams>& globals) {
  if (m_need_combine) ProcessCombineDrawcall(globals, scene, instance);
  if (!m_lazy_update) return;
  LazyUpdate(scene, globals);
  UpdateInstanceStateMaterialRelated(instance, 1, scene, globals);
}

}  // namespace Controller
