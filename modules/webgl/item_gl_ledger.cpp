#include "modules/webgl/item_gl_ledger.h"

#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "core/kelo_context.h"
#include "core/raw_item.h"
#include "modules/webgl/webgl_checks.h"
#include "script/engine_access.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::webgl {
namespace {

// Only used under the global mutex, like every script call.
std::unordered_map<GLOwner, Holding>& Holdings() {
  static std::unordered_map<GLOwner, Holding> holdings;
  return holdings;
}

[[noreturn]] void Over(const char* call, const std::string& what) {
  const std::string message = std::string(call) + ": " + what;
  KLOGE(LOG_MODULE_KELO_RENDER, "{}", message);
  throw WebGLError(message);
}

}  // namespace

GLOwner GoneOwner() {
  static const char gone = 0;
  return &gone;
}

GLOwner CurrentOwner() {
  // Code of an item that is gone (its finalizers brought its realm back) owns nothing and is
  // handed nothing.
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  return caller.gone ? GoneOwner() : caller.item;
}

void NeedCallerAtWork(const char* call) {
  duk_context* heap = g_context.m_jscontext.get();
  duk_context* running = heap ? engine::RunningThread(heap) : nullptr;
  if (!running || !engine::RunsFunction(running)) return;
  duk_context* realm = engine::RealmInForce(running);
  if (realm == engine::HeapMain(heap)) return;
  const CRawItem* current = g_context.m_current_item;
  if (current && current->m_realm && current->m_realm->context() == realm) return;
  throw WebGLError(std::string(call) + ": refused, the library is not working for the item whose code calls it");
}

void NeedRoom(GLOwner owner, const char* call, uint32_t objects, uint64_t bytes, uint64_t freed) {
  if (!owner) return;
  if (owner == GoneOwner()) Over(call, "the item is gone");
  const Holding held = HoldingOf(owner);
  if (objects > 0 && uint64_t(held.objects) + objects > kMaxItemGLObjects)
    Over(call, fmt::format("the item holds {} GL objects, at most {} are allowed", held.objects, kMaxItemGLObjects));
  const uint64_t kept = held.bytes > freed ? held.bytes - freed : 0;
  if (bytes > freed && kept + bytes > kMaxItemGLBytes)
    Over(call, fmt::format("{} bytes of GL storage asked for; the item holds {}, at most {} are allowed", bytes, kept,
                           kMaxItemGLBytes));
}

void Charge(GLOwner owner, int64_t objects, int64_t bytes) {
  if (!owner) return;
  Holding& held = Holdings()[owner];
  const int64_t n = int64_t(held.objects) + objects;
  const int64_t b = int64_t(held.bytes) + bytes;
  held.objects = n > 0 ? uint32_t(n) : 0;
  held.bytes = b > 0 ? uint64_t(b) : 0;
}

Holding HoldingOf(GLOwner owner) {
  auto it = Holdings().find(owner);
  return it == Holdings().end() ? Holding{} : it->second;
}

void ForgetHolding(GLOwner owner) { Holdings().erase(owner); }

void ForgetAllHoldings() { Holdings().clear(); }

}  // namespace kelo::webgl
