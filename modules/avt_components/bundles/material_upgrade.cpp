// Material settings of older packages brought to the current model, and the head reset that
// returns a draw-call-replacing head to its package.
#include <string>
#include <utility>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/material_settings_reads.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/params/controller_constants.h"
#include "utils/log.h"
#include "utils/json_read.h"

namespace Controller {
namespace {

using json = nlohmann::json;
using ChangeType = Constants::ColorChangeType;

constexpr char kWho[] = "UpgradeMaterials";

// Older per-colour flags, in ascending key order: the last one set wins.
constexpr std::pair<const char*, const char*> kColourSourceFlags[] = {
    {"from_beard_color", "beard_color"},
    {"from_caidan_color", "caidan_color"},
    {"from_eyebrow_color", "eyebrow_color"},
    {"from_hair_color", "hair_color"},
    {"from_hat_color", "hat_color"},
    {"from_iris_color", "iris_color"},
    {"from_lens_color", "glass_color"},
    {"from_skin_color", "skin_color"},
    {"from_spectacle_frame_color", "glass_frame_color"},
};

// Older per-method flags, in the order they are tried: the first one set wins.
constexpr std::pair<const char*, ChangeType> kColourChangeFlags[] = {
    {"hue_saturation_shading", ChangeType::HueSaturationShading},
    {"hue_saturation", ChangeType::HueSaturation},
    {"hsv_saturation_bright_shift", ChangeType::HsvSaturationBrightShift},
    {"hsv_bright_shift", ChangeType::HsvBrightShift},
};

// The colour a material without "color_from" is recoloured by.
std::string ColourSource(const json& material, const std::string& name, int32_t role) {
  std::string colour;
  // The loop has no break, so a material with both from_beard_color and from_skin_color set ends
  // with "skin_color", the later table entry.
  for (const auto& [flag, source] : kColourSourceFlags)
    if (MaterialFlag(material, flag, kWho, name)) colour = source;
  // A flag outranks the mesh role: a hat whose material sets from_skin_color is recoloured by the
  // skin, not by hat_color.
  if (!colour.empty()) return colour;
  if (role == MeshComponentObject::kRoleHat || role == MeshComponentObject::kRoleHat2) return "hat_color";
  if (role == MeshComponentObject::kRoleGlass)
    return MaterialFlag(material, "is_lens", kWho, name) ? "glass_color" : "glass_frame_color";
  return colour;
}

// Settles where a material's colour comes from and stores the answer under color_from, even when
// neither a flag nor the role gives one. It must run before UpgradeColourChangeType, which leaves
// alone a color_change_type written here.
void UpgradeColourSource(json& material, const std::string& name, int32_t role) {
  if (const std::string* from = MaterialString(material, "color_from", kWho, name)) {
    // Skin is forced to Rgb even when the package chose another method; any other named source
    // keeps its settings as they are.
    if (*from == "skin_color") material["color_change_type"] = static_cast<int32_t>(ChangeType::Rgb);
    return;
  }
  const std::string colour = ColourSource(material, name, role);
  material["color_from"] = colour;
  if (colour == "skin_color")
    material["color_change_type"] = static_cast<int32_t>(ChangeType::Rgb);
  else if (colour == "hair_color")
    material["enable_change_color"] = 1.0;
  ControllerManager::GetInstance().BindColorSetterTo(colour);
}

// Fills in the recolouring method only where the key is absent. With hue_saturation and
// hsv_bright_shift both set the result is HueSaturation, which stands earlier in the table; with
// no flag set it is Hsv.
void UpgradeColourChangeType(json& material, const std::string& name) {
  if (material.contains("color_change_type")) return;
  ChangeType type = ChangeType::Hsv;
  for (const auto& [flag, code] : kColourChangeFlags) {
    if (!MaterialFlag(material, flag, kWho, name)) continue;
    type = code;
    break;
  }
  material["color_change_type"] = static_cast<int32_t>(type);
}

}  // namespace

void MeshComponentObject::UpgradeMaterials(std::shared_ptr<ControllerGlobalParams>) {
  if (m_materials_json.is_null()) return;
  if (!m_materials_json.is_object()) {
    KLOGW(LOG_MODULE_AVT, "{}: the material settings are no object and are left alone", kWho);
    return;
  }
  // An entry that is no object gets its warning in this loop; the second one passes over it
  // silently, so it is logged once per upgrade.
  for (auto& [name, material] : m_materials_json.items()) {
    if (material.is_object())
      UpgradeColourSource(material, name, m_mesh_role);
    else
      KLOGW(LOG_MODULE_AVT, "{}: material {} is no object and is left alone", kWho, name);
  }
  for (auto& [name, material] : m_materials_json.items())
    if (material.is_object()) UpgradeColourChangeType(material, name);
}

void MeshComponentObject::ResetBlendShapeAndMaterial(std::shared_ptr<ControllerGlobalParams> globals) {
  if (!m_enable_replace_dc) return;
  // Tested before anything is changed, so an object without a package mesh keeps its current
  // state.
  if (!m_mesh_component || !m_mesh_component->m_mesh) {
    KLOGE(LOG_MODULE_AVT, "{}: the object has no package mesh to reset to", "ResetBlendShapeAndMaterial");
    return;
  }
  // The fresh copy drops the draw calls merged in earlier. Both pointers must move to it, or the
  // old combined mesh would go on being drawn.
  m_mesh = PackageMeshCopy();
  m_draw_mesh = m_mesh;
  m_feature_pos = m_mesh_component->m_feature_positions;
  // The constructor parsed the same text, so it parses here too.
  const std::string& text = m_mesh_component->m_materials_text;
  m_materials_json = text.empty() ? json::object() : kelo::ParseJsonText(text, "materials.json");
  // The upgrade has to follow every parse, because it changes only the parsed settings and the
  // stored text keeps its older flags.
  UpgradeMaterials(std::move(globals));
  // Copied rather than moved, so a later reset finds the original table again.
  m_textures = m_origin_textures;
  m_need_combine = true;
  m_lazy_update = true;
}

}  // namespace Controller
