// One stage of the head-texture composition: its layers three at a time over two ping-pong
// targets, every slot's uniforms written into the shared composition material.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "core/gl/gl_texture.h"
#include "modules/avt_components/bundles/material_uniform_update.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/composition_pass.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/params/controller_global_params.h"
#include "modules/avt_components/scene/material.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The loop condition at the end of RunCompositionStage spells this count as a literal 3, so the
// two have to change together.
constexpr size_t kSlots = 3;

// Slots() fills this struct by position, so the order of the members has to match the order of its
// initialiser list.
struct SlotNames {
  std::string tex_blend, tex_mask, offset_size, blend_weight, enable_change_color, use_change_mask, blend_color,
      color_change_type, hsv_shift, hsv_max;
};

// The names are built on the first call and never destroyed, so the returned reference stays good
// even during program exit. The index counts from 0 and the uniform suffix from 1: Slots()[0]
// holds "tex_blend_1", Slots()[2] holds "tex_blend_3".
const std::array<SlotNames, kSlots>& Slots() {
  static const auto& names = *new std::array<SlotNames, kSlots>([] {
    std::array<SlotNames, kSlots> n;
    for (size_t i = 0; i < kSlots; ++i) {
      const std::string k = std::to_string(i + 1);
      n[i] = {"tex_blend_" + k,   "tex_mask_" + k,   "offset_size_" + k,       "blend_weight_" + k,
              "enable_change_color_" + k, "use_change_mask_" + k, "blend_color_" + k, "color_change_type_" + k,
              "hsv_shift_" + k,   "hsv_max_" + k};
    }
    return n;
  }());
  return names;
}

const std::string& kTexMain = kelo::KeptText("tex_main");
const std::string& kColorScale = kelo::KeptText("colorScale");
const std::string& kAvgMainColor = kelo::KeptText("avgMainColor");

void SetTexture(Material& m, const std::string& name, const std::shared_ptr<GLTexture>& texture) {
  BindTextureUniform(m, name, texture ? texture->GetTexture(0, false) : 0u);
}

// Channels are scaled before the conversion, so 0.5 goes into RGB2HSV as 127.5.
glm::vec3 HSV255(glm::vec3 colour) { return RGB2HSV(colour * 255.0f); }

// The values index both kBlankNames and the array SceneBlanks returns, so a new blank goes before
// kBlankCount, with its name at the same place in the list below.
enum Blank : size_t { kWhite, kBlack, kZeroAlpha, kBlankCount };
constexpr std::array<const char*, kBlankCount> kBlankNames{"white", "black", "zero_alpha"};

// The blanks a stage uses, from the scene's fixed textures; a missing one binds 0, with one
// warning for the stage.
std::array<std::shared_ptr<GLTexture>, kBlankCount> SceneBlanks(const SceneParams* scene,
                                                                 std::initializer_list<Blank> used) {
  std::array<std::shared_ptr<GLTexture>, kBlankCount> blanks;
  // Callers may list a blank twice: the beauty stage asks for white three times, and this keeps it
  // to one search and at most one warning.
  std::array<bool, kBlankCount> looked{};
  for (Blank b : used) {
    if (looked[b]) continue;
    looked[b] = true;
    if (scene) {
      const auto it = scene->share_textures.find(kBlankNames[b]);
      if (it != scene->share_textures.end()) blanks[b] = it->second;
    }
    if (!blanks[b])
      KLOGW(LOG_MODULE_AVT, COMPOSITE_LOG "the scene has no \"{}\" texture, texture 0 is bound", kBlankNames[b]);
  }
  return blanks;
}

// empty_slot is bound by ResetSlot to every slot before the layers go in; no_colour stands in for
// the colour texture of a layer that has none.
struct StageBlanks {
  Blank empty_slot;
  Blank no_colour;
};

// The two blanks differ in one case only: the normal stage, when there is a beauty composition and
// zero_alpha_blank is set, leaves empty slots at zero alpha but gives a layer without a colour
// texture black.
StageBlanks BlanksOf(Instance::CompositionStage stage, const Instance::State& s) {
  if (stage == Instance::CompositionStage::Beauty) return {kWhite, kWhite};
  if (!s.beauty_composition) {
    const Blank blank = s.zero_alpha_blank ? kZeroAlpha : kWhite;
    return {blank, blank};
  }
  return {s.zero_alpha_blank ? kZeroAlpha : kBlack, kBlack};
}

