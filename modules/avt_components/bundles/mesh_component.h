// An avatar mesh bundle (template types 0 to 9) as a component of the avatar controller: the
// package read once, shared by the mesh objects of every instance the package is bound to. It
// keeps the package mesh as a template (each mesh object copies it), the texts of the package's
// descriptions, the two texture caches its objects share, and the package's bone map, dynamic
// bones, collisions, deformation, triggers, animations and background layers. It draws nothing.
// It is also one of the objects an item may own, so a component prepared when the item is
// created can be handed to the first binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/raw_item.h"
#include "modules/avt_components/behaviour/trigger_component.h"
#include "modules/avt_components/bundles/mesh_textures.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/deformation.h"

namespace kelo {
class Mesh;
}

namespace Controller {

class AnimationComponent;
class BackgroundComponent;
struct AVTServerInfo;

class MeshComponent : public Component, public CRawItem::Asset::Object {
 public:
  // Whether the builder holds the context's global mutex, under which the current scene's
  // global trigger tables are copied. Item creation builds components before it takes the mutex.
  enum class GlobalMutex { Held, Take };

  // Reads the package. Only "avatar.json" with its "avatar.bin" is required: a package without
  // them, or whose mesh the mesh reader refuses, raises, as do JSON that does not parse and
  // values of the wrong kind in the descriptions read here, a bone map that CheckBoneMapText
  // refuses and a skinning stream naming a bone outside the bone map; the message names the file. A faulty deformationConfig.json or
  // trigger.json is logged and left out, and so is a bone map the trigger reader cannot use.
  explicit MeshComponent(CRawItem* item, GlobalMutex mutex = GlobalMutex::Held);
  ~MeshComponent() override;

  // Gives up the GL objects of the mesh and of every cached texture; all stay usable.
  void ReleaseGLResources() override;
  // Also keeps the description's "handle".
  void InitComponentID(DukValue& item) override;

  // The item handle of the package; mesh objects report it as their bundle handle.
  int32_t m_handle = 0;
  std::shared_ptr<kelo::Mesh> m_mesh;
  std::vector<float> m_feature_positions;
  nlohmann::json m_globals;                      // "globals.json"; null without one
  std::shared_ptr<AVTServerInfo> m_server_info;  // empty without "info.json"
  std::string m_materials_text;
  TextureCache m_big_textures;
  TextureCache m_small_textures;
  std::string m_bone_map_text;
  // At most "dynamicBone" and "dynamicBone_body_collision".
  std::unordered_map<std::string, std::string> m_dynamic_bone_texts;
  // At most "default" and "young_100": the bytes of the collision files.
  std::unordered_map<std::string, std::vector<char>> m_collide_configs;
  DeformationConfig m_deformation_config;
  // "trigger.json"; registered with the scene for each instance it is bound to.
  TriggerComponent m_trigger_component;
  // Whether a mesh object has left out the trigger groups aimed at draw calls or flip-books the
  // package does not have.
  bool m_trigger_targets_checked = false;
  // The mipmap level limit of the full-resolution textures; -1 for none.
  int32_t m_mipmap_count = -1;
  // The package's own animations and those its triggers use, bound with it to an instance.
  std::vector<std::shared_ptr<AnimationComponent>> m_animations;
  // The package's background and foreground layers; the instance draws them while set.
  bool m_has_background = false;
  std::shared_ptr<BackgroundComponent> m_background;
  std::shared_ptr<BackgroundComponent> m_foreground;
  std::vector<std::shared_ptr<AnimationComponent>> m_trigger_animations;

 private:
  void ReadMesh(CRawItem* item);
  void ReadBoneMap(CRawItem* item);
  void ReadDeformation(CRawItem* item);
  void ReadAnimations(CRawItem* item);
  void ReadTriggers(CRawItem* item, GlobalMutex mutex);
};

}  // namespace Controller
