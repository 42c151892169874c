#include "modules/global/passes/video_filter_pass.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/api/api_guard.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_blit_copy.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_script_technique.h"
#include "core/gl/gl_technique_by_text.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_texture.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "core/script_error_log.h"
#include "script/script_budget.h"
#include "modules/global/vantelisk/script_args.h"
#include "modules/global/vantelisk/vantelisk.h"
#include "modules/webgl/ngl_namespaces.h"
#include "utils/kept_key.h"
#include "utils/log.h"
#include "script/value_reader.h"

namespace {

constexpr const char kCopyShader[] = "\nvoid main(){\ngl_FragColor = texture2D(tex, st);\n}\n";

enum class Step { kSkip, kFinal, kCall, kCallAndStop };

// What an item of that filter type does in a call with this mask.
Step StepFor(bool hasType, int type, int mask, int samples) {
  if (!hasType) return mask == 1 ? Step::kSkip : Step::kCallAndStop;
  switch (type) {
    case 4: return (mask & 4) && samples == 0 ? Step::kFinal : Step::kSkip;
    case 1: return (mask & 1) ? Step::kCall : Step::kSkip;
    case 2: return (mask & 2) ? Step::kCallAndStop : Step::kSkip;
    case 8: return (mask & 8) ? Step::kCall : Step::kSkip;
    default: return Step::kSkip;
  }
}

// A failing filter is logged; the pass goes on as if it had run. Its parameters are made in its
// realm as its work: a request refused there ends its part alone.
void CallFilters(const CRawItem* item, const DukValue& script, int w, int h) {
  kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, item, [&] {
    DukValue params = g_context.m_jscontext.New();
    kelo::ScriptSetInt(params, "w", w);
    kelo::ScriptSetInt(params, "h", h);
    script.CallMethod("VideoFilters", params);
  });
}

std::shared_ptr<GLTechnique> Made(std::string_view fragmentShader) {
  auto made = std::make_shared<GLTechnique>();
  made->SetFragmentShader(std::string(fragmentShader));
  return made;
}

// The filtered image back into the source target: the same pixels as a copy draw of it.
bool CopyBack(GLTechnique& copy, const GLRenderTarget& scratch, const GLRenderTarget& source) {
  if (!g_context.m_render_to_out_fbo && kelo::BlitInPlaceOfCopyDraw(scratch, source)) return true;
  copy.SetTexture2D("tex", scratch.getTex());
  return copy.DrawScreenQuad(true);
}

}  // namespace

namespace {

// What the item does in a call with this mask, read from its script as its guarded work: skipped
// when the read fails or the item's budget is spent.
Step StepOf(const ActiveItems::value_type& entry, int filterTypeMask) {
  Step step = Step::kSkip;
  kelo::GuardedScriptCall(LOG_MODULE_KELO_GLOBAL, entry.first, [&] {
    const DukValue* script = entry.second;
    if (!script || !kelo::ScriptHasProperty(*script, "VideoFilters")) return;
    const bool hasType = kelo::ScriptHasProperty(*script, "FilterType");
    const int type = hasType ? kelo::ScriptGetInt(*script, "FilterType") : 0;
    step = StepFor(hasType, type, filterTypeMask, g_context.m_multisamples);
  });
  return step;
}

}  // namespace

GLTechnique& FilterTechniqueOf(const char* kind, const std::string& name, std::string_view fragmentShader) {
  return *kelo::TechniqueOfTexts(kelo::webgl::CallerNamespace().techniques, kind, {name, fragmentShader},
                                 [fragmentShader] { return Made(fragmentShader); });
}

GLTechnique& FilterCopyTechnique() {
  static const std::string& kName = kelo::KeptText("m_video_filter_final");
  return *kelo::TechniqueNamed(g_context.m_techniques, kName, {kCopyShader}, [] { return Made(kCopyShader); });
}

bool CallsVideoFilters(const ActiveItems::value_type& entry, int filterTypeMask) {
  return StepOf(entry, filterTypeMask) != Step::kSkip;
}

namespace {

// Stopped in the call just made: a stop after its call's work stood leaves it as it drew.
bool Stopped(const CRawItem* item) { return kelo::StoppedInItsLastCallback(item); }

}  // namespace

