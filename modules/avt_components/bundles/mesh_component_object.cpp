/*
 * Builds one drawable object from a shared mesh component and looks after its GL state for as long
 * as it lives. The constructor copies the mesh, loads textures and settings, and lets the first
 * full object prune the package's triggers. Uniform-buffer names belong to the device age at which
 * they were made, so the release paths compare ages before queueing a deletion. Releasing GL
 * objects empties the caches built on them, while ResetState clears the set-up results and leaves
 * the buffers in place.
 */
#include "modules/avt_components/bundles/mesh_component_object.h"

#include <stdexcept>

#include "core/gl/context_seam.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_texture.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/material_setup.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {

MeshComponentObject::MeshComponentObject(CRawItem* item, MeshComponent* component, bool use_low_resolution_tex)
    : m_mesh_component(component), m_device_age(kelo::DeviceAge()) {
  m_uv_frame_ids.max_load_factor(1.0f);
  // Must precede PackageMeshCopy, which dereferences both pointers.
  if (!component || !component->m_mesh)
    throw std::invalid_argument("MeshComponentObject: the mesh component holds no mesh");
  m_mesh = PackageMeshCopy();
  // Both names share one mesh until combining gives the object a separate one to draw.
  m_draw_mesh = m_mesh;
  m_feature_pos = component->m_feature_positions;
  LoadTextures(item, use_low_resolution_tex);
  if (const nlohmann::json* choice = JsonMember(component->m_globals, "facepup_bs_group_choice"))
    m_facepup_bs_group_choice = choice->get<std::map<std::string, std::string>>();
  // A donor leaves here without a bone map or role and without pruning triggers, so
  // m_trigger_targets_checked stays open for the first full object.
  if (!ReadReplacementSettings()) {
    m_need_init = false;  // a draw-call donor: it lends its draw calls and is never set up itself
    return;
  }
  m_bone_map = BoneMapOrEmpty(component->m_bone_map_text, "MeshComponentObject");
  ReadSettings();
  ClassifyRole();
  // Merging comes before the pruning below, which also looks up draw-call names in the merged
  // mesh.
  if (m_is_body) MergeBodyDrawcalls();
  // The first object made from the package knows its draw calls and flip-books: trigger groups
  // aimed elsewhere are left out before any instance registers them.
  if (!component->m_trigger_targets_checked) {
    component->m_trigger_targets_checked = true;
    DropUnreachableTriggers();
  }
}

void MeshComponentObject::DropUnreachableTriggers() {
  // The callback returns an empty text to keep a group and a reason to drop it. A flip-book group
  // on an existing draw call without a flip-book is dropped, while a hide group on the same draw
  // call stays.
  m_mesh_component->m_trigger_component.DropGroups("MeshComponentObject", [this](const TriggerGroup& g) {
    const bool hide = g.action_type == TRIGGER_ACTION_TYPE::dc_hide;
    if (!hide && g.action_type != TRIGGER_ACTION_TYPE::uv_anim) return std::string();
    // Three places can know the name: the untouched package mesh, this object's own mesh, whose
    // body draw calls may already be merged, and the combine groups, whose merged draw calls are
    // made later.
    const bool drawcall = m_mesh_component->m_mesh->GetMeshPrimitive(g.dc_name) || m_mesh->GetMeshPrimitive(g.dc_name) ||
                          m_drawcall_combine_groups.count(g.dc_name);
    if (!drawcall) return fmt::format("names drawcall \"{}\", which the mesh does not have", g.dc_name);
    if (!hide && !m_uv_configs.count(g.dc_name))
      return fmt::format("plays a flip-book on drawcall \"{}\", which has none", g.dc_name);
    return std::string();
  });
}

std::shared_ptr<kelo::Mesh> MeshComponentObject::PackageMeshCopy() const {
  auto mesh = std::make_shared<kelo::Mesh>(*m_mesh_component->m_mesh);
  // Mesh copies share GL names: the copy makes its own, so only one mesh ever releases a name.
  mesh->dynamic_vbo = mesh->static_vbo = mesh->static_ebo = mesh->vao = 0;
  return mesh;
}

MeshComponentObject::~MeshComponentObject() {
  KLOGD(LOG_MODULE_AVT, "{}", "~MeshComponentObject");
  DropUniformBuffers();
}

void MeshComponentObject::DropUniformBuffers() {
  // Names of an older device, or of a context already gone, are forgotten, not deleted.
  const bool queue = m_device_age == kelo::DeviceAge() && !IS_SAFE_RELEASE;
  for (tsl::robin_map<std::string, uint32_t>* buffers : {&m_skeleton_ubos, &m_object_ubos}) {
    if (queue)
      for (const auto& [name, buffer] : *buffers)
        if (buffer) kelo::QueueGLDelete(kelo::GLObjectKind::kBuffer, buffer);
    // Cleared whether or not deletions were queued, so a released name cannot be bound again.
    buffers->clear();
  }
}

