// Where a draw call's colours come from, by its material type: the skin tone, the instance's named
// colours and alpha values, and the face-detail layers of the head-texture composition; and which
// of the instance's colours a mesh object's draw calls take at all.
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "core/gl/gl_texture.h"
#include "core/mesh/mesh.h"
#include "modules/avt_components/bundles/material_uniform_update.h"
#include "modules/avt_components/bundles/mesh_component.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/package_numbers.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/composed_textures.h"
#include "modules/avt_components/instance/data_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/server_info.h"
#include "modules/avt_components/params/color_manager.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/kept_key.h"

namespace Controller {
namespace {

using nlohmann::json;
using Kind = Constants::HeadDrawCallMap;
using MaterialType = Constants::MaterialType;
using ColorChangeType = Constants::ColorChangeType;

// The iris colour the eye textures are painted in.
const glm::vec3 kDefaultIrisColor{99.0f, 62.0f, 40.0f};
// Divisors of the colour ratios: a black colour gives a bounded ratio.
constexpr float kMinValue = 0.1f;
// ColorChangeItem::mode of a colour that takes the texture's average, and of one given in channels.
constexpr int kAverageColour = 1;
constexpr int kGivenColour = 2;

void BindIfAny(Material& material, const char* sampler, const std::shared_ptr<GLTexture>& texture) {
  if (texture) BindTextureUniform(material, sampler, texture->GetTexture(0, false));
}

// The colour item of that name; null when no host, script, trigger or scene default set it. A
// read never makes one: a colour nobody set leaves the materials that name it as they are.
const ColorChangeItem* ColourOf(const Instance::State& state, const std::string& name) {
  const auto it = state.color_change_items.find(name);
  return it == state.color_change_items.end() ? nullptr : &it->second;
}

// The colour item of that name, or, for a colour nobody set, the one a colour starts as: the
// texture's average colour (mode 1, all ones), so the recolour methods draw the texture as it is.
// Still nothing is made: the instance's colour triggers see only the colours that were set.
const ColorChangeItem& ColourOrUnset(const Instance::State& state, const std::string& name) {
  static const auto& kUnset = *new ColorChangeItem();
  const ColorChangeItem* item = ColourOf(state, name);
  return item ? *item : kUnset;
}

glm::vec4 ItemHsvi(const ColorChangeItem& item) { return glm::vec4(item.hsv, item.intensity); }

// One face-detail layer the composition separates, with the head mesh's own texture as fallback.
struct FaceLayer {
  const std::shared_ptr<GLTexture>& composed;
  const std::shared_ptr<GLTexture>& mask;
  bool changeColor;
  glm::vec4 targetHsvi;
  const std::shared_ptr<GLTexture>& fallback;
};

void ApplyFaceLayer(const FaceLayer& layer, MaterialUniformUpdate& update, Material& material) {
  if (!layer.composed) {
    BindIfAny(material, "tex_base_color", layer.fallback);
    return;
  }
  update.enableChangeColor = layer.changeColor;
  SetVectorUniform(material, "change_color_hsvi", layer.targetHsvi);
  if (layer.mask) {
    BindIfAny(material, "tex_change_mask", layer.mask);
    update.useChangeMask = true;
  }
  BindIfAny(material, "tex_base_color", layer.composed);
}

glm::vec3 JsonColour(const json& settings, const char* key) {
  const json* v = JsonMember(settings, key);
  if (!v) return glm::vec3(1.0f);
  return glm::vec3(PackageFloat(v->at(0)), PackageFloat(v->at(1)), PackageFloat(v->at(2)));
}

// The setting's own text, not a copy; empty when it is missing.
const std::string& StringOr(const json& settings, const char* key) {
  static const std::string& kNone = kelo::KeptText("");
  const json* v = JsonMember(settings, key);
  return v ? v->get_ref<const std::string&>() : kNone;
}

// The items whose colour transfers the avatar finds: those whose data bundles configured its scene
// or are bound to it. Kept between calls, so a warm frame makes no list.
std::span<const void* const> TransferReaders(const MaterialUniformUpdate& update) {
  static auto& readers = *new std::vector<const void*>();
  readers.clear();
  const auto add = [](const std::weak_ptr<CRawItem>& item) {
    if (const std::shared_ptr<CRawItem> live = item.lock()) readers.push_back(live.get());
  };
  if (update.scene)
    for (const std::weak_ptr<CRawItem>& item : update.scene->data_items) add(item);
  if (update.instance)
    for (const std::shared_ptr<DataComponent>& data : update.instance->data_components)
      if (data) add(data->m_item);
  return readers;
}

void Recolour(const json& settings, const MaterialUniformUpdate& update, const std::string& source, Material& material,
              const Instance::State& state) {
  const glm::vec3 avg = JsonColour(settings, "average_color") * 255.0f;
  const int32_t code = PackageIntOr(settings, "color_change_type", 0);
  // The skin's own method scales by the skin tone, whichever colour the material names.
  if (static_cast<ColorChangeType>(code) == ColorChangeType::Rgb) {
    SetVectorUniform(material, "change_color_hsvi", glm::vec4(update.skinRatio, 1.0f));
    return;
  }
  const ColorChangeItem& item = ColourOrUnset(state, source);
  switch (static_cast<ColorChangeType>(code)) {
    case ColorChangeType::Hsv:
      SetVectorUniform(material, "change_color_hsvi", ItemHsvi(item));
      return;
    case ColorChangeType::HueSaturation:
    case ColorChangeType::HueSaturationShading: {
      const glm::vec3 target = item.mode == kAverageColour ? avg : item.rgb * 255.0f;
      const bool shading = code == static_cast<int32_t>(ColorChangeType::HueSaturationShading);
      const glm::vec3 shift = shading ? ColorManager::GetHueSaturationShadingParam(avg, target)
                                      : ColorManager::Inst().GetHueSaturationParam(avg, target, TransferReaders(update));
      SetVectorUniform(material, "hsl_shift", glm::vec4(shift, 0.0f));
      if (!shading) SetVectorUniform(material, "average_color", glm::vec4(avg / 255.0f, 0.0f));
      return;
    }
    default: {  // the value-shift methods, and every other code
      const glm::vec3 avgHsv = RGB2HSV(avg);
      if (item.mode == kAverageColour) {
        SetVectorUniform(material, "change_color_hsvi", glm::vec4(avgHsv, item.intensity));
        SetVectorUniform(material, "hsv_shift", glm::vec4(0.0f));
      } else {
        SetVectorUniform(material, "change_color_hsvi",
                         glm::vec4(item.hsv, item.hsv.z / std::max(kMinValue, avgHsv.z)));
        SetVectorUniform(material, "hsv_shift", glm::vec4(item.hsv - avgHsv, 0.0f));
      }
    }
  }
}

// The upper value bound, then the colour the material names, when it names one.
void RecolourFromSource(const json& settings, const MaterialUniformUpdate& update, Material& material,
                        const Instance::State& state) {
  SetVectorUniform(material, "hsv_max", glm::vec4(1.0f, 1.0f, PackageFloatOr(settings, "bright_max", 1.0f), 0.0f));
  if (const std::string& source = StringOr(settings, "color_from"); !source.empty())
    Recolour(settings, update, source, material, state);
}

void ChangeAlpha(const json& settings, Material& material, const Instance::State& state) {
  const auto named = state.alpha_values.find(StringOr(settings, "alpha_from"));
  const float alpha = named != state.alpha_values.end() ? named->second : PackageFloatOr(settings, "alpha", 1.0f);
  switch (PackageIntOr(settings, "alpha_change_type", 0)) {
    case static_cast<int32_t>(Constants::AlphaChangeType::Override):
      SetVectorUniform(material, "alpha_change", glm::vec4(0.0f, alpha, 0.0f, 0.0f));
      SetVectorUniform(material, "alpha_change_weight", glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
      return;
    case static_cast<int32_t>(Constants::AlphaChangeType::Offset):
      SetVectorUniform(material, "alpha_change", glm::vec4(1.0f, alpha, 0.0f, 0.0f));
      SetVectorUniform(material, "alpha_change_weight", glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
      return;
    default:
      SetVectorUniform(material, "alpha_change", glm::vec4(alpha, 0.0f, 0.0f, 0.0f));
      SetVectorUniform(material, "alpha_change_weight", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  }
}

// Only a colour given as one recolours the emissive: the texture's own and its average colour
// (modes 0 and 1) leave it as it is.
void ChangeEmissive(const json& settings, Material& material, const Instance::State& state) {
  const ColorChangeItem* item = ColourOf(state, StringOr(settings, "emissive_color_from"));
  if (!item || item->mode != kGivenColour) return;
  // This colour is on 0..255 already.
  const glm::vec3 a = RGB2HSV(JsonColour(settings, "average_emissive_color"));
  const glm::vec3 hsv = item->hsv;
  SetVectorUniform(material, "emissive_change_color_hsvi", glm::vec4(hsv, hsv.z / std::max(kMinValue, a.z)));
  SetVectorUniform(material, "emissive_hsv_shift", glm::vec4(hsv - a, 0.0f));
}

// Reads that never raise: a mistyped setting is the draw's to report, here it is absent.
bool IsNumber(const json* v) { return v && (v->is_number() || v->is_boolean()); }
bool FlagOf(const json& settings, const char* key) {
  const json* v = JsonMember(settings, key);
  return IsNumber(v) && PackageFloat(*v) > 0.5f;
}
bool NamesColour(const json& settings, const char* key, const std::string& colour) {
  const json* v = JsonMember(settings, key);
  return v && v->is_string() && v->get_ref<const std::string&>() == colour;
}

// The draw call shows the composed head texture, which the skin colour tints.
bool ShowsComposedHead(const json& settings, MaterialType type) {
  switch (type) {
    case MaterialType::Nuvra:
    case MaterialType::Hair: return false;
    case MaterialType::Koval: return !JsonMember(settings, "color_from") || NamesColour(settings, "color_from", "");
    default:
      return FlagOf(settings, "use_facebeauty") && !FlagOf(settings, "is_eyebrow") && !FlagOf(settings, "is_pupil") &&
             !FlagOf(settings, "is_eyelash");
  }
}

// The colours the material type itself takes, whatever the material names.
bool TypeTakesColour(const json& settings, MaterialType type, BundleTemplateType bundle, const std::string& colour) {
  const bool head_or_body = bundle == BundleTemplateType::Avatar || bundle == BundleTemplateType::Body;
  if (colour == "skin_color") return (type == MaterialType::Nuvra && head_or_body) || ShowsComposedHead(settings, type);
  if (colour == "lip_color") return type == MaterialType::Nuvra && bundle == BundleTemplateType::Avatar;
  return colour == "hair_color" && type == MaterialType::Hair;
}

bool MaterialTakesColour(const json& settings, BundleTemplateType bundle, const std::string& colour) {
  for (const char* key : {"color_from", "emissive_color_from", "outline_color_from"})
    if (NamesColour(settings, key, colour)) return true;
  const json* type = JsonMember(settings, "material_type");
  const int32_t code = IsNumber(type) ? PackageIntOr(settings, "material_type", 0) : 0;
  return TypeTakesColour(settings, static_cast<MaterialType>(code), bundle, colour);
}

}  // namespace

bool MeshComponentObject::TakesColour(const std::string& colour) const {
  const std::shared_ptr<kelo::Mesh>& mesh = m_draw_mesh ? m_draw_mesh : m_mesh;
  if (colour.empty() || !mesh || !m_materials_json.is_object()) return false;
  const BundleTemplateType bundle = GetNameEnum();
  for (const kelo::MeshPrimitive& primitive : mesh->primitives) {
    const auto settings = m_materials_json.find(primitive.name);
    if (settings != m_materials_json.end() && settings->is_object() && MaterialTakesColour(*settings, bundle, colour))
      return true;
  }
  return false;
}

void MeshComponentObject::ApplyColourSources(MaterialUniformUpdate& update, const json& settings,
                                             const kelo::MeshPrimitive& primitive, Material& material,
                                             Instance::State& state) const {
  const int32_t type = PackageIntOr(settings, "material_type", 0);  // absent: the general branch
  switch (static_cast<MaterialType>(type)) {
    case MaterialType::Nuvra: {
      const BundleTemplateType bundle = GetNameEnum();
      const bool eye = update.drawCallKind == Kind::EyeRight || update.drawCallKind == Kind::EyeLeft;
      if (bundle == BundleTemplateType::Avatar && eye) {
        const AVTServerInfo* info = m_mesh_component ? m_mesh_component->m_server_info.get() : nullptr;
        const float scale = info && info->has_eye_uv_scale ? info->eye_uv_scale : state.eye_uv_scale;
        SetVectorUniform(material, "eye_uv_scale", glm::vec4(scale / primitive.sclera_scale, 0.0f, 0.0f, 0.0f));
        SetVectorUniform(material, "hsv_max", glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
        if (state.pupil_texture) {
          update.enableChangeColor = state.pupil_change_color;
          SetVectorUniform(material, "hsv_shift",
                           glm::vec4(glm::vec3(state.pupil_target_hsv) - state.pupil_avg_hsv, 0.0f));
          SetVectorUniform(material, "change_color_hsvi", state.pupil_target_hsv);
          BindIfAny(material, "tex_base_color", state.pupil_texture);
        } else {
          BindIfAny(material, "tex_base_color", state.tex_pupil);
          if (const ColorChangeItem* item = ColourOf(state, "iris_color")) {
            SetVectorUniform(material, "change_color_hsvi", ItemHsvi(*item));
            SetVectorUniform(material, "hsv_shift", glm::vec4(item->hsv - RGB2HSV(kDefaultIrisColor), 0.0f));
            update.enableChangeColor = true;
          }
        }
        return;
      }
      if (bundle == BundleTemplateType::Avatar) BindIfAny(material, "tex_base_color", ComposedHead(state));
      if (bundle == BundleTemplateType::Avatar || bundle == BundleTemplateType::Body) {
        SetVectorUniform(material, "skin_spec_intensity", glm::vec4(state.skin_spec_intensity, 0.0f, 0.0f, 0.0f));
        SetVectorUniform(material, "colorScale", glm::vec4(update.skinRatio, 0.0f));
        if (bundle == BundleTemplateType::Avatar)
          SetVectorUniform(material, "lip_color_scale", glm::vec4(state.lip_color_scale, 0.0f));
      }
      // A body's parts (its skin, and clothes packed with it) also take the colour their material
      // names, as the general materials do.
      if (bundle == BundleTemplateType::Body) RecolourFromSource(settings, update, material, state);
      return;
    }
    case MaterialType::Hair: {
      const ColorChangeItem* item = ColourOf(state, "hair_color");
      if (!item || item->mode != kGivenColour) return;
      SetVectorUniform(material, "change_color_hsvi", ItemHsvi(*item));
      update.enableChangeColor = true;
      return;
    }
    case MaterialType::Koval: {
      const std::string& source = StringOr(settings, "color_from");
      if (source.empty()) {
        BindIfAny(material, "tex_base_color", ComposedHead(state));
        return;
      }
      if (const ColorChangeItem* item = ColourOf(state, source))
        SetVectorUniform(material, "change_color_hsvi", ItemHsvi(*item));
      if (source == "eyebrow_color")
        BindIfAny(material, "tex_base_color", state.eyebrow_layer_texture ? state.eyebrow_layer_texture
                                                                          : material.baseTexture);
      return;
    }
    default: break;
  }

  if (PackageFlag(settings, "use_facebeauty")) {
    if (PackageFlag(settings, "is_eyebrow")) {
      ApplyFaceLayer({state.eyebrow_layer_texture, state.eyebrow_mask_texture, state.eyebrow_change_color,
                      state.eyebrow_target_hsv, state.eyebrow_texture},
                     update, material);
    } else if (PackageFlag(settings, "is_pupil")) {
      ApplyFaceLayer({state.pupil_texture, state.pupil_mask_texture, state.pupil_change_color, state.pupil_target_hsv,
                      state.tex_pupil},
                     update, material);
    } else if (PackageFlag(settings, "is_eyelash")) {
      ApplyFaceLayer({state.eyelash_texture, state.eyelash_mask_texture, state.eyelash_change_color,
                      state.eyelash_target_hsv, state.tex_eyelash},
                     update, material);
    } else {
      BindIfAny(material, m_use_beauty_texture ? "tex_beauty" : "tex_base_color", ComposedHead(state));
    }
  }
  RecolourFromSource(settings, update, material, state);
  ChangeAlpha(settings, material, state);
  ChangeEmissive(settings, material, state);
}

}  // namespace Controller
