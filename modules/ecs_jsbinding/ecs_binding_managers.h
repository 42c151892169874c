// The managers that the entity script handles reach: the context's single instances. The
// context's entity-component set-up hands them over; until then every handle finds nothing.
#pragma once

#include "core/ecs/ecs_managers.h"

namespace kelo {

const EcsManagers& EcsBindingManagers();
void SetEcsBindingManagers(EcsManagers managers);

}  // namespace kelo
