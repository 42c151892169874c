/*
 * Runs a two-call bracket around a mask target. RenderBodyMaskDo settles its refusals, saves the
 * caller's binding in g_bracket and draws into the mask; RenderBodyMaskBackDo uses that record to
 * return and copy the result. There is a single record, so brackets do not nest. The script
 * wrappers only convert arguments and results.
 */
#include "modules/global/passes/body_mask_pass.h"

#include <memory>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "modules/global/passes/render_pass_support.h"
#include "modules/global/passes/video_filter_pass.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/global/vantelisk/script_args.h"
#include "script/dukglue/detail_method.h"
#include "script/dukglue/types.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

// Not the video filter's scratch target: a filter run inside the bracket reads the mask and
// writes elsewhere.
constexpr const char kMaskTarget[] = "g_rtt_body_mask";

// The binding to go back to; framebuffer names only, since a target may go away in between.
struct Bracket {
  // Set once a mask call has passed its early checks, and cleared by the first RenderBodyMaskBack
  // whether or not that succeeds.
  bool open = false;
  GLint framebuffer = 0;      // bound when RenderBodyMask was called
  uint32_t entryTarget = 0;   // framebuffer of the target current then
  GLint viewport[4] = {0, 0, 0, 0};
};
Bracket g_bracket;

// Looked up by name on each use, so no pointer is held across script calls. Null when the context
// has no such target.
GLRenderTarget* MaskTarget() {
  static const std::string& name = kelo::KeptText(kMaskTarget);
  auto it = g_context.m_rtts.find(name);
  return it == g_context.m_rtts.end() ? nullptr : it->second.get();
}

// A texture object of the GLTexture class (shared or native); anything else binds no lookup.
GLTexture* TextureArgument(duk_context* ctx, duk_idx_t index) {
  return duk_get_top(ctx) > index ? ScriptGLTexture(ctx, index) : nullptr;
}

}  // namespace

int RenderBodyMaskDo(const std::string& key, const std::string& fragmentShader, GLTexture* lookup,
                     const DukValue& uniforms) {
  // The tracked target supplies the input image, while the raw GL binding saved further down is
  // where the copy goes back to.
  GLRenderTarget* source = GLRenderTarget::CurRtt;
  if (!source) {
    if (!kelo::gl_gate::RefusedForWantOfTarget()) KLOG_UNGATED(4, "debug----rtt not found");
    return kBodyMaskNoTarget;
  }
  // Everything that can refuse the call is settled before GL is touched.
  if (!uniforms.is_object()) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMask: uniforms must be an object, got {}", uniforms.type_name());
    return 0;
  }
  // Going on would sample the texture being drawn into, which GL leaves undefined, and would save
  // the mask as the place to return to.
  if (source == MaskTarget()) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMask: the mask target is current; call RenderBodyMaskBack first");
    return 0;
  }
  const int width = g_context.g_image_w, height = g_context.g_image_h;
  if (width <= 0 || height <= 0) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMask: no frame size ({}x{})", width, height);
    return 0;
  }
  // Written into the script's own object, and before SetUniformJS reads it, so the shader receives
  // the flag with the other uniforms.
  kelo::ScriptSetBool(uniforms, "is_bgra", kelo::FrameIsBgra(kelo::VanteliskObject()));
  GLTechnique& technique = FilterTechniqueOf("body_mask", key, fragmentShader);
  // The input texture is taken while the source is still current; after the mask is bound it would
  // no longer be the one meant.
  technique.SetTexture2D("tex", GLState::GetCurRttTex());
  if (lookup) technique.SetTexture2D("lookup_tex", lookup->GetTexture(0, false));
  technique.SetUniformJS(uniforms);  // may refuse the call: before GL is touched

  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &g_bracket.framebuffer);
  glGetIntegerv(GL_VIEWPORT, g_bracket.viewport);
  g_bracket.entryTarget = source->fbo;
  g_bracket.open = true;

  glViewport(0, 0, source->width, source->height);
  std::shared_ptr<GLRenderTarget> mask = g_context.CheckAndCreateRTT(kMaskTarget, width, height, 0, 0, false, GL_RGBA8);
  if (!mask) {
    // The technique already has its inputs set, so the pending draw is dropped. Closing the
    // bracket makes a following RenderBodyMaskBack refuse instead of copying a mask that was not
    // drawn.
    technique.DiscardPendingDraw();
    g_bracket.open = false;
    glViewport(g_bracket.viewport[0], g_bracket.viewport[1], g_bracket.viewport[2], g_bracket.viewport[3]);
    return 0;
  }
  glDisable(GL_DEPTH_TEST);
  // With blending off the shader's output replaces the clear colour instead of mixing with it.
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);

  mask->bind();
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Unlike the earlier refusals, a 0 from here leaves the mask bound and the bracket open, so
  // RenderBodyMaskBack is still needed.
  return technique.DrawScreenQuad(true) ? 1 : 0;
}

int RenderBodyMaskBackDo() {
  if (!g_bracket.open) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMaskBack: no RenderBodyMask to close");
    return 0;
  }
  // Closed ahead of the checks below, so one RenderBodyMask allows one attempt at going back.
  g_bracket.open = false;
  GLRenderTarget* mask = MaskTarget();
  if (!mask) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMaskBack: {} is gone", kMaskTarget);
    return 0;
  }
  // The copy would otherwise read and write the same target.
  if (static_cast<uint32_t>(g_bracket.framebuffer) == mask->fbo) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RenderBodyMaskBack: the saved framebuffer is the mask target's own");
    return 0;
  }
  GLTechnique& copy = FilterCopyTechnique();

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_bracket.framebuffer));
  // Binding by raw name bypasses the tracked current target, so that is brought back separately.
  GLRenderTarget::updateCurRtt(g_bracket.entryTarget);
  copy.SetTexture2D("tex", mask->getTex());
  // The result is kept until the viewport is restored, which happens even when the copy fails.
  const bool drawn = copy.DrawScreenQuad(true);
  glViewport(g_bracket.viewport[0], g_bracket.viewport[1], g_bracket.viewport[2], g_bracket.viewport[3]);
  return drawn ? 1 : 0;
}

int RenderBodyMask(DukValue::jscontext ctx) {
  const std::string key = kelo::script_args::String(ctx, 0);
  const std::string fragmentShader = kelo::script_args::String(ctx, 1);
  GLTexture* lookup = TextureArgument(ctx, 2);
  const int result = RenderBodyMaskDo(key, fragmentShader, lookup, ctx.Param(3));
  // Pushing nothing gives the script undefined, and it keeps -1 away from the unsigned cast below.
  if (result == kBodyMaskNoTarget) return 0;
  duk_push_uint(ctx, static_cast<duk_uint_t>(result));
  return 1;
}

int RenderBodyMaskBack(DukValue::jscontext ctx) {
  duk_push_int(ctx, RenderBodyMaskBackDo());
  return 1;
}