void runVideoFilters(ActiveItems& activeItems, int w, int h, int filterTypeMask) {
  // A filter stopped in its call is as though it were not listed: it ends no pass, and the final
  // filter is then the one before it.
  size_t finals[16];
  size_t final_count = 0;
  for (size_t i = 0; i < activeItems.size(); ++i) {
    auto& entry = activeItems[i];
    auto& [item, script] = entry;
    g_context.switchCurrentItem(item);
    const Step step = StepOf(entry, filterTypeMask);
    if (step == Step::kSkip) continue;  // no script sees its parameters: none are made
    if (step == Step::kFinal) {
      if (final_count == std::size(finals)) std::copy(finals + 1, finals + final_count--, finals);
      finals[final_count++] = i;
      continue;
    }
    CallFilters(item, *script, w, h);
    if (step == Step::kCallAndStop && !Stopped(item)) break;
  }
  if (!(filterTypeMask & 4)) return;
  while (final_count > 0) {
    auto& [item, script] = activeItems[finals[--final_count]];
    g_context.switchCurrentItem(item);
    CallFilters(item, *script, w, h);
    if (!Stopped(item)) return;
  }
}

int RunVideoFiltersImpl(const std::string& techniqueName, const char* fragmentShader,
                        GLTexture* lookupTexture, DukValue uniforms) {
  GLRenderTarget* source = GLRenderTarget::CurRtt;
  if (!source) {
    if (!kelo::gl_gate::RefusedForWantOfTarget()) KLOGE(LOG_MODULE_KELO_GLOBAL, "debug----rtt not found");
    return 0;
  }
  // "is_bgra" is written onto the uniforms: refuse anything else before GL is touched.
  if (!uniforms.is_object()) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RunVideoFilters: uniforms must be an object, got {}", uniforms.type_name());
    return 0;
  }
  kelo::ScriptSetBool(uniforms, "is_bgra", kelo::FrameIsBgra(kelo::VanteliskObject()));
  const uint32_t sourceTexture = GLState::GetCurRttTex();
  GLTechnique& filter = FilterTechniqueOf("video_filter", techniqueName, fragmentShader);
  filter.SetTexture2D("tex", sourceTexture);
  if (lookupTexture) filter.SetTexture2D("lookup_tex", lookupTexture->GetTexture(0, false));
  filter.SetUniformJS(uniforms);  // may refuse the call: before GL is touched

  GLState::PushFBO();
  GLState::saveFrame();
  glViewport(0, 0, source->width, source->height);
  std::shared_ptr<GLRenderTarget> scratch =
      g_context.CheckAndCreateRTT("g_rtt_context4", g_context.g_image_w, g_context.g_image_h, 0, 0, false, GL_RGBA8);
  if (!scratch || scratch->getFBO() == 0) {
    KLOGE(LOG_MODULE_KELO_GLOBAL, "RunVideoFilters: no scratch target at {}x{}", g_context.g_image_w,
          g_context.g_image_h);
    filter.DiscardPendingDraw();
    GLState::PopFBO();
    GLState::loadFrame();
    return 0;
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);

  GLTechnique& copy = FilterCopyTechnique();

  scratch->bind();
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // A filter that did not draw (its program refused or not built, its item's time up) leaves the
  // source as it was: the cleared scratch target is not copied over it.
  const bool filtered = filter.DrawScreenQuad(true);

  GLState::PopFBO();
  if (!filtered) {
    GLState::loadFrame();
    return 0;
  }
  if (g_context.m_render_to_out_fbo) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(g_context.m_host_fbo));
  const bool copied = CopyBack(copy, *scratch, *source);
  GLState::loadFrame();
  return copied ? 1 : 0;
}

int RunVideoFilters(DukValue::jscontext ctx) {
  const std::string name = kelo::script_args::String(ctx, 0);
  // The source is read in place; it is only compiled the first time the name is seen.
  const char* shader = duk_is_string(ctx, 1) ? kelo::TextView(ctx, 1).data() : "";
  GLTexture* lookup = duk_get_top(ctx) > 2 ? ScriptGLTexture(ctx, 2) : nullptr;
  const int result = RunVideoFiltersImpl(name, shader, lookup, ctx.Param(3));
  duk_push_uint(ctx, static_cast<duk_uint_t>(result));
  return 1;
}
