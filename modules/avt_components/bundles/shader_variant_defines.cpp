// Define lines and feature switches of one mesh draw, in the order that makes its variant text.
#include "modules/avt_components/bundles/shader_variant_defines.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "core/gl/gl_render_target.h"
#include "core/gl/gl_texture.h"
#include "core/kelo_context.h"
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/behaviour/bone_memory.h"
#include "modules/avt_components/behaviour/transition_names.h"
#include "modules/avt_components/bundles/mesh_component_object.h"
#include "modules/avt_components/bundles/scene_lights.h"
#include "modules/avt_components/instance/composed_textures.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/params/controller_constants.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"
#include "utils/version.h"

namespace Controller {

namespace {

using json = nlohmann::json;

// A switch is stored as a vector whose x is 1 for on and 0 for off.
constexpr glm::vec4 kOn(1.0f, 0.0f, 0.0f, 0.0f);
constexpr glm::vec4 kOff(0.0f);
constexpr int32_t kRgba8 = 0x8058;
constexpr uint32_t kPyramidFlags = 2;
constexpr uint32_t kArMaskAlphaBit = 4;
constexpr uint32_t kShadowDepthBit = 4;  // the target has a depth texture
constexpr uint8_t kAlphaCut = 3;
constexpr int32_t kHeadFace = 0;

struct LightLines {
  const char* enable_line;
  const char* enable_flag;
  const char* spot_line;
  const char* spot_flag;
  const char* mask_line;
  const char* mask_flag;  // an ordinary uniform, not a feature switch
};
// A row's index is the light's index in the set, so lights past the third get no define lines.
constexpr std::array<LightLines, 3> kLightLines = {{
    {"#define ENABLE_LIGHT_0\n", "SF_ENABLE_LIGHT_0", "#define USE_SPOTLIGHT_0\n", "SF_USE_SPOTLIGHT_0",
     "#define USE_LIGHT_0_MASK\n", "USE_LIGHT_0_MASK"},
    {"#define ENABLE_LIGHT_1\n", "SF_ENABLE_LIGHT_1", "#define USE_SPOTLIGHT_1\n", "SF_USE_SPOTLIGHT_1",
     "#define USE_LIGHT_1_MASK\n", "USE_LIGHT_1_MASK"},
    {"#define ENABLE_LIGHT_2\n", "SF_ENABLE_LIGHT_2", "#define USE_SPOTLIGHT_2\n", "SF_USE_SPOTLIGHT_2",
     "#define USE_LIGHT_2_MASK\n", "USE_LIGHT_2_MASK"},
}};

// The extra shadow maps of lights 1 and 2.
struct ShadowLines {
  const char* line;
  const char* flag;
  const char* sampler;
};
// Row i belongs to light i + 1; light 0 uses the plain USE_SHADOW feature and its own sampler.
constexpr std::array<ShadowLines, 2> kExtraShadows = {{
    {"#define USE_SHADOW_1\n", "SF_USE_SHADOW_1", "tex_shadowmap_1"},
    {"#define USE_SHADOW_2\n", "SF_USE_SHADOW_2", "tex_shadowmap_2"},
}};

// Keeps the two outputs of a feature together. Feature appends the line and turns the switch on;
// Set changes the switch alone, so clearing one never alters the variant text. It holds
// references, so the material and the string must outlive it.
class Writer {
 public:
  Writer(Material& material, std::string& defines) : m_material(material), m_defines(defines) {}
  void Set(const char* flag, bool on) { AssignByName(m_material.m_defines, flag, on ? kOn : kOff); }
  void Feature(const char* line, const char* flag) {
    m_defines += line;
    Set(flag, true);
  }
  void Bind(const char* sampler, uint32_t texture) { AssignByName(m_material.m_textures, sampler, texture); }
  // Unlike Set and Bind, this also marks the material dirty.
  void Vector(const char* name, glm::vec4 value) {
    AssignByName(m_material.m_vec4_params, name, value);
    m_material.m_dirty = true;
  }

