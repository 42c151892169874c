// Uniform values from a script: the flat [name, value, ...] array of Vantelisk.Map2Array
// sorted into a uniform set by name prefix and value shape.
#pragma once

#include <memory>

#include "core/mesh/uniform_struct.h"
#include "script/duk_value.h"

namespace kelo {

void UpdateUniform(std::shared_ptr<UniformStruct> uniforms, DukValue& values);

}  // namespace kelo
