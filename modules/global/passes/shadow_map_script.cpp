/*
 * Keeps one square shadow map in the context's table of targets and lets scripts size, clear, draw
 * and read it. m_shadow_map_dirty ties the calls together: whichever first clears the map sets it
 * to 0, so later draws add to the same map instead of wiping it. RenderShadowMap does not draw by
 * itself; it binds the map and calls back into the script library with the caller's arguments.
 */
#include "modules/global/passes/shadow_map_script.h"

#include <memory>
#include <string>

#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/kelo_context.h"
#include "modules/global/blendshape/blendshape_script_args.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/script_sized_target.h"
#include "utils/log.h"
#include "script/script_realm.h"

namespace kelo {
namespace {

using namespace script_args;

constexpr unsigned int kDepthRenderbuffer = 2;

// Only looks: null until InitShadowMap or RenderShadowMap has made the target.
std::shared_ptr<GLRenderTarget> QueryShadowMap() {
  auto it = g_context.m_rtts.find(kShadowMapTarget);
  return it == g_context.m_rtts.end() ? nullptr : it->second;
}

// Takes the size from the context at each call, which is how a size set by SetShadowMapSize
// reaches the target.
std::shared_ptr<GLRenderTarget> CreateOrResize() {
  const int size = g_context.m_shadow_map_size;
  return kelo::webgl::ScriptSizedTarget("InitShadowMap", kShadowMapTarget, size, size, kDepthRenderbuffer);
}

// On the bound target: white, far depth, and the frame's flag used up.
void ClearBound() {
  const int size = g_context.m_shadow_map_size;
  glViewport(0, 0, size, size);
  glClearColor(1.f, 1.f, 1.f, 1.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Without this a second caster drawn in the frame would erase the first one's depth.
  g_context.m_shadow_map_dirty = 0;
}

// For callers with another target bound. RenderShadowMap uses ClearBound directly, as it has
// already saved the state and bound the map.
void Clear(GLRenderTarget& target) {
  GLState::PushFBO();
  GLState::saveFrame();
  target.bind();
  ClearBound();
  GLState::PopFBO();
  GLState::loadFrame();
}

// The 1 returned is Duktape's count of results, not the value the script receives.
int Return(duk_context* ctx, int value) {
  duk_push_int(ctx, value);
  return 1;
}

}  // namespace

void InitShadowMap_Impl() {
  auto target = CreateOrResize();
  if (target && g_context.m_shadow_map_dirty) Clear(*target);
}

void ClearShadowMap_Impl() {
  auto target = QueryShadowMap();
  if (target && g_context.m_shadow_map_dirty) Clear(*target);
}

int RenderShadowMap(DukValue::jscontext js) {
  duk_context* ctx = js.get();
  // Missing arguments become undefined and extra ones are dropped, so the fixed indices 0 to 6
  // below hold, and the first push lands at 7.
  duk_set_top(ctx, 7);
  const std::string vs = String(ctx, 2), fs = String(ctx, 3);
  // The prefix keeps the shadow draw's key apart from the key the script passed; without one it is
  // "shadow_0".
  const std::string key = "shadow_" + String(ctx, 5, "0");
  const int winding = Int(ctx, 6);
  // Made before any state is saved, so the early return has nothing to put back.
  auto target = CreateOrResize();
  if (!target) {
    KLOGE(LOG_MODULE_KELO, "RenderShadowMap: the shadow map target could not be made");
    return Return(ctx, 0);
  }
  GLState::PushFBO();
  GLState::saveFrame();
  const bool params = duk_is_object(ctx, 1);
  // Read before set_custom(0) overwrites it, so the caller's value can be restored after the draw.
  const int custom = PropInt(ctx, 1, "use_custom_gl_states");
  target->bind();
  const int size = g_context.m_shadow_map_size;
  // Set here as well as in ClearBound, which is skipped once the frame's clear has been done.
  glViewport(0, 0, size, size);
  if (g_context.m_shadow_map_dirty) ClearBound();
  auto set_custom = [&](int value) {
    if (!params) return;
    duk_push_int(ctx, value);
    kelo::DefineOwn(ctx, 1, "use_custom_gl_states");
  };
  set_custom(0);

  // The shadow pass draws through the realm's drawing function on "Vantelisk"; a failure there
  // still restores the caller's target and flag.
  kelo::PushRealmGlobal(ctx, "Vantelisk");
  duk_push_string(ctx, "RenderBlendshapeComponent_new");
  duk_dup(ctx, 0);
  duk_dup(ctx, 1);
  duk_push_lstring(ctx, vs.data(), vs.size());
  duk_push_lstring(ctx, fs.data(), fs.size());
  duk_dup(ctx, 4);
  duk_push_lstring(ctx, key.data(), key.size());
  duk_push_int(ctx, winding);
  // With the object at 7, the function name at 8 and seven arguments at 9 to 15, the top is 16 and
  // -9 is the object. The call is protected so that a script error comes back here, and the
  // framebuffer and flag are restored before it goes on.
  const bool failed = duk_pcall_prop(ctx, -9, 7) != DUK_EXEC_SUCCESS;

  GLState::PopFBO();
  GLState::loadFrame();
  set_custom(custom);
  if (failed) {
    // Raises the script's own error again; duk_throw does not return.
    duk_throw(ctx);
    return 0;
  }
  return Return(ctx, 1);
}

int GetShadowMap(DukValue::jscontext js) {
  auto target = QueryShadowMap();
  if (!target) {
    KLOGE(LOG_MODULE_KELO, "Shadow Map FBO Uninitialized, please call RenderShadowMap first!!");
    return Return(js.get(), 0);
  }
  duk_push_uint(js.get(), target->getTex());
  return 1;
}

int GetShadowMapSize(DukValue::jscontext js) { return Return(js.get(), g_context.m_shadow_map_size); }

// Only sizes GL can allocate: a bad size would leave the next frame without a shadow map.
int SetShadowMapSize(DukValue::jscontext js) {
  kelo::webgl::NeedKeepingCaller();  // every later shadow map is drawn at it
  duk_context* ctx = js.get();
  duk_set_top(ctx, 1);
  const int size = Int(ctx, 0);
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // The upper bound counts only if GL reported one. With a limit of 4096, 4096 is accepted, while
  // 0 and 4097 are refused and the script gets 0.
  if (size < 1 || (max_size > 0 && size > max_size)) {
    KLOGE(LOG_MODULE_KELO, "SetShadowMapSize: {} is outside 1..{}, the size stays {}", size, max_size,
          g_context.m_shadow_map_size);
    return Return(ctx, 0);
  }
  // Only the number changes here; the target follows at the next InitShadowMap or RenderShadowMap.
  g_context.m_shadow_map_size = size;
  return Return(ctx, 1);
}

int InitShadowMap(DukValue::jscontext js) {
  InitShadowMap_Impl();
  return Return(js.get(), 1);
}

int ClearShadowMap(DukValue::jscontext js) {
  ClearShadowMap_Impl();
  return Return(js.get(), 1);
}

void BindingShadowMapFuntionsTOJS(DukValue::jscontext& js) {
  DukValue vantelisk = js["Vantelisk"];
  vantelisk["RenderShadowMap"] = &RenderShadowMap;
  vantelisk["GetShadowMap"] = &GetShadowMap;
  vantelisk["GetShadowMapSize"] = &GetShadowMapSize;
  vantelisk["SetShadowMapSize"] = &SetShadowMapSize;
  vantelisk["InitShadowMap"] = &InitShadowMap;
  vantelisk["ClearShadowMap"] = &ClearShadowMap;
}

}  // namespace kelo
