// The parameters, switches and texture slots of each material type, in the order their keys are
// read: a key that raises leaves the entries before it in the material.
#include "modules/avt_components/bundles/material_setup_keys.h"
#include "core/gl/gl_texture.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/scene/material.h"

namespace Controller {

namespace {

// Switches carry their value in the first element, the same layout as a scalar parameter.
constexpr glm::vec4 kOn(1.0f, 0.0f, 0.0f, 0.0f);
constexpr glm::vec4 kOff(0.0f);

// Hue, saturation and value of a 0..255 colour key (white when absent), at intensity 1.
glm::vec4 ChangeColour(MaterialSetup& setup) {
  // The key is on 0..255, unlike the "color" key, whose default of 1 is on 0..1. An absent key
  // gives the same vector as WhiteChangeColour.
  return glm::vec4(RGB2HSV(setup.Colour("color_change", glm::vec3(255.0f))), 1.0f);
}

// An exact, case-sensitive match; any other name takes the non-eye branch of the head set-up.
bool IsEye(const std::string& name) { return name == "EyeRight" || name == "EyeLeft"; }

}  // namespace

void SetUpDefault(MaterialSetup& setup) {
  // The object's own texture wins over a scene texture of the same name, and white stands in when
  // neither table has it.
  setup.Bind("tex_base_color", setup.ObjectThenScene(setup.TextureName("tex_base_color")), "white");
  setup.Param("uv_scale_offset", glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
  // Both branches write the same two defines and the same slot, so none keeps a value from before.
  // With a mask, "use_alpha_as_mask" is forced to 0 and its key is not even read: a description
  // with both gets the mask texture alone.
  if (std::shared_ptr<GLTexture> mask = setup.ChangeMask()) {
    setup.Define("use_change_mask", kOn);
    setup.Bind("tex_change_mask", mask, "white");
    setup.Define("use_alpha_as_mask", kOff);
  } else {
    setup.Define("use_change_mask", kOff);
    setup.Bind("tex_change_mask", nullptr, "white");
    setup.Define("use_alpha_as_mask", glm::vec4(setup.Scalar("use_alpha_as_mask", 0.0f), 0.0f, 0.0f, 0.0f));
  }
  // These three slots look only in the object's table, unlike the base colour above, before taking
  // their scene fallback.
  setup.ObjectSlot("tex_metallic_gloss_ao", "m_g_ao");
  setup.ObjectSlot("tex_normal", "normal");
  setup.ObjectSlot("tex_emissive", "black");
  // The number is passed on as it stands, without the 0.5 threshold that flags get.
  for (const char* flip : {"normal_flip_x", "normal_flip_y"})
    setup.Define(flip, glm::vec4(setup.Scalar(flip, 0.0f), 0.0f, 0.0f, 0.0f));
  setup.ScalarParams({{"normal_scale", 1.0f}, {"roughness", 1.0f}, {"invert_roughness", 0.0f}});
  setup.ColourParam("color", glm::vec3(1.0f));
  setup.ScalarParams({{"metalness", 0.0f},
                      {"specular_level", 0.5f},
                      {"fresnel", 1.0f},
                      {"horizon_occlusion", 1.0f},
                      {"anisotropy", 0.0f},
                      {"occlusion", 1.0f},
                      {"roughness_second", 1.0f}});
  setup.PackedParam("normal_second_shfit", {{"normal_second_shfit_x", 0.0f}, {"normal_second_shfit_y", 0.0f}});
  // "has_transparency" and "enable_cutout" go in as plain parameters here; the blend recipe is
  // chosen separately, in SetUpRenderState, from the same keys.
  setup.ScalarParams({{"base_color_only", 0.0f},
                      {"enable_cutout", 0.0f},
                      {"alphaThreshold", 0.5f},
                      {"has_transparency", 0.0f},
                      {"alpha", 1.0f}});
  // Fixed starting values: this type does not read "color_change", as hair and Koval do.
  setup.Param("change_color_hsvi", WhiteChangeColour());
  setup.Param("emissive_change_color_hsvi", WhiteChangeColour());
}

void SetUpNuvraHead(MaterialSetup& setup) {
  setup.ScalarParams({{"enable_color_scale", 0.0f}});
  setup.Param("enable_lut", kOn);
  // Looked up in the scene's table only, so an object texture under this name is not used.
  setup.Bind("tex_base_color", setup.Scene(setup.TextureName("tex_base_color")), "white");
  setup.ObjectSlot("tex_metallic_gloss_ao", "m_g_ao");
  // Eyes get the material factors and change-colour entries; other parts get the tone-mapping,
  // skin and "tex_dsm" lookups instead. Each branch leaves the other's entries untouched, and
  // "opacity" is the one parameter both write.
  if (IsEye(setup.name())) {
    setup.ScalarParams({{"metallic_factor", 0.0f},
                        {"gloss_factor", 0.0f},
                        {"gloss_horizon_smooth", 0.0f},
                        {"fresnel_intensity", 0.0f},
                        {"occlusion_intensity", 0.0f},
                        {"curvature_scale", 0.0f},
                        {"opacity", 0.0f}});
    setup.Param("use_facebeauty", kOff);
    setup.Param("use_change_mask", kOff);
    setup.Param("change_color_hsvi", glm::vec4(1.0f));
    setup.Bind("tex_change_mask", nullptr, "white");
  } else {
    // The description key and the slot differ in name: "tex_tone_mapping_lut" names the texture
    // for "tex_lut", and "tex_skin_lookup" the one for "tex_lookupDirect".
    setup.Bind("tex_lut", setup.Scene(setup.TextureName("tex_tone_mapping_lut")), "white");
    setup.Bind("tex_lookupDirect", setup.Scene(setup.TextureName("tex_skin_lookup")), "white");
    setup.Bind("tex_dsm", setup.Scene(setup.TextureName("tex_dsm")), "white");
    setup.ScalarParams({{"opacity", 0.0f}});
  }
}

void SetUpNuvraBody(MaterialSetup& setup) {
  std::shared_ptr<GLTexture> base;
  // Three steps: the object texture the key names, then the scene's "body", then white. A named
  // texture the object lacks ends up at "body" just like a missing key.
  if (setup.Has("tex_base_color")) base = setup.Object(setup.TextureName("tex_base_color"));
  setup.Bind("tex_base_color", base ? base : setup.Scene("body"), "white");
  // Taken under fixed scene names, where the head set-up lets the description name them.
  setup.Bind("tex_lut", setup.Scene("tone_mapping_lut"), "white");
  setup.Bind("tex_lookupDirect", setup.Scene("skin_lookup"), "white");
  // Until a colour source writes it, the value of a colour never set: no draw call turns black
  // for want of a colour.
  setup.Param("change_color_hsvi", glm::vec4(1.0f));
}

void SetUpHair(MaterialSetup& setup) {
  setup.ObjectSlot("tex_albedo", "white");
  setup.ObjectSlot("tex_spec", "white");
  setup.ObjectSlot("tex_normal", "normal");
  setup.ScalarParams({{"gloss", 0.544f},
                      {"spec_intensity", 1.0f},
                      {"fresnel_intensity", 0.507f},
                      {"albedo_intensity", 1.0f},
                      {"alphaThreshold", 0.5f}});
  // Three single-number keys make one colour; with only "S_Color_G" set to 0.5 the parameter is
  // (1, 0.5, 1, 0).
  setup.PackedParam("SpecularColor", {{"S_Color_R", 1.0f}, {"S_Color_G", 1.0f}, {"S_Color_B", 1.0f}});
  setup.Param("change_color_hsvi", ChangeColour(setup));
  std::shared_ptr<GLTexture> mask = setup.ChangeMask();
  // A parameter here, where the default type writes a define of the same name. The slot is bound
  // either way, to white without a mask, so it is filled even while the switch is off.
  setup.Param("use_change_mask", mask ? kOn : kOff);
  setup.Bind("tex_change_mask", mask, "white");
}

void SetUpKoval(MaterialSetup& setup) {
  // Both keys are read before the first write, so in a strict run an error in either leaves the
  // material as it was.
  const std::string base_name = setup.TextureName("tex_base_color");
  const bool eyebrow = setup.Flag("is_eyebrow");
  Material& material = setup.material();
  // The base texture kept on the material changes in two cases: an eyebrow with its own texture
  // keeps that one, and a material whose own texture is not found keeps white. A non-eyebrow with
  // its own texture leaves the member alone, as does a scene without white.
  if (std::shared_ptr<GLTexture> base = setup.Object(base_name)) {
    setup.Bind("tex_base_color", base, "white");
    if (eyebrow) material.baseTexture = base;
  } else if (std::shared_ptr<GLTexture> white = setup.Bind("tex_base_color", nullptr, "white")) {
    material.baseTexture = white;
  }
  setup.ObjectSlot("tex_metallic_gloss_ao", "m_g_ao");
  setup.ObjectSlot("tex_normal", "normal");
  // "diffuse_wrap" replaces the common value: with the key absent it goes from 0 to 1.
  setup.ScalarParams({{"base_color_only", 0.0f},
                      {"diffuse_wrap", 1.0f},
                      {"metallic_factor", 0.0f},
                      {"gloss_factor", 0.0f},
                      {"gloss_horizon_smooth", 0.0f},
                      {"fresnel_intensity", 0.0f},
                      {"occlusion_intensity", 1.0f}});
  // This type writes no "use_change_mask" switch, so a material without a mask differs only in
  // having white in the slot.
  setup.Bind("tex_change_mask", setup.ChangeMask(), "white");
  setup.ScalarParams({{"satura_scale", 1.0f}, {"bright_scale", 1.0f}});
  setup.PackedParam("changemask_weight", {{"changemask_weight_r", 1.0f},
                                          {"changemask_weight_g", 1.0f},
                                          {"changemask_weight_b", 1.0f},
                                          {"changemask_weight_a", 1.0f}});
  setup.Param("change_color_hsvi", ChangeColour(setup));
  setup.ScalarParams({{"enable_second_specular", 0.0f}});
  // Found under the slot's own name in the scene's table; no description key can redirect it.
  setup.Bind("tex_pre_integrated_brdf", setup.Scene("tex_pre_integrated_brdf"), "white");
  // The common set-up writes the same value already; this makes it present when the Koval set-up
  // is run alone.
  setup.ColourParam("second_specular_color", glm::vec3(1.0f));
}

void SetUpCartoon(MaterialSetup& setup) {
  // Bind returns the texture really bound, so the size below belongs to the white fallback when
  // the named one is missing, and is 0 when there is no white either. A base of 1024 by 512 gives
  // (1024, 512, 0, 0).
  const std::shared_ptr<GLTexture> base =
      setup.Bind("tex_base_color", setup.ObjectThenScene(setup.TextureName("tex_base_color")), "white");
  setup.Param("tex_base_color_size", base ? glm::vec4(static_cast<float>(base->getWidth()),
                                                      static_cast<float>(base->getHeight()), 0.0f, 0.0f)
                                          : kOff);
  // No key feeds this slot; it starts on the scene's "zero_alpha" texture.
  setup.Bind("tex_beauty", nullptr, "zero_alpha");
  const std::shared_ptr<GLTexture> mask = setup.ChangeMask();
  setup.Bind("tex_change_mask", mask, "white");
  setup.Param("use_change_mask", mask ? kOn : kOff);
  // As in the default type, a mask rules out alpha as mask, and the key is then not read.
  setup.Param("use_alpha_as_mask", mask ? 0.0f : setup.Scalar("use_alpha_as_mask", 0.0f));
  setup.ObjectSlot("tex_ilm_mask_color", "white");
  setup.ObjectSlot("tex_dark", "white");
  setup.ObjectSlot("tex_lightmap", "black");
  for (const char* colour : {"ambient_color", "dark_color", "bright_color"}) setup.ColourParam(colour, glm::vec3(1.0f));
  setup.ScalarParams({{"enable_specular_isotropic", 1.0f},
                      {"hair_specular_exponent", 0.0f},
                      {"hair_specular_strength", 0.0f},
                      {"hair_shift", 0.0f}});
  setup.ColourParam("fresnelColor", glm::vec3(0.411f, 0.561f, 0.607f));
  setup.ScalarParams({{"IOR", 0.9f}, {"fresnelStrength", 0.0f}});
  setup.ObjectSlot("tex_hair_gradient", "white");
  setup.ScalarParams({{"gradient_fac", 0.0f}});
  setup.ObjectSlot("tex_hair_AO", "white");
  setup.ScalarParams({{"AO_fac", 0.0f}, {"normal_scale", 1.0f}});
  setup.ColourParam("color", glm::vec3(1.0f));
  setup.ScalarParams({{"base_color_only", 0.0f}, {"enable_cutout", 0.0f}, {"alphaThreshold", 0.5f}});
  // The two keys are merged to the larger value and written under both names, so the parameters
  // always agree: 0 and 1 give 1 and 1. The values are not thresholded: 0.3 and 0.4 give 0.4
  // twice, which the render state still counts as opaque.
  const float has = setup.Scalar("has_transparency", 0.0f);
  const float enable = setup.Scalar("enable_transparency", 0.0f);
  const float t = has > enable ? has : enable;
  setup.Param("has_transparency", t);
  setup.Param("enable_transparency", t);
  setup.ScalarParams({{"alpha", 1.0f}});
  // Starts at white without reading "color_change", as in the default type.
  setup.Param("change_color_hsvi", WhiteChangeColour());
  setup.ObjectSlot("tex_emissive", "black");
}

}  // namespace Controller
