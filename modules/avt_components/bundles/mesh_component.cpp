/*
 * Reads an avatar package file by file in the constructor and keeps the results for the mesh
 * objects built on it. The steps depend on each other: the bone map check needs the mesh and the
 * server record, and the trigger reader needs the bone map text, so their order matters. Faults in
 * the mesh files, or a bone map that fails its check, raise kelo::MeshFormatError, while a faulty
 * deformation config is logged and dropped. ReleaseGLResources gives up the GL side of the mesh
 * and the cached textures without emptying the caches.
 */
#include "modules/avt_components/bundles/mesh_component.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "common/zip_file.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "core/mesh/mesh.h"
#include "core/mesh/mesh_bin_reader.h"
#include "core/mesh/vertex_topology.h"
#include "modules/avt_components/behaviour/bone_map.h"
#include "modules/avt_components/behaviour/bone_map_check.h"
#include "modules/avt_components/behaviour/trigger_json.h"
#include "modules/avt_components/bundles/deformation_config.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "modules/avt_components/controller/bundle_builders.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/bundle_reads.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/scene/scene_params.h"
#include "script/duk_value.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using json = nlohmann::json;

// Every bone a skinning stream names lies inside the bone map: the bone memory the skinning reads
// holds one matrix per bone.
void CheckBoneIndices(const kelo::Mesh& mesh, size_t bones, const std::string& bone_map_file) {
  constexpr std::pair<uint8_t, const char*> kIndexStreams[] = {{kelo::kAttribBoneIndice0, "SKEL0"},
                                                               {kelo::kAttribBoneIndice1, "SKEL1"}};
  constexpr uint8_t kFirstFloatFormat = 23;  // 24 to 27: one to four floats
  for (const kelo::MeshPrimitive& p : mesh.primitives)
    for (const auto& [slot, stream] : kIndexStreams) {
      const kelo::VertexAttrib& a = p.attribs[slot];
      // Unfilled streams and formats of 23 or less are passed over. Format 26 gives 26 - 23 = 3
      // channels, so three bone numbers are checked per vertex.
      if (!a.filled() || a.format <= kFirstFloatFormat) continue;
      const uint32_t channels = a.format - kFirstFloatFormat;
      for (uint32_t v = 0; v < p.vert_count; ++v)
        for (uint32_t c = 0; c < channels; ++c) {
          float bone = 0.0f;
          // With a stride of 16, channel 1 of vertex 2 lies at start + 2 * 16 + 4 = start + 36.
          // The 64-bit product cannot wrap for large meshes, and memcpy avoids an unaligned float
          // read.
          std::memcpy(&bone, mesh.vbo_static.data() + a.start + uint64_t{v} * a.stride + 4 * c, sizeof bone);
          // Written as the accepted range so that NaN, which fails both comparisons, is refused
          // too. With 60 bones 59 passes, while 60 and -1 throw.
          if (bone >= 0.0f && bone < static_cast<float>(bones)) continue;
          throw kelo::MeshFormatError(fmt::format(
              "avatar.bin: drawcall \"{}\": vertex {} of its {} stream names bone {}, outside the {} bones of {}",
              p.name, v, stream, bone, bones, bone_map_file));
        }
    }
}

std::vector<unsigned char> ReadBytes(CRawItem* item, const std::string& name) {
  // No item or no archive gives an empty result, which ReadMesh reports in the same way as an
  // absent file.
  if (!item || !item->m_archive) return {};
  return item->m_archive->ReadAll(name);
}

// The strings of doc["load_animations"]: the package folders of its animations.
std::vector<std::string> AnimationFolders(const json& doc) {
  const json* list = JsonMember(doc, "load_animations");
  // A list entry that is no string makes the conversion throw, which ends the construction; a
  // document without the key simply gives no folders.
  return list ? list->get<std::vector<std::string>>() : std::vector<std::string>();
}

}  // namespace

