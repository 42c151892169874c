/*
 * Builds and tears down an avatar instance and makes its composition targets on demand. The
 * constructor takes an entity, fills the state from the scene, then registers that entity with the
 * scene's systems. The destructor drops the GL-side resources before it gives the entity back.
 */
#include "modules/avt_components/instance/instance.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/controller/controller_manager.h"
#include "modules/avt_components/instance/instance_state.h"
#include "modules/avt_components/instance/ping_pong_info.h"
#include "modules/avt_components/scene/scene_params.h"
#include "utils/log.h"

namespace Controller {
namespace {

// The manager's allocator is dereferenced unchecked, so it must exist before the first instance is
// made and until the last one is destroyed.
Kelo::FEntityManager& Entities() { return *ControllerManager::GetInstance().m_entity_manager; }

}  // namespace

Instance::Instance(std::shared_ptr<SceneParams> scene, std::shared_ptr<ControllerGlobalParams>, int id_deprecated_)
    : id_deprecated(id_deprecated_) {
  // Tested before an entity is taken, so this throw has nothing to undo.
  if (!scene) {
    KLOGE(LOG_MODULE_AVT, "{}: no scene, id_deprecated = {}", "Instance", id_deprecated);
    throw std::invalid_argument("an avatar instance needs a scene");
  }
  entity = Entities().Create();
  if (!entity) {
    KLOGE(LOG_MODULE_AVT, "{}: no entity left, id_deprecated = {}", "Instance", id_deprecated);
    throw std::runtime_error("no avatar entity left");
  }
  try {
    state = MakeGLReleasable<State>();
    State& s = *state;
    s.avgHeadColor = scene->avg_head_color;
    s.targetHeadColor = scene->avg_head_color;
    s.color_change_items = scene->color_change_items;
    s.skin_spec_intensity = scene->skin_spec_intensity;
    s.bs_map = scene->bs_map;
    // One zero weight per general facial blendshape; the count comes from the bs_map copied just
    // above, so that copy must come first.
    s.tracked_expression.assign(static_cast<size_t>(s.bs_map.m_num_general_facial_bs), 0.0f);
    s.animator = std::make_shared<AnimatorComponent>();
    const RiggingRetargeterBuffer& rigging = scene->retargeter_buffer;
    if (!rigging.config.empty())
      s.retargeter.InitFromBuffers(rigging.config, rigging.internal_bonemap, rigging.internal_retarget_config,
                                   rigging.default_target_retarget_config, rigging.default_target_mirror_info,
                                   rigging.default_target_twist_info);
    s.enable_human_anim_driver = false;
    scene->avatar_system.FCreate(entity);
    scene->animation_system.AddAnimator(entity, s.animator);
    scene->uv_animation_manager.FCreate(entity);
    scene->transition_system.ResetFaceCaptureData(entity.getId());
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the entity is given
    // back here before the exception goes on.
    Entities().Destroy(entity);
    throw;
  }
  KLOGI(LOG_MODULE_AVT, "{}: entity_id = {}, id_deprecated = {}", "Instance", entity, id_deprecated);
}

Instance::~Instance() {
  // The state may outlive the instance in another holder; its GL objects go now all the same.
  state->DropCompositionTargets();
  state->DropFrameUniformBuffers();
  state->collision_skeleton.reset();
  Entities().Destroy(entity);
  KLOGI(LOG_MODULE_AVT, "{}: entity_id = {}, id_deprecated = {}", "~Instance", entity, id_deprecated);
}

void Instance::PrepareCompositionTargets() {
  // The unsigned size is capped before the cast, so a value above INT_MAX cannot turn negative:
  // 3000000000 becomes 2147483647.
  const int size = static_cast<int>(std::min<uint32_t>(state->composition_size, INT_MAX));
  auto& targets = state->composition_targets;
  // Starts at the present count, so a repeated call adds nothing and existing targets keep the
  // size they were made with. With one target present, only 1 and 2 are added, named "7_1" and
  // "7_2" for entity id 7.
  for (size_t i = targets.size(); i < kCompositionTargetCount; ++i)
    targets.push_back(std::make_shared<PingPongInfo>(fmt::format("{}_{}", entity.getId(), i), size, size));
}

}  // namespace Controller
