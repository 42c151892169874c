#include "script/dukglue/types.h"

#include <atomic>
#include <cstdlib>

#include "script/engine_access.h"

namespace dukglue::detail {

void raise_argument(duk_context* ctx, duk_idx_t index, const char* fmt) {
  index = duk_normalize_index(ctx, index);
  duk_error_raw(ctx, kErrArgument, __FILE__, __LINE__, fmt, static_cast<int>(index),
                engine_type_name(duk_get_type(ctx, index)));
  std::abort();  // not reached: the engine unwinds
}

namespace {

// Holders given back, for any heap and thread. Trivially destroyed, so finalizers that run while
// the process exits (a heap torn down by a static destructor) still find it.
constexpr size_t kKeptHolders = 64;
struct HolderPool {
  std::atomic_flag busy;
  SharedHolder* kept[kKeptHolders] = {};
  size_t count = 0;
};
constinit HolderPool g_pool;

class PoolLock {
 public:
  PoolLock() {
    while (g_pool.busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~PoolLock() { g_pool.busy.clear(std::memory_order_release); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;
};

}  // namespace

SharedHolder* AcquireSharedHolder(const std::type_info& type, std::shared_ptr<void> owner) {
  SharedHolder* holder = nullptr;
  {
    PoolLock lock;
    if (g_pool.count > 0) holder = g_pool.kept[--g_pool.count];
  }
  if (!holder) return new SharedHolder{&type, std::move(owner)};
  holder->type = &type;
  holder->owner = std::move(owner);
  return holder;
}

void ReleaseSharedHolder(SharedHolder* holder) {
  holder->owner.reset();
  {
    PoolLock lock;
    if (g_pool.count < kKeptHolders) {
      g_pool.kept[g_pool.count++] = holder;
      return;
    }
  }
  delete holder;
}

duk_ret_t shared_ptr_finalizer(duk_context* ctx) {
  auto* holder = static_cast<SharedHolder*>(get_own_pointer(ctx, 0, kSharedPtr));
  if (!holder) return 0;
  ReleaseSharedHolder(holder);
  duk_push_undefined(ctx);
  duk_put_prop_literal(ctx, 0, kSharedPtr);
  return 0;
}

duk_ret_t NativeTypedArray_finalizer(duk_context* ctx) {
  auto* owner = static_cast<std::shared_ptr<void>*>(get_own_pointer(ctx, 0, kRawPtr));
  if (!owner) return 0;
  // Other views over the same plain buffer (view.buffer kept by the script, or views made over
  // it) now see an empty buffer: the engine refuses their reads and writes.
  if (duk_get_prop_literal(ctx, 0, kRawBuf) && duk_is_buffer(ctx, -1)) duk_config_buffer(ctx, -1, nullptr, 0);
  duk_pop(ctx);
  delete owner;
  duk_push_undefined(ctx);
  duk_put_prop_literal(ctx, 0, kRawPtr);
  return 0;
}

}  // namespace dukglue::detail

namespace dukglue::types {

DukValue DukType<DukValue>::read(duk_context* ctx, duk_idx_t index) {
  std::string message;
  try {
    return DukValue::copy_from_stack(ctx, index);
  } catch (const DukException& e) {
    message = e.what();
  }
  detail::raise_message(ctx, detail::kErrPlain, message);
}

void DukType<DukValue>::push(duk_context* ctx, const DukValue& value) {
  if (!value.context()) detail::raise_message(ctx, detail::kErrPlain, "DukValue is uninitialized");
  if (kelo::engine::HeapMain(value.context()) != kelo::engine::HeapMain(ctx))
    detail::raise_message(ctx, detail::kErrPlain, "DukValue comes from a different context");
  std::string message;
  try {
    value.push(ctx);
    return;
  } catch (const DukException& e) {
    message = e.what();
  }
  detail::raise_message(ctx, detail::kErrPlain, message);
}

}  // namespace dukglue::types
