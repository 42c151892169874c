/*
 * Turns values on the script stack into C parameters by testing their type first, so a mismatch
 * gives a neutral value instead of a script coercion. Scalars and text are copied out, while
 * ElementView and Vector lend addresses into memory that the script's objects own. Those holders
 * must therefore outlive the C call.
 */
#include "modules/animator_wrapper/animator_script_args.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "modules/animator_wrapper/shared_float_vector.h"
#include "modules/global/vantelisk/script_args.h"
#include "script/value_reader.h"

namespace kelo::animator_script {

unsigned int ReadHandle(duk_context* ctx, duk_idx_t i) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1u : 0u;
  if (!duk_is_number(ctx, i)) return 0u;
  // Going through a signed 64-bit value keeps the wrap defined: -1 becomes 4294967295 and
  // 4294967297 becomes 1.
  return static_cast<unsigned int>(static_cast<uint64_t>(script_args::Saturated<int64_t>(duk_get_number(ctx, i))));
}

int ReadInteger(duk_context* ctx, duk_idx_t i) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1 : 0;
  return duk_is_number(ctx, i) ? script_args::Saturated<int32_t>(duk_get_number(ctx, i)) : 0;
}

float ReadFloat(duk_context* ctx, duk_idx_t i) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1.0f : 0.0f;
  if (!duk_is_number(ctx, i)) return 0.0f;
  const double d = duk_get_number(ctx, i);
  constexpr double kMax = std::numeric_limits<float>::max();
  // Casting a double beyond the float range is undefined, so it is caught first; NaN fails both
  // tests and stays NaN.
  if (d > kMax) return std::numeric_limits<float>::infinity();
  if (d < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

double ReadDouble(duk_context* ctx, duk_idx_t i) {
  if (duk_is_boolean(ctx, i)) return duk_get_boolean(ctx, i) ? 1.0 : 0.0;
  return duk_is_number(ctx, i) ? duk_get_number(ctx, i) : 0.0;
}

Text::Text(duk_context* ctx, duk_idx_t i) : value(script_args::String(ctx, i)) {}

ElementView::ElementView(duk_context* ctx, duk_idx_t i) {
  duk_size_t size = 0;
  bytes_ = static_cast<unsigned char*>(kelo::BufferView(ctx, i, &size));
  if (!bytes_) return;
  // Trailing bytes are left out: a 10-byte view has 2 elements.
  const duk_size_t elements = size / sizeof(float);
  count_ = elements > duk_size_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                  : static_cast<int>(elements);
  // Elements out of their alignment are read through a copy (Address).
  if (reinterpret_cast<uintptr_t>(bytes_) % alignof(float) != 0)
    kelo::ReadCopied(ctx, uint64_t(count_) * sizeof(float));
}

void* ElementView::Address() {
  if (!bytes_ || count_ == 0) return nullptr;
  if (reinterpret_cast<uintptr_t>(bytes_) % alignof(float) == 0) return bytes_;
  // Filled once, so a repeated call keeps what the C function has already written.
  if (copy_.empty()) {
    copy_.resize(size_t(count_));
    std::memcpy(copy_.data(), bytes_, copy_.size() * sizeof(float));
  }
  return copy_.data();
}

ElementView::~ElementView() {
  // The copy is filled only if Address handed it out; bytes past the last whole element stay
  // untouched.
  if (!copy_.empty()) std::memcpy(bytes_, copy_.data(), copy_.size() * sizeof(float));
}

std::vector<float> ReadList(duk_context* ctx, duk_idx_t i) { return script_args::Floats(ctx, i); }

Vector::Vector(duk_context* ctx, duk_idx_t i) {
  // The wrapper's own stack keeps the script object, and so the vector, alive for the call.
  if (std::shared_ptr<SharedFloats> floats = ReadSharedFloats(ctx, i)) {
    if (!floats->empty() && floats->size() <= size_t(std::numeric_limits<int>::max())) {
      data = floats->data();
      count = static_cast<int>(floats->size());
    }
  }
}

}  // namespace kelo::animator_script
