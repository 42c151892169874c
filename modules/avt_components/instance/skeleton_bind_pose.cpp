// The instance's bind-pose skeleton and its body-tracking layer, as the bone collision and the
// body driver need them.
#include "modules/avt_components/behaviour/animator_component.h"
#include "modules/avt_components/instance/instance.h"
#include "modules/avt_components/instance/instance_state.h"

namespace Controller {

// The order matters: the tree returns to its local origin first, deformation is applied on top of
// that, and the global transforms are computed last so that they include it. Without an animator
// nothing happens.
void Instance::UpdateSkeletonTreeByDeformation(std::shared_ptr<SceneParams> /*scene*/, Constants::RENDER_MODE /*mode*/) {
  AnimatorComponent* animator = state ? state->animator.get() : nullptr;
  if (!animator) return;
  animator->ResetSkeletonTreeToLocalOrigin();
  animator->UpdateDeformation(false);
  animator->SkeletonTreeLocalToGlobal();
}

void Instance::CreateBodyTrackLayer(bool recreate) {
  AnimatorComponent* animator = state ? state->animator.get() : nullptr;
  if (!animator) return;
  // The old layer has to go first, because the existence check below would otherwise return and
  // keep it.
  if (recreate) animator->RemoveAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0);
  if (animator->ExistAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor)) return;
  const Rigging::Retargeter& retargeter = state->retargeter;
  const uint64_t hash = retargeter.GetTargetBonemapHashCode();
  // With a zero hash or an empty bone map no layer is added, even when recreate has just removed
  // the previous one.
  if (hash == 0 || retargeter.GetTargetBonemapData().empty()) return;
  animator->AddAnimationLayer(ANIMATION_LAYER_TYPE::HumanProcessor, 0, retargeter.GetTargetBonemapData(), hash, {},
                              0.0f, Constants::BlendingType::Override, true);
}

}  // namespace Controller
