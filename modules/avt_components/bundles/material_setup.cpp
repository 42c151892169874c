// The frame of every material set-up: the common parameters, the set-up of the material type,
// then the blend, culling and queue flags of the description.
#include "modules/avt_components/bundles/material_setup.h"

#include <cmath>
#include <optional>

#include "modules/avt_components/bundles/material_setup_keys.h"
#include "modules/avt_components/instance/json_values.h"
#include "modules/avt_components/scene/material.h"
#include "utils/log.h"

using Controller::BundleTemplateType;
using Controller::MaterialSetup;
using MaterialType = Controller::Constants::MaterialType;

namespace {

// Both keys are read, so either may raise.
template <class Flag>
bool Either(Flag&& flag, const char* a, const char* b) {
  // A short-circuiting `||` would skip the second key once the first is on, so a wrong-typed
  // second key would then go unreported.
  const bool first = flag(a);
  const bool second = flag(b);
  return first || second;
}

// Takes the reader as a callable so that one key pair serves both MaterialSetup::Flag, which
// follows the set-up's lenient or strict rule, and the free queries at the end, which have no
// set-up.
template <class Flag>
bool Transparency(Flag&& flag) {
  return Either(flag, "has_transparency", "enable_transparency");
}
// Same scheme as Transparency: either key alone turns the mask on.
template <class Flag>
bool Mask(Flag&& flag) {
  return Either(flag, "has_alphacut", "enable_cutout");
}

// The returned reader holds the description by reference, so it must not outlive it; the queries
// below use it within a single expression. The comparison is strict: 0.5 reads as off, 0.51 as on.
auto DescriptionFlag(const nlohmann::json& description) {
  return [&description](const char* key) { return Controller::JsonFloatOr(description, key, 0.0f) > 0.5f; };
}

using SetUp = void (*)(MaterialSetup&);

// One row of the type table: a material type, optionally narrowed to one template type, and the
// function that fills in its parameters and slots.
struct TypeSetUp {
  MaterialType type;
  std::optional<BundleTemplateType> template_type;  // none: every template type
  SetUp set_up;
};

// Searched from the top, and the first fitting row wins. Nuvra is the one type split by template:
// Avatar takes the head set-up and Body the body set-up, so a Nuvra material with another template
// type fits no row.
const TypeSetUp kTypeSetUps[] = {
    {MaterialType::Default, std::nullopt, Controller::SetUpDefault},
    {MaterialType::Nuvra, BundleTemplateType::Avatar, Controller::SetUpNuvraHead},
    {MaterialType::Nuvra, BundleTemplateType::Body, Controller::SetUpNuvraBody},
    {MaterialType::Hair, std::nullopt, Controller::SetUpHair},
    {MaterialType::Koval, std::nullopt, Controller::SetUpKoval},
    {MaterialType::Cartoon, std::nullopt, Controller::SetUpCartoon},
};

// Null when no row fits; InitMaterialOld then skips the type step but still writes the common
// parameters and the render state.
SetUp TypeSetUpOf(MaterialType type, BundleTemplateType template_type) {
  for (const TypeSetUp& row : kTypeSetUps)
    if (row.type == type && (!row.template_type || *row.template_type == template_type)) return row.set_up;
  return nullptr;
}

// Transparency, culling and the queue flags, after the parameters.
void SetUpRenderState(MaterialSetup& setup) {
  auto flag = [&setup](const char* key) { return setup.Flag(key); };
  // All four flags are read before any branch, so a wrong-typed one is met even when its value
  // would not matter.
  const bool transparent = Transparency(flag);
  const bool mask = Mask(flag);
  const bool doubleside = flag("enable_doubleside");
  const bool add = flag("transparency_add");
  Material& m = setup.material();
  // Mask and additive flags choose a recipe only for a transparent material: "enable_cutout" 1
  // with both transparency keys at 0 applies none here. Among transparent ones the mask wins over
  // "transparency_add", and plain alpha blending is the remainder.
  if (transparent) {
    if (mask) {
      m.applyBlendRecipe(Material::BlendRecipe::kAlphaMask);
    } else if (add) {
      m.applyBlendRecipe(Material::BlendRecipe::kAdditiveTinted);
      // The tint is read only on this branch and is expected on 0..1. Each channel is raised to
      // 2.2: 0.5 becomes about 0.218, while 1 stays 1, so a missing tint gives white. A negative
      // channel would give NaN. It is stored after the recipe, so the tint is the value that
      // stays.
      const glm::vec3 tint = setup.Colour("transparency_tint_color", glm::vec3(1.0f));
      m.m_blend_color = glm::vec4(std::pow(tint.r, 2.2f), std::pow(tint.g, 2.2f), std::pow(tint.b, 2.2f), 1.0f);
    } else {
      m.applyBlendRecipe(Material::BlendRecipe::kAlphaBlend);
    }
  }
  // Only ever switches culling off; without the flag the material keeps the cull mode it came
  // with.
  if (doubleside) m.m_cull_mode = 0;

  if (flag("outline")) m.m_outline = true;
  // The one flag here that defaults to on: a missing key casts shadows, a present 0 does not. This
  // and the two AR flags are assigned either way, whereas the outline and depth-write flags are
  // only ever raised and otherwise keep the material's earlier value.
  m.m_cast_shadow = !setup.Has("cast_shadow") || flag("cast_shadow");
  m.m_depth_to_alpha_mask_in_ar_mode = flag("depth_to_alpha_mask_in_ar_mode");
  m.m_transparency_in_ar_mode = flag("transparency_in_ar_mode");
  if (flag("enable_depth_write")) m.m_enable_depth_write = true;
}

// Lenient for the whole set-up, strict for one of its parts called alone.
template <class SetUpFn>
void Run(const char* operation, bool lenient, const std::string& name, const MaterialTextureTable& scene_textures,
         const MaterialTextureTable& object_textures, const nlohmann::json& description,
         const std::shared_ptr<Material>& material, SetUpFn&& set_up) {
  // A null material ends the call before any key is read, with an error in the log naming the
  // operation.
  if (!material) {
    KLOGE(LOG_MODULE_AVT, "{}: no material to set up for {}", operation, name);
    return;
  }
  // The set-up object keeps references to the name, tables, description and material, all of which
  // outlive it here because it lasts only for this call. Its list of reported problems ends with
  // it too.
  MaterialSetup setup(name, scene_textures, object_textures, description, *material, lenient);
  set_up(setup);
}

}  // namespace

