#include "script/native_path.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

#include "script/engine_access.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

// As deep as the library hangs natives: a global, its class prototype, that prototype's base.
constexpr int kMaxDepth = 4;
// Enough for every object the library installs into a realm.
constexpr size_t kMaxObjects = 8192;
// Longest name a refusal quotes: a native's own name is its maker's to choose.
constexpr duk_size_t kNameBytes = 96;
constexpr char kUnnamed[] = "a native function";

struct Step {
  void* object;
  std::string path;
  int depth;
};

// Pushes the own string data property `key` of the object at idx, non-empty, and gives true; else
// pushes nothing.
bool PushOwnText(duk_context* ctx, duk_idx_t idx, const char* key) {
  if (!duk_is_object(ctx, idx)) return false;
  idx = duk_normalize_index(ctx, idx);
  duk_push_string(ctx, key);
  if (engine::PushOwnData(ctx, idx, -1) == 1) {
    duk_size_t length = 0;
    if (duk_is_string(ctx, -1) && !duk_is_symbol(ctx, -1)) duk_get_lstring(ctx, -1, &length);
    if (length > 0) {
      duk_remove(ctx, -2);
      return true;
    }
    duk_pop(ctx);
  }
  duk_pop(ctx);
  return false;
}

// The table of the realm that made the block; null outside a heap the library made.
NativePaths* PathsOf(duk_context* ctx, const void* block) {
  ScriptHeapState* state = HeapStateOf(ctx);
  return state ? state->NativePathsOf(state->memory().RealmOfBlock(const_cast<void*>(block))) : nullptr;
}

// The path kept for the native at idx, or null.
const std::string* KeptPath(duk_context* ctx, duk_idx_t idx) {
  const void* native = duk_is_c_function(ctx, idx) ? duk_get_heapptr(ctx, idx) : nullptr;
  const NativePaths* paths = native ? PathsOf(ctx, native) : nullptr;
  if (!paths) return nullptr;
  const auto it = paths->find(native);
  return it == paths->end() ? nullptr : &it->second;
}

}  // namespace

void KeepNativePaths(duk_context* ctx) {
  std::unordered_set<void*> seen;
  std::deque<Step> queue;
  duk_push_global_object(ctx);
  void* global = duk_get_heapptr(ctx, -1);
  duk_pop(ctx);
  seen.insert(global);
  queue.push_back({global, std::string(), 0});
  duk_require_stack(ctx, 4);
  while (!queue.empty()) {
    const Step step = std::move(queue.front());
    queue.pop_front();
    duk_push_heapptr(ctx, step.object);
    const auto visit = [&](std::string path, int depth) {
      void* value = duk_get_heapptr(ctx, -1);
      if (!value || !seen.insert(value).second || seen.size() > kMaxObjects) return;
      if (NativePaths* paths = duk_is_c_function(ctx, -1) ? PathsOf(ctx, value) : nullptr)
        paths->try_emplace(value, path);
      if (depth < kMaxDepth) queue.push_back({value, std::move(path), depth});
    };
    const duk_int_t slots = engine::OwnEntrySlots(ctx, -1);
    for (duk_int_t slot = 0; slot < slots; ++slot) {
      if (engine::PushOwnEntry(ctx, -1, duk_uint32_t(slot)) != 1) continue;
      if (duk_is_object(ctx, -1)) {
        const char* key = duk_get_string(ctx, -2);
        visit(step.path.empty() ? key : step.path + "." + key, step.depth + 1);
      }
      duk_pop_2(ctx);
    }
    // A class's methods live on its prototype's chain.
    duk_get_prototype(ctx, -1);
    if (duk_is_object(ctx, -1)) visit(step.path.empty() ? "__proto__" : step.path + ".__proto__", step.depth);
    duk_pop_2(ctx);
  }
}

void PushNativeName(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  duk_require_stack(ctx, 4);
  if (const std::string* path = KeptPath(ctx, idx)) {
    duk_push_lstring(ctx, path->data(), std::min(path->size(), size_t(kNameBytes)));
    return;
  }
  if (PushOwnText(ctx, idx, "name")) {
    duk_size_t length = 0;
    const char* name = duk_get_lstring(ctx, -1, &length);
    if (length > kNameBytes) {
      duk_push_lstring(ctx, name, kNameBytes);
      duk_replace(ctx, -2);
    }
    return;
  }
  duk_push_literal(ctx, kUnnamed);
}

std::string RunningNativePath(duk_context* ctx) {
  duk_require_stack(ctx, 4);
  duk_push_current_function(ctx);
  const std::string* path = KeptPath(ctx, -1);
  std::string found = path ? *path : std::string();
  duk_pop(ctx);
  return found;
}

std::string RunningNativeName(duk_context* ctx) {
  duk_require_stack(ctx, 4);
  duk_push_current_function(ctx);
  PushNativeName(ctx, -1);
  std::string name = duk_get_string(ctx, -1);
  duk_pop_2(ctx);
  return name;
}

}  // namespace kelo