// A new device may hand out the same numbers again, so the old names are dropped without deletion.
// Moving the age forward without clearing would let DropUniformBuffers delete buffers that belong
// to others.
void MeshComponentObject::CheckDeviceAge() {
  const uint32_t age = kelo::DeviceAge();
  if (m_device_age == age) return;
  m_skeleton_ubos.clear();
  m_object_ubos.clear();
  m_device_age = age;
}

void MeshComponentObject::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  if (m_draw_mesh) m_draw_mesh->releaseGLResource();
  for (const MaterialTextureTable* textures : {&m_textures, &m_origin_textures})
    for (const auto& [name, texture] : *textures)
      if (texture) texture->releaseGL();
  DropUniformBuffers();
  // Set only after DropUniformBuffers, which compares the old age to decide whether the names may
  // be deleted.
  m_device_age = kelo::DeviceAge();
  m_shader_hash_cache.clear();
  // Materials store plain texture names, which are stale once the textures are released, so they
  // have to be rebuilt.
  m_materials.clear();
  m_render_key_vertex_shaders.clear();
  m_render_key_fragment_shaders.clear();
  m_bs_computed = false;
}

void MeshComponentObject::ResetState() {
  m_need_init = true;
  m_mesh_role = kRoleNone;
  m_blendshape_count = 0;
  m_gender = 0;
  m_materials.clear();
  m_vertex_shader_names.clear();
  m_fragment_shader_names.clear();
  m_material_defines.clear();
  m_shader_hash_cache.clear();
  m_render_key_vertex_shaders.clear();
  m_render_key_fragment_shaders.clear();
  m_visible = true;
}

int32_t MeshComponentObject::GetType() const {
  return m_mesh_component ? static_cast<int32_t>(m_mesh_component->m_type)
                          : static_cast<int32_t>(ComponentType::Unknown);
}

int32_t MeshComponentObject::GetUUID() const {
  if (m_mesh_component && m_mesh_component->m_uuid != 0) return m_mesh_component->m_uuid;
  KLOGE(LOG_MODULE_AVT, "{}: invalid UUID", "GetUUID");
  return 0;
}

std::string MeshComponentObject::GetName() const { return m_mesh_component ? m_mesh_component->m_name : std::string(); }

BundleTemplateType MeshComponentObject::GetNameEnum() const {
  return m_mesh_component ? m_mesh_component->m_name_enum : BundleTemplateType::Unknown;
}

std::string MeshComponentObject::GetResourceName() const {
  return m_mesh_component ? m_mesh_component->m_resource_name : std::string();
}

int32_t MeshComponentObject::GetHandle() const {
  if (m_mesh_component && m_mesh_component->m_handle != 0) return m_mesh_component->m_handle;
  KLOGE(LOG_MODULE_AVT, "{}: invalid handle", "GetHandle");
  return 0;
}

void MeshComponentObject::InitUniforms(const std::string& name, const nlohmann::json& description,
                                       const std::shared_ptr<SceneParams>& scene) {
  // Allocated once and never destroyed, so the reference stays valid even during shutdown. It
  // stands in for the shared textures when there is no scene.
  static const auto& kNoSceneTextures = *new MaterialTextureTable();
  auto material = std::make_shared<Material>();
  // Registered before it is filled, so the draw call has a material even if a later step throws.
  // An earlier one of that name is replaced.
  m_materials[name] = material;
  int32_t type = 0;
  // One wrong key must not leave the draw call without a material: it takes the default type.
  try {
    // A material_type of the wrong kind throws here, is logged, and leaves type at 0.
    type = PackageIntOr(description, "material_type", 0);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: material {} key material_type is invalid, its default is used: {}", "InitUniforms", name,
          e.what());
  }
  InitMaterialOld(name, static_cast<Constants::MaterialType>(type), GetNameEnum(),
                  scene ? scene->share_textures : kNoSceneTextures, m_textures, description, material);
}

void MeshComponentObject::AddReplaceDrawcall(const std::shared_ptr<MeshComponentObject>& donor,
                                             const std::string& name) {
  // Takes the donor's mesh as it is at this call; if the donor later switches to another mesh, the
  // queued entry does not follow. Without a donor a null mesh is queued under the name.
  m_replace_drawcalls.emplace_back(donor ? donor->m_mesh : nullptr, name);
}

}  // namespace Controller
