// The instance's head texture, composed on the GPU from its face-detail layers in the frame after
// something that changes it, and the pupil, eyebrow and eyelash layers handed to their meshes.
#include <array>
#include <vector>

#include <glm/common.hpp>

#include "modules/avt_components/bundles/material_uniform_update.h"
#include "modules/avt_components/instance/colours.h"
#include "modules/avt_components/instance/composition_pass.h"
#include "modules/avt_components/instance/face_detail_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/scene/material.h"
#include "utils/log.h"

namespace Controller {
namespace {

// A composition whose passes do not draw is tried again in this many following frames.
constexpr uint32_t kCompositionRetries = 3;

// Pointers into the instance's State for one kind of layer that goes to its own mesh, so the loop
// in CompositeMainTexture can fill pupil, eyebrow or eyelash with the same statements. It owns
// nothing and must not outlive that State.
struct Separated {
  std::shared_ptr<GLTexture>* texture;
  std::shared_ptr<GLTexture>* mask;
  bool* change_color;
  glm::vec4* target_hsv;
  glm::vec3* avg_hsv;  // the pupil's only
  const char* log;
};

// Runs before the layers are read, so a kind that no longer has a layer ends with null textures
// and no colour change instead of values from the previous composition.
void ResetOutputs(Instance::State& s) {
  for (std::shared_ptr<GLTexture>* t :
       {&s.composed_main_texture, &s.composed_normal_texture, &s.pupil_texture, &s.pupil_mask_texture,
        &s.eyebrow_layer_texture, &s.eyebrow_mask_texture, &s.eyelash_texture, &s.eyelash_mask_texture})
    t->reset();
  s.pupil_avg_hsv = glm::vec3(1.0f);
  s.pupil_target_hsv = s.eyebrow_target_hsv = s.eyelash_target_hsv = glm::vec4(1.0f);
  s.pupil_change_color = s.eyebrow_change_color = s.eyelash_change_color = false;
}

// In binding order, or the order of facebeauty_order by UUID (a UUID twice adds its layer twice).
std::vector<const FaceDetailComponent*> LayerList(const Instance& instance) {
  // The pointers are borrowed from face_detail_components, so the list is good only while those
  // components live.
  std::vector<const FaceDetailComponent*> layers;
  const Instance::State& s = *instance.state;
  if (!s.use_facebeauty_order) {
    for (const auto& c : instance.face_detail_components)
      if (c) layers.push_back(c.get());
    return layers;
  }
  // A UUID that matches no component adds nothing, and a component whose UUID is not listed is
  // left out. If two components share a UUID, the first one is taken.
  for (int32_t uuid : s.facebeauty_order)
    for (const auto& c : instance.face_detail_components)
      if (c && c->m_uuid == uuid) {
        layers.push_back(c.get());
        break;
      }
  return layers;
}

}  // namespace

void Instance::CompositeMainTexture(std::shared_ptr<SceneParams> scene,
                                    std::shared_ptr<ControllerGlobalParams> global_params) {
  State& s = *state;
  if (!s.composition_dirty) return;
  if (s.head_base_texture && s.composition_targets.size() < kCompositionTargetCount) PrepareCompositionTargets();
  // Cleared before the work, so the early return for want of a head base is not repeated every
  // frame. Within this method only a pass that did not draw sets it again.
  s.composition_dirty = false;
  s.appearance_dirty = true;
  ResetOutputs(s);

  const std::vector<const FaceDetailComponent*> layers = LayerList(*this);
  int has_eyebrow = 0, ignore_count = 0;
  const Separated pupil{&s.pupil_texture, &s.pupil_mask_texture, &s.pupil_change_color, &s.pupil_target_hsv,
                        &s.pupil_avg_hsv, COMPOSITE_LOG "separete pupil"};
  const Separated brow{&s.eyebrow_layer_texture, &s.eyebrow_mask_texture, &s.eyebrow_change_color,
                       &s.eyebrow_target_hsv, nullptr, COMPOSITE_LOG "separete eyebrow"};
  const Separated lash{&s.eyelash_texture, &s.eyelash_mask_texture, &s.eyelash_change_color, &s.eyelash_target_hsv,
                       nullptr, COMPOSITE_LOG "separete eyelash"};
  for (const FaceDetailComponent* layer : layers) {
    // Counted apart from the choice of kind below: a layer marked both pupil and eyebrow is handed
    // over as the pupil yet still counts as an eyebrow.
    if (layer->m_is_eyebrow > 0.5f) ++has_eyebrow;
    if (layer->m_ignore_eyebrow > 0.5f) ++ignore_count;
    const Separated* kind = layer->m_is_pupil > 0.5f     ? &pupil
                            : layer->m_is_eyebrow > 0.5f ? &brow
                            : layer->m_is_eyelash > 0.5f ? &lash
                                                         : nullptr;
    if (!kind) continue;
    // The fourth component of target_hsv is the ratio of the two z values: 0.6 over 0.3 gives 2.
    // The floor of 0.1 keeps a black average from dividing by zero. When several layers share a
    // kind, the last in the list wins.
    const glm::vec3 a = RGB2HSV(layer->m_average_color * 255.0f);
    const glm::vec3 t = RGB2HSV(layer->m_blend_color * 255.0f);
    *kind->texture = layer->m_color_tex;
    *kind->mask = layer->m_mask_tex;
    *kind->change_color = layer->m_blend_color_set;
    *kind->target_hsv = glm::vec4(t, t.z / glm::max(a.z, 0.1f));
    if (kind->avg_hsv) *kind->avg_hsv = a;
    KLOGI(LOG_MODULE_AVT, "{}", kind->log);
  }
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "total_has_eyebrow {}", has_eyebrow);
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "total_ignore_eyebrow {}", ignore_count);
  // Without a head base the pupil, eyebrow and eyelash outputs are already filled, while both
  // composed textures stay null. The code below indexes the targets, which are prepared only when
  // a base exists.
  if (!s.head_base_texture) return;

  std::vector<const FaceDetailComponent*> beauty_layers, normal_layers;
  for (const FaceDetailComponent* layer : layers) {
    if (layer->m_is_pupil > 0.5f || layer->m_is_eyelash > 0.5f) continue;
    // Any eyebrow share at all counts here, not only a whole eyebrow layer.
    if (layer->m_is_eyebrow > 0.0f && (ignore_count >= 1 || s.has_eyebrow_mesh)) continue;
    const glm::vec4& w = layer->m_texture_blend_weight;  // (weight, is_blend_alpha, is_beauty, alpha_smoothstep)
    // Weights (1, 0, 0, 0) make a beauty layer; (1, 0, 0, 0.3) does not, because w is set and
    // neither y nor z passes 0.5. With beauty_composition off, even beauty layers go to the normal
    // list.
    const bool beauty_layer = (w.z == 0.0f && w.w == 0.0f) || w.y > 0.5f || w.z > 0.5f;
    (s.beauty_composition && beauty_layer ? beauty_layers : normal_layers).push_back(layer);
  }
  // The head's own eyebrow is drawn only when nothing replaces it: no eyebrow layer, no layer that
  // suppresses eyebrows and no eyebrow mesh.
  const bool default_eyebrow = s.eyebrow_texture && has_eyebrow == 0 && ignore_count == 0 && !s.has_eyebrow_mesh;
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "beauty_composition_count {}", beauty_layers.size());
  KLOGI(LOG_MODULE_AVT, COMPOSITE_LOG "normal_components_count {}", normal_layers.size());

  if (!s.composition_material) s.composition_material = std::make_shared<Material>();
  Material& m = *s.composition_material;
  // The material is kept between compositions, and the normal stage leaves mul_composition at
  // zero, so the starting values are set again each time.
  SetVectorUniform(m, "mul_composition", {1.0f, 0.0f, 0.0f, 0.0f});
  SetVectorUniform(m, "avgMainColor", {1.0f, 1.0f, 1.0f, 0.0f});
  SetVectorUniform(m, "colorScale", glm::vec4(1.0f));
  const glm::vec3 head_color_scale = s.targetHeadColor / glm::max(s.avgHeadColor, glm::vec3(kMinColourChannel));

  const auto& targets = s.composition_targets;
  bool drawn = true;
  // Index of the target that holds the beauty result. The normal stage gets the other one of the
  // first pair plus targets[2], so it cannot overwrite that result: with r = 1 it draws into
  // targets 0 and 2.
  size_t r = 0;
  if (s.beauty_composition) {
    const CompositionStageResult beauty = RunCompositionStage(CompositionStage::Beauty, beauty_layers,
                                                              {targets[0], targets[1]}, false, head_color_scale,
                                                              scene, global_params);
    r = beauty.last_target;
    drawn = beauty.drawn;
  }
  s.composed_main_texture = targets[r]->texture;
  // With beauty off this stage makes the main texture, so it runs even without layers. With beauty
  // on and nothing to draw it is skipped, and composed_normal_texture stays null.
  if (!s.beauty_composition || default_eyebrow || !normal_layers.empty()) {
    SetVectorUniform(m, "mul_composition", glm::vec4(0.0f));
    const std::array<std::shared_ptr<PingPongInfo>, 2> normal_targets{targets[1 - r], targets[2]};
    const CompositionStageResult normal = RunCompositionStage(CompositionStage::Normal, normal_layers, normal_targets,
                                                              default_eyebrow, head_color_scale, scene, global_params);
    drawn = drawn && normal.drawn;
    (s.beauty_composition ? s.composed_normal_texture : s.composed_main_texture) =
        normal_targets[normal.last_target]->texture;
  }

  if (drawn) {
    // Failures are counted in a row. The first three set composition_dirty again; the fourth gives
    // up and zeroes the count, so the next change gets its full set of retries.
    s.composition_failures = 0;
  } else if (++s.composition_failures <= kCompositionRetries) {
    KLOGE(LOG_MODULE_AVT, COMPOSITE_LOG "a pass did not draw, the head is composed again next frame ({} of {})",
          s.composition_failures, kCompositionRetries);
    s.composition_dirty = true;
  } else {
    KLOGE(LOG_MODULE_AVT, COMPOSITE_LOG "a pass did not draw {} times, the head keeps its white texture until it "
          "changes", s.composition_failures);
    s.composition_failures = 0;
  }
}

}  // namespace Controller
