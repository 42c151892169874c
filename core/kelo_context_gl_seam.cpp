// The context's side of the GL layer's seam (core/gl/context_seam.h); the render-target
// registries are in kelo_context_rtt.cpp.
#include "core/gl/context_seam.h"

#include <vector>

#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "script/native_path.h"
#include "script/script_realm.h"

namespace kelo {

void RecordGLError(uint32_t code) { g_context.RecordGLError(code); }

// Only records the name in the pending list of its kind; no GL call is made here.
void QueueGLDelete(GLObjectKind kind, uint32_t name) {
  // In the order of GLObjectKind.
  static std::vector<uint32_t>* const kPending[] = {
      &KeloContext::g_gl_pending_discard_buffer, &KeloContext::g_gl_pending_discard_program,
      &KeloContext::g_gl_pending_discard_texture_obj, &KeloContext::g_gl_pending_discard_fbo,
      &KeloContext::g_gl_pending_discard_vao};
  // The kind is used as an index without a check, so a change to GLObjectKind needs the same
  // change in the table.
  kPending[static_cast<int>(kind)]->push_back(name);
}

uint32_t DeviceAge() { return static_cast<uint32_t>(g_context.m_device_age); }

bool RttCacheEnabled() { return g_context.RttCacheEnabled(); }

std::string WorkingItemLabel() {
  const KeloContext::ScriptCaller caller = g_context.CallingScript();
  // Must be tested first: a gone caller also has a null item and would otherwise be reported as
  // the library.
  if (caller.gone) return "an item that is gone";
  return caller.item ? ItemLabel(caller.item) : "the library";
}

std::string RunningNativeCall() {
  const ItemCodeRun run = RunningItemCodeOf(g_context.m_jscontext.get());
  // Without a running item thread the answer is an empty string.
  return run.thread ? RunningNativePath(run.thread) : std::string();
}

}  // namespace kelo
