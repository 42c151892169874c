// Clip data that the animation loaders hand to scripts: a native float vector behind a script
// object, whose class record names this type, so only such an object is read back as one.
#pragma once

#include <memory>

#include "core/mesh/aligned_allocator.h"
#include "duktape.h"

namespace kelo::animator_script {

using SharedFloats = AlignedVector<float>;

// Pushes the script object of the vector; it holds a shared owner until it is finalised.
void PushSharedFloats(duk_context* ctx, std::shared_ptr<SharedFloats> floats);
// The vector behind the value at i, or null for any other value.
std::shared_ptr<SharedFloats> ReadSharedFloats(duk_context* ctx, duk_idx_t i);

}  // namespace kelo::animator_script
