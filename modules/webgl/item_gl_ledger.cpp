#include "modules/webgl/item_gl_ledger.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/gl/gl_render_target.h"
#include "core/kelo_context.h"
#include "core/parked_rtts.h"
#include "core/raw_item.h"
#include "modules/webgl/webgl_checks.h"
#include "script/native_path.h"
#include "script/script_realm.h"
#include "utils/count_limits.h"
#include "utils/log.h"

namespace kelo::webgl {
namespace {

// Only used under the global mutex, like every script call. Both outlive every texture charged to
// an item, whose last ones may go at exit.
std::unordered_map<GLOwner, Holding>& Holdings() {
  static auto& holdings = *new std::unordered_map<GLOwner, Holding>;
  return holdings;
}

// What each owner is charged for the library's targets it sized, by target name.
using SizedTargets = std::vector<std::pair<std::string, uint64_t>>;
std::unordered_map<GLOwner, SizedTargets>& Sized() {
  static auto& sized = *new std::unordered_map<GLOwner, SizedTargets>;
  return sized;
}

// Why code running in realm (an item's realm, running a script function) may not use GL now.
const char* CallerRefusal(duk_context* realm) {
  if (g_context.InAnswer()) return "refused, the item's code answers another item's call and draws nothing";
  const CRawItem* current = g_context.m_current_item;
  if (current && current->m_realm && current->m_realm->context() == realm) return nullptr;
  return "refused, the library is not working for the item whose code calls it";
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

RunningCode RunningItemCode() {
  const ItemCodeRun run = RunningItemCodeOf(g_context.m_jscontext.get());
  if (!run.thread) return {};
  return {run.thread, CallerRefusal(run.realm)};
}

void NeedCallerAtWork(const char* call) {
  if (const char* why = RunningItemCode().refusal) throw WebGLError(std::string(call) + ": " + why);
}

void NeedKeepingCaller() {
  const RunningCode code = RunningItemCode();
  if (code.refusal) throw WebGLError(RunningNativeName(code.thread) + ": " + code.refusal);
}

GLOwner WorkingFor() {
  const RunningCode code = RunningItemCode();
  if (!code.thread) return nullptr;
  return code.refusal ? GoneOwner() : g_context.m_current_item;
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

bool ChargeIfRoom(GLOwner owner, const char* call, uint64_t bytes, uint64_t freed) {
  try {
    NeedRoom(owner, call, 0, bytes, freed);
  } catch (const WebGLError&) {
    return false;  // logged
  }
  Charge(owner, 0, int64_t(bytes) - int64_t(freed));
  return true;
}

uint64_t TargetBytes(int64_t width, int64_t height, bool depth) {
  const uint64_t area = uint64_t(std::max<int64_t>(width, 0)) * uint64_t(std::max<int64_t>(height, 0));
  return area * (depth ? 8u : 4u);
}

bool ChargeSizedTarget(GLOwner owner, const std::string& name, uint64_t bytes, const char* call) {
  if (!owner) return true;
  SizedTargets& targets = Sized()[owner];
  auto it = std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.first == name; });
  const uint64_t before = it == targets.end() ? 0 : it->second;
  if (bytes == before) return true;
  if (!ChargeIfRoom(owner, call, bytes, before)) return false;
  if (it == targets.end()) targets.emplace_back(name, bytes);
  else it->second = bytes;
  return true;
}

namespace {

// The library's targets the owner sized and that still hold its size go with it: kept, they would
// hold what it asked for after it went. One resized since (the frame's own, every frame) stays.
void DropTargetsSizedBy(const SizedTargets& targets) {
  for (const auto& [name, bytes] : targets) {
    const std::shared_ptr<GLRenderTarget> target = g_context.QueryRtt(name);
    const auto* inner = dynamic_cast<const GLRenderTargetInner*>(target.get());
    if (inner && bytes != 0 &&
        (TargetBytes(inner->width, inner->height, false) == bytes ||
         TargetBytes(inner->width, inner->height, true) == bytes))
      ForgetRTT(name);
  }
}

}  // namespace

void ForgetHolding(GLOwner owner) {
  Holdings().erase(owner);
  auto sized = Sized().find(owner);
  if (sized == Sized().end()) return;
  const SizedTargets targets = std::move(sized->second);
  Sized().erase(sized);
  DropTargetsSizedBy(targets);
}

void ForgetAllHoldings() {
  Holdings().clear();
  Sized().clear();
}

}  // namespace kelo::webgl
