// A data bundle (templates "data", "item_data", "eyelid", "deformation_value", "age_level") as a
// component of the avatar controller. The constructor reads every file of the bundle once; a
// configuration bundle then configures the scene it is bound to (Update), and binding the
// component to an instance hands the instance its blendshape group choices and map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/avt_components/instance/bs_map.h"
#include "modules/avt_components/instance/component.h"
#include "modules/avt_components/instance/data_records.h"
#include "modules/avt_components/params/bone_group.h"

class CRawItem;
class GLTexture;

namespace Controller {

class ControllerGlobalParams;
struct HueSaturationRecord;

class DataComponent : public Component {
 public:
  // What m_data_type says of the bundle.
  static constexpr int32_t kConfigData = 0;  // every file is read, and Update applies it
  static constexpr int32_t kPlainData = 1;   // globals.json only
  static constexpr int32_t kAgeData = 2;     // globals.json only

  using ExprPostprocessMap = std::map<std::string, std::vector<ExprPostprocess>>;
  using DeformationTable = std::map<std::string, std::map<std::string, std::map<std::string, float>>>;

  // Reads the bundle of the description's "handle" (every file absent when it names no live
  // item). A file that is not JSON, or a value of the wrong shape, raises the JSON library's
  // error (or kelo::MeshFormatError for a number out of range): no component is made then.
  explicit DataComponent(DukValue& description);
  ~DataComponent() override;

  // The instance takes the group choices and the map; then the binding is recorded.
  void Bind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // Undone only when the binding existed.
  void Unbind(Instance* instance, const std::shared_ptr<SceneParams>& scene);
  // state 1 or more binds, 0 or less unbinds (the instance's map is then offered the scene's).
  void UpdateInstaceState(Instance* instance, const std::shared_ptr<SceneParams>& scene, int state);
  // Merges the hide lists into the "drawcall" member of m_avatar_system_config, which is an
  // object with that member afterwards.
  void ProcessHideDrawcallArrayMap(const nlohmann::json& hide);
  // The shared textures drop their GL objects and stay, to be made again on next use.
  void ReleaseGLResources() override;
  // A configuration bundle configures the scene: its tables and values, the scene's transitions
  // and item rules, the controller's colour and alpha parameters, the blendshape map.
  void Update(const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<ControllerGlobalParams>& global);

  int32_t m_data_type = kPlainData;
  std::map<std::string, std::string> m_facepup_bs_group_choice;
  std::shared_ptr<BSMap> m_bs_map;
  ColorMap m_color_map;
  std::map<std::string, int32_t> m_facepup_map;
  std::map<std::string, std::shared_ptr<GLTexture>> m_share_textures;
  nlohmann::json m_nan_materials;
  nlohmann::json m_nv_materials;
  BoneGroup m_bone_group;
  ExprPostprocessMap m_expr_postprocess_map;
  ExprPostprocessMap m_blend_expr_outer_postprocess_map;
  std::map<std::string, std::set<std::string>> m_disable_dynamic_bone_set;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> m_enable_special_bone_data_map;
  std::map<std::string, std::vector<BoneTransformItem>> m_bone_transform_map;
  std::vector<std::vector<std::string>> m_prepare_gl_shader_define;
  DeformationTable m_deformation_config;
  std::map<std::string, std::vector<float>> m_config_floats;
  std::map<std::string, bool> m_config_bools;
  std::map<std::string, std::string> m_config_strings;
  std::map<std::string, std::vector<std::string>> m_config_string_arrays;
  std::vector<ShareNormalInfo> m_share_normal_infos;
  nlohmann::json m_transition_config;
  nlohmann::json m_avatar_system_config;
  std::unordered_map<std::string, std::string> m_bundle_resource_type_map;
  std::unordered_map<std::string, std::unordered_set<std::string>> m_bundle_resource_body_part_type_map;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_dynamic_bone_type_map;
  std::unordered_map<std::string, std::vector<char>> m_collid_maps;
  // The item the bundle was read from, whose colour transfers the avatars it configures find.
  std::weak_ptr<CRawItem> m_item;

 private:
  // The files of a configuration bundle after globals.json, in reading order. The colour
  // transfers are returned, not loaded, so a later file that fails leaves the table alone.
  void ReadConfigValues(const nlohmann::json& data);
  void ReadColors(const nlohmann::json& colors);
  void ReadShareTextures(CRawItem* item, const nlohmann::json& textures);
  std::vector<HueSaturationRecord> ReadTables(CRawItem* item);
  void ReadExpressionPostprocess(const nlohmann::json& content);
  void ReadBoneTables(CRawItem* item);
  // The data.json values of the scene's key tables.
  void ApplyConfigValues(SceneParams& scene) const;
};

}  // namespace Controller
