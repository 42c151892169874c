// A scene's transitions between tracked and untracked face data, per instance. Only the reset
// that a new instance asks for and the registration a data bundle asks for are here yet; the
// transition tables come with the transitions.
#pragma once

#include <cstdint>

namespace Controller {

class ControllerManager;

class TransitionSystem {
 public:
  TransitionSystem() = default;

  // Forgets the instance's tracked and last-confident transition data.
  void ResetFaceCaptureData(uint32_t entity);
  // Registers each configured transition's time and enable setters as controller parameters;
  // with no transition configured there is nothing to register.
  void BindParamSettorToController(ControllerManager*) {}
};

}  // namespace Controller
