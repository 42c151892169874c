#include "modules/avt_components/instance/simple_transition.h"

namespace Controller {

void SimpleTransition::UpdateWeight(float dt, bool on) {
  // No time to move over (also when it shrank to 0 mid-way): go straight to the end.
  if (!(maxTransitionTime > 0.0f)) {
    elapsedTime = on ? maxTransitionTime : 0.0f;
    weight = on ? 1.0f : 0.0f;
    return;
  }
  if (on) {
    if (elapsedTime < maxTransitionTime) {
      elapsedTime += dt;
      if (elapsedTime < maxTransitionTime) {
        weight = elapsedTime / maxTransitionTime;
        return;
      }
    }
    elapsedTime = maxTransitionTime;
    weight = 1.0f;
    return;
  }
  if (elapsedTime > 0.0f) {
    elapsedTime -= dt;
    if (elapsedTime > 0.0f) {
      weight = elapsedTime / maxTransitionTime;
      return;
    }
  }
  elapsedTime = 0.0f;
  weight = 0.0f;
}

}  // namespace Controller