// Puts a slot in its neutral state: zero blend weight, the whole-texture offset and size, no
// colour change and no mask. The material outlives the pass, so without this a slot would keep the
// layer of an earlier pass or stage.
void ResetSlot(Material& m, const SlotNames& n, const std::shared_ptr<GLTexture>& blank,
               const std::shared_ptr<GLTexture>& white) {
  SetTexture(m, n.tex_blend, blank);
  SetTexture(m, n.tex_mask, white);
  SetVectorUniform(m, n.offset_size, {0.0f, 0.0f, 1.0f, 1.0f});
  SetVectorUniform(m, n.blend_weight, glm::vec4(0.0f));
  SetVectorUniform(m, n.enable_change_color, glm::vec4(0.0f));
  SetVectorUniform(m, n.use_change_mask, glm::vec4(0.0f));
  SetVectorUniform(m, n.blend_color, {1.0f, 1.0f, 1.0f, 0.0f});
  SetVectorUniform(m, n.color_change_type, {1.0f, 0.0f, 0.0f, 0.0f});
  SetVectorUniform(m, n.hsv_shift, glm::vec4(0.0f));
  SetVectorUniform(m, n.hsv_max, {1.0f, 1.0f, 1.0f, 0.0f});
}

// k counts from 1 to kSlots, like the uniform names; 0 would index outside the array. Every
// uniform that ResetSlot writes is written here as well, so a filled slot keeps nothing of its
// blank state.
void FillSlot(Material& m, size_t k, const FaceDetailComponent& layer, const std::shared_ptr<GLTexture>& no_colour,
              const std::shared_ptr<GLTexture>& white, glm::vec3 head_color_scale) {
  const SlotNames& n = Slots()[k - 1];
  SetTexture(m, n.tex_blend, layer.m_color_tex ? layer.m_color_tex : no_colour);
  SetVectorUniform(m, n.offset_size, layer.m_offset_size);
  SetVectorUniform(m, n.blend_weight, layer.m_texture_blend_weight);
  const int type = layer.m_color_change_type;
  // Types 1 to 3 send the blend colour as HSV. Any other type sends the ratio of the blend colour
  // to the layer's average: 0.6 over an average of 0.3 gives 2. The lower bound on the average
  // keeps a black channel from dividing by zero.
  glm::vec3 c = type >= 1 && type <= 3 ? HSV255(layer.m_blend_color)
                                       : layer.m_blend_color / glm::max(layer.m_average_color, glm::vec3(kMinColourChannel));
  // Has to follow the choice above, since matching the skin replaces its result whatever the type
  // is.
  if (layer.m_color_match_skin) c = head_color_scale;
  SetVectorUniform(m, n.blend_color, glm::vec4(c, 0.0f));
  SetTexture(m, n.tex_mask, layer.m_mask_tex ? layer.m_mask_tex : white);
  const float mask = layer.m_mask_tex ? 1.0f : 0.0f;
  SetVectorUniform(m, n.use_change_mask, {mask, 0.0f, 0.0f, 0.0f});
  // The blend colour is uploaded in any case; this flag says whether the layer really asked for
  // one, by its own colour or by matching the skin.
  const float change = layer.m_blend_color_set || layer.m_color_match_skin ? 1.0f : 0.0f;
  SetVectorUniform(m, n.enable_change_color, {change, 0.0f, 0.0f, 0.0f});
  SetVectorUniform(m, n.color_change_type, {static_cast<float>(type), 0.0f, 0.0f, 0.0f});
  SetVectorUniform(m, n.hsv_max, glm::vec4(layer.m_hsv_max, 0.0f));
  // Both colours are converted first and then subtracted, so a component can be negative, and
  // equal colours give a shift of zero.
  const glm::vec3 shift = HSV255(layer.m_blend_color) - HSV255(layer.m_average_color);
  SetVectorUniform(m, n.hsv_shift, glm::vec4(shift, 0.0f));

  const glm::vec4& o = layer.m_offset_size;
  const glm::vec4& w = layer.m_texture_blend_weight;
  const glm::vec3& b = layer.m_blend_color;
  const glm::vec3& a = layer.m_average_color;
  const glm::vec3& h = layer.m_hsv_max;
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, texture_offset_scale = [{}, {}, {}, {}]", k, o.x, o.y, o.z,
        o.w);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, texture_blend_weight = [{}, {}, {}, {}]", k, w.x, w.y, w.z,
        w.w);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, texture_blend_color = [{}, {}, {}]", k, b.x, b.y, b.z);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, enable_change_color = {}", k, change);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, use_change_mask = {}", k, mask);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, avg_color = [{}, {}, {}]", k, a.x, a.y, a.z);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, color_change_type = {}", k, static_cast<float>(type));
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, hsv_max = [{}, {}, {}]", k, h.x, h.y, h.z);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "blend_tex_index = {}, hsv_shift = [{}, {}, {}]", k, shift.x, shift.y, shift.z);
}

}  // namespace