MeshComponent::MeshComponent(CRawItem* item, GlobalMutex mutex)
    : m_big_textures(std::make_shared<MaterialTextureTable>()),
      m_small_textures(std::make_shared<MaterialTextureTable>()) {
  const json info = RawItemReadJsonIfExistNew(item, "builtin_info.json");
  if (const json* name = JsonMember(info, "name")) InitComponentName(name->get<std::string>());

  m_globals = RawItemReadJsonNew(item, "globals.json");
  const json* resource = JsonMember(m_globals, "name");
  m_resource_name = resource ? resource->get<std::string>() : "unknow";
  if (JsonMember(m_globals, "mipmap_count")) {
    // Anything below -1 is raised to -1, so -5.0 ends as "no limit", the same as a package without
    // the key.
    const float count = PackageFloatOr(m_globals, "mipmap_count", -1.0f);
    m_mipmap_count = SaturatedTrunc(count < -1.0f ? -1.0f : count, -1);
  }

  const json server = RawItemReadJsonIfExistNew(item, "info.json");
  // The record stays empty without info.json, and facepup.json is then not read at all.
  // ReadBoneMap takes an avatar's gender from this record, so it must be filled first.
  if (!server.is_null()) {
    m_server_info = std::make_shared<AVTServerInfo>();
    InitAVTServerInfo(m_server_info, server, RawItemReadJsonIfExistNew(item, "facepup.json"));
  }

  // Must come before ReadBoneMap, which dereferences m_mesh to check the skinning streams.
  ReadMesh(item);
  m_materials_text = RawItemReadString(item, "materials.json");
  ReadBoneMap(item);

  for (const char* key : {"dynamicBone", "dynamicBone_body_collision"}) {
    std::string text = RawItemReadString(item, std::string(key) + ".json");
    // Only texts with content are stored, so a key found in the map has a non-empty description
    // behind it. The collision files below follow the same rule.
    if (!text.empty()) m_dynamic_bone_texts[key] = std::move(text);
  }
  const std::pair<const char*, const char*> collisions[] = {{"default", "collidMap.json"},
                                                            {"young_100", "collidMap_young_100.json"}};
  for (const auto& [key, file] : collisions) {
    const std::string bytes = RawItemReadString(item, file);
    if (!bytes.empty()) m_collide_configs[key] = std::vector<char>(bytes.begin(), bytes.end());
  }

  ReadDeformation(item);
  ReadAnimations(item);
  ReadTriggers(item, mutex);
}

MeshComponent::~MeshComponent() = default;

void MeshComponent::ReadMesh(CRawItem* item) {
  const std::vector<unsigned char> blob = ReadBytes(item, "avatar.bin");
  const std::vector<unsigned char> text = ReadBytes(item, "avatar.json");
  // An empty file counts as an absent one.
  if (text.empty()) throw kelo::MeshFormatError("the package has no avatar.json");
  if (blob.empty()) throw kelo::MeshFormatError("avatar.json comes without an avatar.bin");
  json header;
  // The parse error is turned into a MeshFormatError so that a caller sees one error type with the
  // file name in front.
  try {
    header = kelo::ParseJsonText(kelo::TextOf(text), "");
  } catch (const json::exception& e) {
    throw kelo::MeshFormatError(std::string("avatar.json: ") + e.what());
  }
  // Filled through a local pointer, so m_mesh is set only once the mesh and its vertex topology
  // have both been read.
  auto mesh = std::make_shared<kelo::Mesh>();
  try {
    kelo::ReadMeshBinOrThrow(blob, header, *mesh, m_feature_positions);
  } catch (const std::exception& e) {
    throw kelo::MeshFormatError(std::string("avatar.json and avatar.bin: ") + e.what());
  }
  // The binary vertex map wins; the text form is read only when vertex_map.bin yields nothing.
  const std::string binary_map = RawItemReadString(item, "vertex_map.bin");
  if (!binary_map.empty()) kelo::ReadMeshBinVertexTopologyBinary(*mesh, header, binary_map);
  else kelo::ReadMeshBinVertexTopology(*mesh, header, RawItemReadString(item, "vertex_map.txt"));
  m_mesh = std::move(mesh);
}

void MeshComponent::ReadBoneMap(CRawItem* item) {
  std::string file;
  if (m_name_enum != BundleTemplateType::Avatar) {
    file = "boneMap_new.json";
    m_bone_map_text = RawItemReadString(item, file);
    // The assignment inside the call keeps `file` on the name actually read, so the error messages
    // below point to the right one.
    if (m_bone_map_text.empty()) m_bone_map_text = RawItemReadString(item, file = "boneMap.json");
  } else {
    // An avatar's bone map follows its gender, without a fallback to the other one.
    const bool female = m_server_info && m_server_info->gender_given != 0;
    // An avatar without a server record takes boneMap_0.json, as does one whose gender_given is 0;
    // any other value takes boneMap_1.json.
    file = female ? "boneMap_1.json" : "boneMap_0.json";
    m_bone_map_text = RawItemReadString(item, file);
  }
  if (m_bone_map_text.empty()) return;
  try {
    // This check and the BoneMap construction below fail differently: a refusal here stops the
    // whole package, a refusal there only skips the index check.
    CheckBoneMapText(m_bone_map_text);
  } catch (const std::exception& e) {
    throw kelo::MeshFormatError(file + ": " + e.what());
  }
  // A bone map its reader refuses leaves the mesh unskinned; the objects say so themselves.
  size_t bones = 0;
  try {
    bones = BoneMap(m_bone_map_text).bones.size();
  } catch (const std::exception&) {
    return;
  }
  // With no bones every index would count as out of range, so an empty map skips the check.
  if (bones) CheckBoneIndices(*m_mesh, bones, file);
}

