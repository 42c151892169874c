#include "script/native_path.h"

#include <deque>
#include <unordered_set>
#include <utility>

#include "script/engine_access.h"

namespace kelo {
namespace {

// As deep as the library hangs natives: a global, its class prototype, that prototype's base.
constexpr int kMaxDepth = 4;
// Enough for every object the library installs into a realm; a realm holding more stops there.
constexpr size_t kMaxObjects = 8192;

struct Step {
  void* object;
  std::string path;
  int depth;
};

}  // namespace

std::string NativePath(duk_context* ctx, duk_idx_t idx, duk_context* realm) {
  void* native = duk_get_heapptr(ctx, idx);
  if (!native) return {};
  std::unordered_set<void*> seen;
  std::deque<Step> queue;
  void* global = engine::RealmGlobal(realm);
  seen.insert(global);
  queue.push_back({global, std::string(), 0});
  std::string found;
  const auto visit = [&](void* value, std::string path, int depth) {
    if (!value || !seen.insert(value).second || seen.size() > kMaxObjects) return;
    if (value == native) found = std::move(path);
    else if (depth < kMaxDepth) queue.push_back({value, std::move(path), depth});
  };
  duk_require_stack(ctx, 4);
  while (!queue.empty() && found.empty()) {
    const Step step = std::move(queue.front());
    queue.pop_front();
    duk_push_heapptr(ctx, step.object);
    const duk_int_t slots = engine::OwnEntrySlots(ctx, -1);
    for (duk_int_t slot = 0; slot < slots && found.empty(); ++slot) {
      if (engine::PushOwnEntry(ctx, -1, duk_uint32_t(slot)) != 1) continue;
      if (duk_is_object(ctx, -1)) {
        const char* key = duk_get_string(ctx, -2);
        visit(duk_get_heapptr(ctx, -1), step.path.empty() ? key : step.path + "." + key, step.depth + 1);
      }
      duk_pop_2(ctx);
    }
    // A class's methods live on its prototype's chain.
    duk_get_prototype(ctx, -1);
    if (found.empty() && duk_is_object(ctx, -1))
      visit(duk_get_heapptr(ctx, -1), step.path.empty() ? "__proto__" : step.path + ".__proto__", step.depth);
    duk_pop_2(ctx);
  }
  return found;
}

std::string RunningNativePath(duk_context* ctx) {
  duk_push_current_function(ctx);
  std::string path = NativePath(ctx, -1, engine::RealmInForce(ctx));
  duk_pop(ctx);
  return path;
}

std::string RunningNativeName(duk_context* ctx) {
  std::string path = RunningNativePath(ctx);
  return path.empty() ? "a native function" : path;
}

}  // namespace kelo