 private:
  Material& m_material;
  std::string& m_defines;
};

std::shared_ptr<GLRenderTarget> Target(const std::string& name, int width, int height, uint32_t flags) {
  return g_context.CheckAndCreateRTT(name, width, height, flags, 0, false, kRgba8);
}

// The target has the size of the scene's frame. Without a target the result is 0, GL's name for no
// texture.
uint32_t PyramidTexture(const SceneParams& scene) {
  auto target = Target("rtt_pyramid_without_depth_0", static_cast<int>(scene.frame_width),
                       static_cast<int>(scene.frame_height), kPyramidFlags);
  return target ? target->getTex() : 0;
}

// `light` must be 0 to 2, as it indexes the names unchecked. Whether the depth or the colour
// texture is returned follows the target flags: 6 contains bit 4 and gives the depth texture, 2
// does not and gives the colour one.
uint32_t ShadowTexture(const SceneParams& scene, int light) {
  // Named once: the look-up runs for every shadowed draw.
  static const auto& kNames =
      *new std::array<std::string, 3>{SHADOW_MPA_NAME + "_0", SHADOW_MPA_NAME + "_1", SHADOW_MPA_NAME + "_2"};
  auto target = Target(kNames[light], scene.shadow_map_size, scene.shadow_map_size, scene.shadow_map_target_flags);
  if (!target) return 0;
  return (scene.shadow_map_target_flags & kShadowDepthBit) ? target->getTexDepth() : target->getTex();
}

uint32_t TextureName(const std::shared_ptr<GLTexture>& texture) {
  return texture ? texture->GetTexture(0, false) : 0;
}

// Missing settings or a missing member count as not receiving; a member that is a string raises
// the JSON error.
bool ReceivesShadow(const json* settings) {
  if (!settings || !settings->is_object()) return false;
  auto it = settings->find("receive_shadow");
  return it != settings->end() && it->get<float>() > 0.5f;
}

// Starts from black, takes the fixed "outline_color" if there is one, then lets the item named by
// "outline_color_from" override it. An unknown item, or one whose mode is not 2, leaves the fixed
// colour in place, so the order of the two steps matters.
glm::vec4 OutlineColour(const json* settings, const Instance::State& state) {
  glm::vec4 colour(0.0f);
  if (!settings || !settings->is_object()) return colour;
  if (auto it = settings->find("outline_color"); it != settings->end())
    colour = glm::vec4(it->at(0).get<float>(), it->at(1).get<float>(), it->at(2).get<float>(), 0.0f);
  if (auto it = settings->find("outline_color_from"); it != settings->end() && it->is_string()) {
    auto item = state.color_change_items.find(it->get_ref<const std::string&>());
    if (item != state.color_change_items.end() && item->second.mode == 2) colour = glm::vec4(item->second.rgb, 0.0f);
  }
  return colour;
}

}  // namespace

// The text is compared as a whole, so the order of the blocks below is part of the variant's name:
// moving one gives the same features another name. A false result can come after lines and
// switches were already written, so the caller must not draw with them.
bool AppendVariantDefines(const MeshComponentObject& object, const Instance::State& state, const SceneParams& scene,
                          const SceneLights& lights, const VariantDraw& draw, Material& material,
                          std::string& defines) {
  Writer out(material, defines);
  const std::string& arch = kelo::Platform::ARCH;
  if (arch == "linux64" || arch == "linux" || arch == "mac") out.Feature("#define USE_GL_COMPATIBLE\n", "SF_USE_GL_COMPATIBLE");
  if (scene.enable_vtf) out.Feature("#define USE_VTF\n", "SF_USE_VTF");

  // Cleared first because the last branch below, for meshes that follow the head transform, does
  // not write this switch.
  out.Set("SF_USE_SKELETON", false);
  if (const uint64_t hash = object.m_bone_map.hashCode; hash != 0) {
    // Without an animator or its bone memory the draw still counts as skinned, with a bone count
    // of 1, and the object logs the lack.
    std::shared_ptr<BoneMemory> memory = state.animator ? state.animator->GetBoneMemory(hash) : nullptr;
    int64_t bones = 1;
    if (memory) {
      // The bone block holds no more than this many; the shader reads no further.
      bones = std::min<int64_t>(std::max<int64_t>(memory->boneCount, scene.skeleton_capacity_size),
                                MeshComponentObject::kMaxUploadedBones);
    } else {
      object.LogMissingBoneMemory();
    }
    // The line carries a number, so it is put together by hand instead of going through Feature.
    // Because the larger of bone count and capacity is used, meshes of 60 and 70 bones under a
    // capacity of 80 both write 80, if the upload limit allows it, and so share this line.
    out.Set("SF_USE_SKELETON", true);
    // Appended in place: the define text is rebuilt for every draw of a skinned mesh.
    char digits[24];
    // An int64 takes at most 20 characters, so 24 are enough. The call writes no terminating zero,
    // which is why the append below takes an explicit end.
    char* end = std::to_chars(digits, digits + sizeof(digits), bones).ptr;
    defines.append("#define USE_SKELETON ").append(digits, end).append("\n");
  } else if (object.m_mesh_role == MeshComponentObject::kRoleGlass) {
    // Glass and hat set the same switch to the same value; only the number in the text, 3 or 5,
    // tells their variants apart.
    out.Feature("#define SF_USE_SKELETON 3\n", "SF_USE_SKELETON");
  } else if (object.m_mesh_role == MeshComponentObject::kRoleHat) {
    out.Feature("#define SF_USE_SKELETON 5\n", "SF_USE_SKELETON");
  } else {
    out.Feature("#define USE_HEAD_SKELETON_TRANSFORM\n", "SF_USE_HEAD_SKELETON_TRANSFORM");
  }

  if (material.m_depth_to_alpha_mask_in_ar_mode && draw.render_mode == 1) {
    out.Feature("#define DEPTH_TO_ALPHA_MASK\n", "SF_DEPTH_TO_ALPHA_MASK");
    out.Bind("tex_alpha", PyramidTexture(scene));
  }
  // This binds the texture without a define line, so the mask bit does not change the variant.
  if (object.m_ar_mask_mode & kArMaskAlphaBit) out.Bind("tex_alpha", PyramidTexture(scene));

  // Both are cleared and at most one is set again: the reflection pass gets the reflection
  // feature, the ordinary pass the cut at the ground. The shadow queue and scenes in a render mode
  // other than 0 get neither.
  out.Set("SF_GROUND_REFLECTION", false);
  out.Set("SF_CUTBY_GROUND", false);
  if (scene.enable_ground_reflection && draw.queue != Constants::RENDERQUEUE_SHADOW && scene.render_mode == 0) {
    if (draw.reflection_pass)
      out.Feature("#define GROUND_REFLECTION\n", "SF_GROUND_REFLECTION");
    else
      out.Feature("#define CUTBY_GROUND\n", "SF_CUTBY_GROUND");
    // Holds the plane height in x and the two reflection parameters in y and z, for both features
    // alike.
    out.Vector("groundReflectionParam", glm::vec4(scene.reflection_plane_height, scene.ground_reflection_parameters.x,
                                                  scene.ground_reflection_parameters.y, 0.0f));
  }

  const std::vector<Light>& set = lights.lights;
  if (!scene.enable_shadow || draw.reflection_pass) {
    out.Set("SF_USE_SHADOW", false);
    for (const ShadowLines& extra : kExtraShadows) out.Set(extra.flag, false);
  } else if (ReceivesShadow(draw.settings)) {
    out.Feature("#define USE_SHADOW\n", "SF_USE_SHADOW");
    // Level 1 turns on the first, level 2 the second; with any other level both stay off.
    out.Set("SF_SHADOW_PCF_LEVEL_MEDIUM", false);
    out.Set("SF_SHADOW_PCF_LEVEL_HEIGHT", false);
    if (scene.shadow_pcf_level == 1) out.Feature("#define SHADOW_PCF_LEVEL_MEDIUM\n", "SF_SHADOW_PCF_LEVEL_MEDIUM");
    if (scene.shadow_pcf_level == 2) out.Feature("#define SHADOW_PCF_LEVEL_HEIGHT\n", "SF_SHADOW_PCF_LEVEL_HEIGHT");
    // The shadow queue draws these maps and writes no colour: a map sampled while it is drawn is
    // a feedback loop, whose values GL leaves undefined and which llvmpipe pays for on every
    // fragment, so that queue samples none.
    const bool drawing_maps = draw.queue == Constants::RENDERQUEUE_SHADOW;
    // Only the texture changes in the shadow queue; the define lines are the same as elsewhere, so
    // the variant text does not depend on this choice.
    out.Bind("tex_shadowmap", drawing_maps ? 0 : ShadowTexture(scene, 0));
    for (size_t i = 0; i < kExtraShadows.size(); ++i) {
      const size_t light = i + 1;
      // The set may hold fewer than three lights, so the size is tested before the light is read.
      if (set.size() > light && set[light].cast_shadow) {
        out.Feature(kExtraShadows[i].line, kExtraShadows[i].flag);
        out.Bind(kExtraShadows[i].sampler, drawing_maps ? 0 : ShadowTexture(scene, static_cast<int>(light)));
      }
    }
  }

  out.Set("SF_USE_LOW_QUALITY", false);
  // The reflection pass is lit at low quality whatever the scene's setting.
  if (scene.low_quality_lighting || draw.reflection_pass) out.Feature("#define USE_LOW_QUALITY\n", "SF_USE_LOW_QUALITY");

  // All three rows are cleared, not just those of the present lights: after a draw with three
  // lights, a set of one would otherwise keep the switches of lights 1 and 2.
  for (const LightLines& l : kLightLines) {
    out.Set(l.enable_flag, false);
    out.Set(l.spot_flag, false);
    out.Set(l.mask_flag, false);
  }
  bool masked = false;
  for (size_t i = 0; i < kLightLines.size() && i < set.size(); ++i) {
    out.Feature(kLightLines[i].enable_line, kLightLines[i].enable_flag);
    if (set[i].type == LightType::Spot) out.Feature(kLightLines[i].spot_line, kLightLines[i].spot_flag);
    // A light is masked only if the set has a mask texture and the light itself asks for it.
    if (lights.light_mask && set[i].mask_enabled) {
      out.Feature(kLightLines[i].mask_line, kLightLines[i].mask_flag);
      masked = true;
    }
  }
  // One texture serves all masked lights, each picking its channel, so it is bound once after the
  // loop.
  if (masked) out.Bind("tex_light_mask", TextureName(lights.light_mask));

  if (material.m_blend_mode == kAlphaCut) out.Feature("#define has_alphacut\n", "SF_has_alphacut");

  // Any one of the three causes is enough; the switch is cleared first so that it goes off when
  // the last of them ends.
  out.Set("SF_USE_POSTPROCESSING", false);
  if (lights.enable_postprocess || scene.enable_hdr || scene.enable_bloom > 0)
    out.Feature("#define USE_POSTPROCESSING\n", "SF_USE_POSTPROCESSING");
  if (scene.enable_cartoon_bloom) out.Feature("#define ENABLE_BLOOM\n", "SF_ENABLE_BLOOM");
  // No line break: the variant names of existing packages depend on this exact text.
  if (scene.enable_render_normal) out.Feature("#define RENDER_NORMAL", "SF_RENDER_NORMAL");

  // The other queues leave the vector as it is.
  if (draw.queue == Constants::RENDERQUEUE_BACKFACING) out.Vector("outline_color", OutlineColour(draw.settings, state));

  if (object.GetNameEnum() == BundleTemplateType::Avatar && draw.head_kind == kHeadFace) {
    if (draw.queue == Constants::RENDERQUEUE_TRANSPARENT) {
      // Both the pointer and the texture it points to may be empty, and either means there is
      // nothing to draw here yet.
      const std::shared_ptr<GLTexture>* beauty = ComposedBeauty(state);
      if (!beauty || !*beauty) return false;
      // The composed beauty texture replaces the base colour, with colour scale and lut switched
      // off and no define line added for them.
      out.Set("enable_color_scale", false);
      out.Set("enable_lut", false);
      out.Bind("tex_base_color", TextureName(*beauty));
    } else {
      // The switch is written here but its define line only after that of enable_lut, which fixes
      // their order in the text.
      out.Set("enable_color_scale", scene.enable_change_lip_color);
      out.Feature("#define enable_lut\n", "enable_lut");
      if (scene.enable_change_lip_color) defines += "#define enable_color_scale\n";
      // Without a composed head the base colour texture already in the material stays bound.
      if (const std::shared_ptr<GLTexture>& head = ComposedHead(state)) out.Bind("tex_base_color", TextureName(head));
    }
  }
  return true;
}

}  // namespace Controller
