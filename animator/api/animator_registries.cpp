#include "animator/api/animator_registries.h"

#include "animator/state_machine/animator_controller.h"

namespace animator {

Registry<AnimatorController>& animatorControllers() {
  static auto* registry = new Registry<AnimatorController>();
  return *registry;
}

}  // namespace animator
