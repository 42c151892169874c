// The material uniform update of one draw call: recolour switches, colour sources, the skin blend,
// and the define lines that pick the draw call's shader variant.
#include <algorithm>
#include <array>

#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/material_uniform_update.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/scene/material.h"

namespace Controller {
namespace {

using nlohmann::json;

const glm::vec4 kOn{1.0f, 0.0f, 0.0f, 0.0f};
const glm::vec4 kOff{0.0f};

// Every switch a define line mirrors. All are set off before the lines are decided, so a draw
// call's features never depend on what an earlier update turned on.
constexpr std::array kSwitches = {
    "normal_flip_x", "normal_flip_y", "enable_change_color", "SF_COLOR_CHANGE_TYPE_RGB", "SF_COLOR_CHANGE_TYPE_HSV",
    "SF_COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT", "SF_COLOR_CHANGE_TYPE_HSV_SATURATION_BRIGHT_SHIFT",
    "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION", "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION_SHADING", "use_change_mask",
    "use_alpha_as_mask", "USE_DIRECTIONAL_LIGHT_AO", "base_color_only", "USE_SECOND_SPECULAR", "enable_emissive",
    "enable_change_emissive_color", "use_alpha_as_cast_shadow", "use_alpha_as_specalur_level", "SF_USE_SUBSURFACE",
    "use_depth_alpha_as_color"};

// The recolouring methods by code, each a define line and its switch; an unknown code recolours
// by HSV.
struct ColourChangeLine {
  const char* line;
  const char* flag;
};
const ColourChangeLine& ColourChange(int32_t code) {
  static constexpr std::array<ColourChangeLine, 6> kLines = {{
      {"#define COLOR_CHANGE_TYPE_RGB\n", "SF_COLOR_CHANGE_TYPE_RGB"},
      {"#define COLOR_CHANGE_TYPE_HSV\n", "SF_COLOR_CHANGE_TYPE_HSV"},
      {"#define COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT\n", "SF_COLOR_CHANGE_TYPE_HSV_BRIGHT_SHIFT"},
      {"#define COLOR_CHANGE_TYPE_HSV_SATURATION_BRIGHT_SHIFT\n", "SF_COLOR_CHANGE_TYPE_HSV_SATURATION_BRIGHT_SHIFT"},
      {"#define COLOR_CHANGE_TYPE_HSL_HUE_SATURATION\n", "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION"},
      {"#define COLOR_CHANGE_TYPE_HSL_HUE_SATURATION_SHADING\n", "SF_COLOR_CHANGE_TYPE_HSL_HUE_SATURATION_SHADING"},
  }};
  return code >= 0 && code < static_cast<int32_t>(kLines.size()) ? kLines[static_cast<size_t>(code)] : kLines[1];
}

// Settings switches that add one line and turn one switch on, after the recolouring lines.
struct PlainLine {
  const char* key;
  const char* line;
  const char* flag;
};
constexpr std::array<PlainLine, 3> kLinesBeforeEmissive = {{
    {"enable_directional_light_ao", "#define USE_DIRECTIONAL_LIGHT_AO\n", "USE_DIRECTIONAL_LIGHT_AO"},
    {"base_color_only", "#define USE_BASE_COLOR_ONLY\n", "base_color_only"},
    {"enable_second_specular", "#define USE_SECOND_SPECULAR\n", "USE_SECOND_SPECULAR"},
}};
constexpr std::array<PlainLine, 3> kLinesAfterEmissive = {{
    {"use_alpha_as_cast_shadow", "#define use_alpha_as_cast_shadow\n", "use_alpha_as_cast_shadow"},
    {"use_alpha_as_specalur_level", "#define use_alpha_as_specalur_level\n", "use_alpha_as_specalur_level"},
    {"is_skin", "#define USE_SUBSURFACE\n", "SF_USE_SUBSURFACE"},
}};

// The bit of the AR mask mode that draws depth alpha as colour.
constexpr uint32_t kDepthAlphaAsColour = 4;

class DefineLines {
 public:
  DefineLines(Material& material, std::string& out) : m_material(material), m_out(out) {}
  void Add(const char* line, const char* flag) {
    m_out += line;
    AssignByName(m_material.m_defines, flag, kOn);
  }
  void AddIf(const json& settings, const PlainLine& l) {
    if (PackageFlag(settings, l.key)) Add(l.line, l.flag);
  }