// Each pass draws the picture so far plus up to three layers into one target, and the next pass
// reads that target while drawing into the other. The first pass always runs, so an empty layer
// list still yields the scaled head base. The caller finds the final picture through last_target.
Instance::CompositionStageResult Instance::RunCompositionStage(
    CompositionStage stage, const std::vector<const FaceDetailComponent*>& layers,
    const std::array<std::shared_ptr<PingPongInfo>, 2>& targets, bool default_eyebrow, glm::vec3 head_color_scale,
    const std::shared_ptr<SceneParams>& scene, const std::shared_ptr<ControllerGlobalParams>& global_params) {
  State& s = *state;
  // Made on first use and then kept in the instance's state, so both stages and later runs write
  // into the same material.
  if (!s.composition_material) s.composition_material = std::make_shared<Material>();
  Material& m = *s.composition_material;
  const bool beauty = stage == CompositionStage::Beauty;
  const bool eyebrow = default_eyebrow && !beauty;
  const char* stage_name = beauty ? "beauty_composition" : "normal_composition";
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "{} begin", stage_name);

  const StageBlanks chosen = BlanksOf(stage, s);
  // White is always requested, whatever the stage chose, because it also fills the mask of every
  // slot without one.
  const auto blanks = SceneBlanks(scene.get(), {kWhite, chosen.empty_slot, chosen.no_colour});
  const std::shared_ptr<GLTexture>& white = blanks[kWhite];
  const std::shared_ptr<GLTexture>& empty_slot = blanks[chosen.empty_slot];
  const std::shared_ptr<GLTexture>& no_colour = blanks[chosen.no_colour];
  const std::string empty;
  const std::string& vs = global_params ? global_params->vertex_texture_composition : empty;
  const std::string& fs = global_params ? global_params->frag_texture_composition : empty;
  // The cap keeps the cast to int from turning negative: a size of 3000000000 becomes 1073741824.
  const int size = static_cast<int>(std::min<uint32_t>(s.composition_size, 1u << 30));

  CompositionStageResult result;
  // The default eyebrow takes one slot of the first pass, so p passes hold 3p - 1 layers instead
  // of 3p. With three layers and the eyebrow, 2 < 3 after one pass asks for a second; with two
  // layers, 2 < 2 ends the loop.
  const int e = eyebrow ? -1 : 0;
  const int n = static_cast<int>(layers.size());
  // Carries on across passes, so each layer is visited once and in list order.
  size_t next = 0;
  int p = 0;
  do {
    KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "{} pass", p);
    if (p == 0) {
      SetTexture(m, kTexMain, s.head_base_texture);
      // The fourth component is 0 only in the normal stage of an instance that has a beauty
      // composition.
      const float w = beauty || !s.beauty_composition ? 1.0f : 0.0f;
      SetVectorUniform(m, kColorScale, glm::vec4(head_color_scale, w));
    } else {
      // Pass 1 reads target 0 and draws into 1, pass 2 reads 1 and draws into 0, so a pass never
      // samples the target it draws. The scale is one from here on because the head scale already
      // went in with pass 0.
      const std::shared_ptr<PingPongInfo>& previous = targets[static_cast<size_t>(p - 1) % 2];
      SetTexture(m, kTexMain, previous ? previous->texture : nullptr);
      SetVectorUniform(m, kColorScale, glm::vec4(1.0f));
    }
    if (beauty) SetVectorUniform(m, kAvgMainColor, glm::vec4(s.avg_main_color, 0.0f));
    // Has to come before any slot is filled. With four layers the second pass fills slot 1 only,
    // and slots 2 and 3 would otherwise blend layers 2 and 3 again.
    for (const SlotNames& slot : Slots()) ResetSlot(m, slot, empty_slot, white);

    size_t used = 0;
    // The eyebrow goes into slot 1 ahead of the layers, and its mask and colour change stay as
    // ResetSlot left them.
    if (eyebrow && p == 0) {
      used = 1;
      const SlotNames& slot = Slots()[0];
      SetTexture(m, slot.tex_blend, s.eyebrow_texture);
      SetVectorUniform(m, slot.offset_size, s.eyebrow_offset_size);
      SetVectorUniform(m, slot.blend_weight, {1.0f, 0.0f, 0.0f, 1.0f});
      SetVectorUniform(m, slot.blend_color, {1.0f, 1.0f, 1.0f, 0.0f});
      KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "1 default eyebrow");
    }
    // A null layer is passed over without using up a slot, though it still counts in n: four
    // entries of which two are null take a second pass with blank slots.
    for (; next < layers.size() && used < kSlots; ++next) {
      if (!layers[next]) continue;
      FillSlot(m, ++used, *layers[next], no_colour, white, head_color_scale);
    }
    result.last_target = static_cast<size_t>(p) % 2;
    // A failed pass does not stop the loop; drawn stays false even if later passes succeed.
    if (!RenderCompositionTexture(vs, fs, s.composition_material, size, size, targets[result.last_target],
                                  global_params))
      result.drawn = false;
    ++p;
  } while (3 * p + e < n);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "{} end", stage_name);
  return result;
}

}  // namespace Controller