void MeshComponent::ReadDeformation(CRawItem* item) {
  const std::string text = RawItemReadString(item, "deformationConfig.json");
  if (text.empty()) return;
  // An optional description: a faulty one leaves the package without deformations.
  try {
    LoadDeformationConfig(text, m_deformation_config);
  } catch (const std::exception& e) {
    KLOGE(LOG_MODULE_AVT, "{}: deformationConfig.json is invalid and is left out: {}", "MeshComponent", e.what());
    // The loader may throw after filling part of the config, so it is put back to its default
    // rather than kept half read.
    m_deformation_config = DeformationConfig();
  }
}

void MeshComponent::ReadAnimations(CRawItem* item) {
  const json animation = RawItemReadJsonNew(item, "animationConfig.json");
  std::vector<std::string> folders = AnimationFolders(animation);

  const json expression = RawItemReadJsonNew(item, "expressionConfig.json");
  if (!expression.is_null()) {
    const std::string background = JsonStringOr(expression, "tex_background");
    const std::string foreground = JsonStringOr(expression, "tex_foreground");
    const bool change_color = PackageFloatOr(expression, "enable_change_color", 0.0f) > 0.5f;
    const std::string mask = JsonStringOr(expression, "tex_change_mask");
    glm::vec3 average(1.0f);
    // Needs at least three numbers: a shorter array throws from at(), and entries after the third
    // are ignored. Without the key the average stays white.
    if (const json* colour = JsonMember(expression, "average_color"))
      for (int i = 0; i < 3; ++i) average[i] = PackageFloat(colour->at(static_cast<size_t>(i)));
    if (!background.empty()) {
      m_has_background = true;
      m_background = MakePackageBackground(item, background, false, change_color, mask, average);
    }
    // Both layers share one recolouring switch, mask and average colour. Either of them alone
    // turns m_has_background on.
    if (!foreground.empty()) {
      m_has_background = true;
      m_foreground = MakePackageBackground(item, foreground, true, change_color, mask, average);
    }
    // Appended after the folders of animationConfig.json, so those animations come first in
    // m_animations.
    for (std::string& folder : AnimationFolders(expression)) folders.push_back(std::move(folder));
  }
  // A folder that yields no component is skipped, so the list holds no null entries.
  for (const std::string& folder : folders)
    if (auto component = MakePackageAnimation(item, folder, false)) m_animations.push_back(std::move(component));
}

void MeshComponent::ReadTriggers(CRawItem* item, GlobalMutex mutex) {
  const std::string text = RawItemReadString(item, "trigger.json");
  if (text.empty()) return;
  std::unordered_map<std::string, TriggerEvent> events;
  std::unordered_map<std::string, TriggerAction> actions;
  {
    // Created unlocked, because a builder that already holds this non-recursive mutex must not
    // lock it again. With Take the lock ends with this block, so the trigger file is parsed
    // without holding it.
    std::unique_lock<std::mutex> lock(g_context.GetGMutex(), std::defer_lock);
    if (mutex == GlobalMutex::Take) lock.lock();
    // The shared pointer keeps the scene alive during the copy. Without a current scene both
    // tables stay empty.
    if (const std::shared_ptr<SceneParams> scene = ControllerManager::GetInstance().m_current_scene) {
      events = scene->GetGlobalTriggerEvents();
      actions = scene->GetGlobalTriggerActions();
    }
  }
  // The reader logs a faulty file and leaves the package without triggers.
  loadTriggerJson(item, text, m_trigger_component, m_trigger_animations, events, actions,
                  BoneMapOrEmpty(m_bone_map_text, "MeshComponent"));
}

void MeshComponent::InitComponentID(DukValue& item) {
  Component::InitComponentID(item);
  // A description that is no object gives handle 0, which MeshComponentObject::GetHandle reports
  // as invalid.
  m_handle = item.is_object() ? item["handle"].as_int(0) : 0;
}

void MeshComponent::ReleaseGLResources() {
  KLOGI(LOG_MODULE_AVT, "{}", "ReleaseGLResources");
  if (m_mesh) m_mesh->releaseGLResource();
  // The entries stay in the tables and only their GL side is released, so objects sharing a cache
  // keep their textures. A null entry is skipped.
  for (const TextureCache& cache : {m_big_textures, m_small_textures}) {
    if (!cache) continue;
    for (const auto& [name, texture] : *cache)
      if (texture) texture->releaseGL();
  }
}

}  // namespace Controller