 private:
  Material& m_material;
  std::string& m_out;
};

// The define lines into defines, emptied first.
void BuildDefines(const json& settings, const MaterialUniformUpdate& update, uint32_t arMaskMode, Material& material,
                  std::string& defines) {
  for (const char* flag : kSwitches) AssignByName(material.m_defines, flag, kOff);
  defines.clear();
  DefineLines lines(material, defines);
  if (PackageFlag(settings, "normal_flip_x")) lines.Add("#define normal_flip_x\n", "normal_flip_x");
  if (PackageFlag(settings, "normal_flip_y")) lines.Add("#define normal_flip_y\n", "normal_flip_y");
  if (update.enableChangeColor) {
    lines.Add("#define enable_change_color\n", "enable_change_color");
    if (JsonMember(settings, "color_change_type")) {
      const ColourChangeLine& change = ColourChange(PackageIntOr(settings, "color_change_type", 1));
      lines.Add(change.line, change.flag);
    }
    if (update.useChangeMask) lines.Add("#define use_change_mask\n", "use_change_mask");
    if (update.useAlphaAsMask) lines.Add("#define USE_ALPHA_CHANGE_MASK\n", "use_alpha_as_mask");
  }
  for (const PlainLine& l : kLinesBeforeEmissive) lines.AddIf(settings, l);
  if (PackageFlag(settings, "enable_emissive")) {
    lines.Add("#define USE_EMISSIVE\n", "enable_emissive");
    if (PackageFlag(settings, "enable_change_emissive_color"))
      lines.Add("#define enable_change_emissive_color\n", "enable_change_emissive_color");
  }
  for (const PlainLine& l : kLinesAfterEmissive) lines.AddIf(settings, l);
  if (arMaskMode & kDepthAlphaAsColour) lines.Add("#define use_depth_alpha_as_color\n", "use_depth_alpha_as_color");
}

}  // namespace

void MeshComponentObject::UpdateUniforms(const std::string& drawCallName, const kelo::MeshPrimitive& primitive,
                                         json& settings, Instance* instance, std::shared_ptr<SceneParams> scene) {
  if (!instance || !instance->state) return;
  const auto found = m_materials.find(drawCallName);
  if (found == m_materials.end() || !found->second) return;
  Material& material = *found->second;
  Instance::State& state = *instance->state;
  // Settings of another kind read as an empty object.
  static const auto& kEmpty = *new json(json::object());
  const json& s = settings.is_object() ? settings : kEmpty;

  MaterialUniformUpdate update;
  update.instance = instance;
  update.scene = scene.get();
  const auto& kinds = g_controller_constants.head_drawcall_map;
  if (const auto kind = kinds.find(drawCallName); kind != kinds.end()) update.drawCallKind = kind->second;
  update.enableChangeColor = PackageFlag(s, "enable_change_color");
  if (update.enableChangeColor) {
    update.useAlphaAsMask = PackageFlag(s, "use_alpha_as_mask");
    if (const json* mask = JsonMember(s, "tex_change_mask")) update.changeMaskName = mask->get<std::string>();
  }
  update.useChangeMask = JsonMember(s, "tex_change_mask") && m_textures.count(update.changeMaskName) > 0;
  // A black average head colour would scale the skin without bound.
  update.skinRatio = state.targetHeadColor / glm::max(state.avgHeadColor, glm::vec3(0.1f));

  ApplyColourSources(update, s, primitive, material, state);
  SetVectorUniform(material, "skin_color_blend",
                   glm::vec4(state.targetHeadColor, PackageFloatOr(s, "skin_color_blend_alpha", 0.0f)));

  // Built aside, so a setting that raises leaves the old lines; copied, so each text keeps its storage.
  BuildDefines(s, update, m_ar_mask_mode, material, m_defines_scratch);
  m_material_defines[drawCallName].assign(m_defines_scratch);
  material.needsUniformUpdate = false;
}

}  // namespace Controller
