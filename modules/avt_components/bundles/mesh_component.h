// An avatar mesh bundle (template types 0 to 9) as a component of the avatar controller: the
// package read once, shared by the mesh objects of every instance the package is bound to. It
// keeps the package mesh as a template (each mesh object copies it), the texts of the package's
// descriptions, the two texture caches its objects share, and the package's bone map, dynamic
// bones, collisions, deformation, animations and background layers. It draws nothing. It is also
// one of the objects an item may own, so a component prepared when the item is created can be
// handed to the first binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/raw_item.h"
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
  // Reads the package. Only "avatar.json" with its "avatar.bin" is required: a package without
  // them, or whose mesh the mesh reader refuses, raises, as do JSON that does not parse and
  // values of the wrong kind in the descriptions read here. A faulty deformationConfig.json is
  // logged and left out. The component logs nothing else itself.
  explicit MeshComponent(CRawItem* item);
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
};

}  // namespace Controller
