// The gl object's checks as the GL layer's script entry points ask for them (core/gl/script_gl_checks.h).
#include "core/gl/script_gl_checks.h"

#include <string>

#include "core/kelo_context.h"
#include "modules/webgl/webgl_reach.h"
#include "script/engine_access.h"

namespace kelo {
namespace {

// A script function runs on the heap: the library works for a script's call, not its own pass.
bool ScriptRuns() {
  duk_context* heap = g_context.m_jscontext.get();
  duk_context* running = heap ? engine::RunningThread(heap) : nullptr;
  return running && engine::RunsFunction(running);
}

}  // namespace

void NeedScriptTexture(uint32_t texture, const char* call) {
  webgl::NeedUsable(webgl::ScriptGLKind::kTexture, texture, call);
}

void NeedDeclaredTexture(uint32_t texture, const char* uniform) {
  if (texture == 0 || !ScriptRuns() || webgl::Reachable(webgl::ScriptGLKind::kTexture, texture)) return;
  NeedScriptTexture(texture, ("uniform " + std::string(uniform)).c_str());
}

void NeedPassTexture(uint32_t texture, const char* uniform) {
  if (texture == 0 || !ScriptRuns() || webgl::PassMaySample(texture)) return;
  NeedScriptTexture(texture, ("uniform " + std::string(uniform)).c_str());
}

void NeedScriptBuffer(uint32_t buffer, const char* call) {
  webgl::NeedUsable(webgl::ScriptGLKind::kBuffer, buffer, call);
}

void NeedScriptFramebuffer(uint32_t framebuffer, const char* call) {
  webgl::NeedBindableFramebuffer(framebuffer, call);
}

}  // namespace kelo
