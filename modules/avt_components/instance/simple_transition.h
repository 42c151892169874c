// An on/off blend weight that moves linearly to 1 or back to 0 over a transition time.
#pragma once

namespace Controller {

struct SimpleTransition {
  // Moves the elapsed time toward maxTransitionTime while `on`, toward 0 otherwise, by dt;
  // the weight is elapsed / maxTransitionTime, exactly 1 or 0 at the ends. A transition time of
  // 0 jumps straight to the end.
  void UpdateWeight(float dt, bool on);

  float maxTransitionTime = 1.0f;  // in the unit of dt
  float elapsedTime = 0.0f;
  float weight = 0.0f;
  float weightScale = 1.0f;  // applied by the owner, untouched here
};

}  // namespace Controller
