#include "modules/ecs_jsbinding/ecs_binding_managers.h"

namespace kelo {

namespace {
EcsManagers& Bound() {
  static EcsManagers managers;
  return managers;
}
}  // namespace

const EcsManagers& EcsBindingManagers() { return Bound(); }
void SetEcsBindingManagers(EcsManagers managers) { Bound() = std::move(managers); }

}  // namespace kelo
