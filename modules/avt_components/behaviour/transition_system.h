// A scene's transitions between tracked and untracked face data, per instance. Only the reset
// that a new instance asks for is here yet; the transition tables come with the transitions.
#pragma once

#include <cstdint>

namespace Controller {

class TransitionSystem {
 public:
  TransitionSystem() = default;

  // Forgets the instance's tracked and last-confident transition data.
  void ResetFaceCaptureData(uint32_t entity);
};

}  // namespace Controller
