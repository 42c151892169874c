#include "modules/ecs_jsbinding/ecs_binding_managers.h"

namespace kelo {

namespace {
EcsManagers& Bound() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static EcsManagers& managers = *new EcsManagers;
  return managers;
}
}  // namespace

const EcsManagers& EcsBindingManagers() { return Bound(); }
void SetEcsBindingManagers(EcsManagers managers) { Bound() = std::move(managers); }

}  // namespace kelo