namespace Controller {

// Runs before the type set-up, whose entries of the same name replace these: Koval writes
// "diffuse_wrap" again with a default of 1 instead of 0.
void SetUpCommon(MaterialSetup& setup) {
  setup.ColourParam("second_specular_color", glm::vec3(1.0f));
  setup.ColourParam("scatter_color", glm::vec3(1.0f));
  setup.ScalarParams({{"diffuse_wrap", 0.0f}, {"shadow_wrap", 0.0f}});
  // The order of the list fixes the vector element: "scatter_smooth_scale" 2 with the other two
  // absent gives (1, 2, 0, 0). Reordering the keys would change what each element carries.
  setup.PackedParam("scatter_smoothstep",
                    {{"scatter_smooth_power", 1.0f}, {"scatter_smooth_scale", 0.0f}, {"scatter_smooth_offset", 0.0f}});
  // A separate entry from the "alphaThreshold" parameter some types write from the same key. With
  // the key absent this one is 0, while theirs is 0.5.
  setup.PackedParam("alpha_threshold", {{"alphaThreshold", 0.0f}});
  setup.PackedParam("specular_intensity", {{"ibl_specular_intensity", 1.0f}, {"light_specular_intensity", 1.0f}});
  setup.PackedParam("mask_smoothstep", {{"mask_smooth_power", 1.0f},
                                        {"mask_smooth_scale", 1.0f},
                                        {"mask_smooth_dark", 0.0f},
                                        {"mask_smooth_white", 1.0f}});
  setup.ScalarParams({{"enable_doubleside", 1.0f}, {"enable_emissive", 0.0f}, {"emissive_intensity", 0.0f}});
}

}  // namespace Controller

// The order matters: common values first so that the type can override them, render state last.
// Being lenient, a key that cannot be read does not keep the later steps from running.
void InitMaterialOld(const std::string& name, MaterialType type, BundleTemplateType template_type,
                     const MaterialTextureTable& scene_textures, const MaterialTextureTable& object_textures,
                     const nlohmann::json& description, std::shared_ptr<Material> material) {
  Run("InitMaterialOld", true, name, scene_textures, object_textures, description, material,
      [type, template_type](MaterialSetup& setup) {
        Controller::SetUpCommon(setup);
        if (SetUp set_up = TypeSetUpOf(type, template_type)) set_up(setup);
        SetUpRenderState(setup);
      });
}

// Strict, like the single-type functions below: an unreadable key throws out of this call, and the
// parameters written before it stay in the material.
void InitMaterialCommon(const std::string& name, const MaterialTextureTable& scene_textures,
                        const MaterialTextureTable& object_textures, const nlohmann::json& description,
                        std::shared_ptr<Material> material) {
  Run("InitMaterialCommon", false, name, scene_textures, object_textures, description, material, Controller::SetUpCommon);
}

// Runs the type part alone: no common parameters, and no blend, culling or queue flags. The same
// holds for the five functions that follow.
void InitDefaultMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                         const MaterialTextureTable& object_textures, const nlohmann::json& description,
                         std::shared_ptr<Material> material) {
  Run("InitDefaultMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpDefault);
}

void InitNuvraHeadMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                           const MaterialTextureTable& object_textures, const nlohmann::json& description,
                           std::shared_ptr<Material> material) {
  Run("InitNuvraHeadMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpNuvraHead);
}

// Chosen by the caller directly, so no template type is consulted.
void InitNuvraBodyMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                           const MaterialTextureTable& object_textures, const nlohmann::json& description,
                           std::shared_ptr<Material> material) {
  Run("InitNuvraBodyMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpNuvraBody);
}

void InitHairMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                      const MaterialTextureTable& object_textures, const nlohmann::json& description,
                      std::shared_ptr<Material> material) {
  Run("InitHairMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpHair);
}

void InitKovalMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                       const MaterialTextureTable& object_textures, const nlohmann::json& description,
                       std::shared_ptr<Material> material) {
  Run("InitKovalMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpKoval);
}

void InitCartoonMaterial(const std::string& name, const MaterialTextureTable& scene_textures,
                         const MaterialTextureTable& object_textures, const nlohmann::json& description,
                         std::shared_ptr<Material> material) {
  Run("InitCartoonMaterial", false, name, scene_textures, object_textures, description, material, Controller::SetUpCartoon);
}

bool IsEnableTransparency(const nlohmann::json& description) { return Transparency(DescriptionFlag(description)); }
// Tells only whether a mask key is on; SetUpRenderState additionally needs transparency before it
// applies the alpha-mask recipe.
bool IsEnableMask(const nlohmann::json& description) { return Mask(DescriptionFlag(description)); }
bool IsDoubleside(const nlohmann::json& description) { return DescriptionFlag(description)("enable_doubleside"); }
// True even where a mask flag would take precedence in SetUpRenderState.
bool IsTransparencyAdd(const nlohmann::json& description) { return DescriptionFlag(description)("transparency_add"); }
