#include "modules/global/passes/makeup_facewarp_pass.h"

#include <array>
#include <exception>
#include <memory>

#include "core/api/api_guard.h"
#include "core/frame/frame_flags.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_render_target.h"
#include "script/item_script.h"
#include "core/kelo_context.h"
#include "script/realm_copy.h"
#include "core/script_error_log.h"
#include "modules/global/passes/face_chain_targets.h"
#include "modules/global/passes/input_image_pass.h"
#include "modules/global/passes/stopped_part.h"
#include "modules/global/vantelisk/stack_timer.h"
#include "utils/kept_key.h"
#include "utils/log.h"

namespace {

using kelo::StackTimer;

const std::string& kPassThrough =
    kelo::KeptText("vec4 shader_main(sampler2D tex,vec2 st){/*Render*/return texture2D(tex,st);}");
constexpr int kOutputToHostFramebuffer = 3;
constexpr double kEyeBrightThreshold = 0.0001;

bool Has(const DukValue* script, const char* name) { return script && kelo::ScriptHasProperty(*script, name); }

// The item's method with the face, when its script has one, as the item's guarded work: a script
// error is logged and the stage goes on. True when it ran to its end.
bool CallWithFace(const CRawItem* item, const DukValue* script, const char* name, const DukValue& face) {
  bool ran = false;
  kelo::GuardedScriptCall(LOG_MODULE_KELO_MAKEUP, item, [&] {
    if (!Has(script, name)) return;
    // The item's own copy of the library's face object.
    script->CallMethod(name, kelo::RealmCopyOf(face));
    ran = true;
  });
  return ran;
}

// A "GetParam" answer: undefined is not given; a boolean 1 or 0; a number as a 32-bit float.
bool ParamNumber(const DukValue& value, double& out) {
  switch (value.type()) {
    case DukValue::UNDEFINED: out = 0.0; return false;
    case DukValue::BOOLEAN: out = value.as_bool() ? 1.0 : 0.0; return true;
    case DukValue::NUMBER: out = double(float(value.as_double())); return true;
    default: out = 0.0; return true;
  }
}

// Whether an item asks for eye brightening; the first item that does ends the probe.
bool EyeBrightenProbe(const ActiveItems& items, bool alreadyDone) {
  bool outcome = false;
  for (const auto& [item, script] : items) {
    g_context.switchCurrentItem(item);
    const kelo::StoppedPartUndone undone(item);
    const kelo::RealmBudgetScope budget(g_context.m_jscontext.get(), kelo::ItemRealmId(item));
    if (alreadyDone || budget.spent() || !Has(script, "GetParam")) continue;
    try {
      const DukValue v1 = g_context.callJSMethod(*script, "GetParam", "eye_bright");
      const DukValue v2 = g_context.callJSMethod(*script, "GetParam", "eye_bright_v2");
      double val = 0.0, val_v2 = 0.0;
      const bool given = ParamNumber(v1, val);
      if (!ParamNumber(v2, val_v2) && !given) continue;
      KLOGD(LOG_MODULE_KELO_MAKEUP, "GetParam:val_v2:{},val:{}", val_v2, val);
      if (val_v2 > kEyeBrightThreshold || val > kEyeBrightThreshold) {
        outcome = true;
        break;
      }
    } catch (const std::exception&) {
      // A failing item is passed over.
    }
  }
  KLOGD(LOG_MODULE_KELO_MAKEUP, "use_new_eye_brighten_pass:{}", outcome);
  return outcome;
}

void ClearBound() {
  glDepthMask(GL_TRUE);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The raw input copied into "g_rtt_context_internal", which the input globals then name; the
// target stays bound. False when the target cannot be made.
bool CopyRawInputToInternal(const DukValue& vantelisk, uint32_t texture, int width, int height, bool clear) {
  std::shared_ptr<GLRenderTarget> internal = g_context.SetInternalInputContext(width, height);
  if (!internal || internal->getTex() == 0) return false;
  internal->bind();
  glViewport(0, 0, width, height);
  if (clear) ClearBound();
  g_context.CopyTex(texture, 0, 0, 0);
  kelo::PointRawInputAt(vantelisk, internal->getTex());
  return true;
}

class FaceStage {
 public:
  FaceStage(int width, int height, const ActiveItems& items, int outFormat, const std::vector<DukValue>& faces,
            bool alreadyDone)
      : width_(width), height_(height), items_(items), toHost_(outFormat == kOutputToHostFramebuffer), faces_(faces),
        skip_(alreadyDone), vantelisk_(kelo::VanteliskObject()) {}

  void Run() {
    {
      StackTimer timer("timer_facewarp1");
      PrepareRawInput();
    }
    StackTimer timer("timer_facewarp2");
    if (!kelo::FaceChainTargets(int(faces_.size()), slots_)) {
      KLOGE(LOG_MODULE_KELO_MAKEUP, "RenderMakeupAndFacewarp: g_rtt_context and g_rtt_context3 are not both made");
      return;
    }
    AliasCopy();
    for (const DukValue& face : faces_)
      for (const auto& [item, script] : items_) {
        g_context.switchCurrentItem(item);
        if (!skip_) CallWithFace(item, script, "MakeupFilter", face);
      }
    for (size_t k = 0; k < faces_.size(); ++k) Face(k);
  }

 private:
  void PrepareRawInput() {
    const uint32_t t = kelo::RawInputTexture(vantelisk_);
    auto owner = g_context.m_rtt_by_tex.find(t);
    if (owner != g_context.m_rtt_by_tex.end() && owner->second) return;
    if (!EyeBrightenProbe(items_, skip_)) return;
    if (!CopyRawInputToInternal(vantelisk_, t, width_, height_, true))
      KLOGE(LOG_MODULE_KELO_MAKEUP, "RenderMakeupAndFacewarp: no g_rtt_context_internal at {}x{}", width_, height_);
  }

  // The first face must not draw the image it reads.
  void AliasCopy() {
    StackTimer timer("timer_copy_tex_warp");
    const uint32_t t = kelo::RawInputTexture(vantelisk_);
    if (t == 0 || t != slots_[0]->getTex()) return;
    if (slots_[1]->getTex() == 0) {  // a multisampled other slot cannot be read back
      CopyRawInputToInternal(vantelisk_, t, width_, height_, false);
      return;
    }
    slots_[1]->bind();
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    g_context.CopyTex(t, 0, 0, 0);
    kelo::PointRawInputAt(vantelisk_, slots_[1]->getTex());
  }

  bool Last(size_t k) const { return k + 1 == faces_.size(); }

  // Binds face k's target with its viewport; the target's colour texture, 0 for the host's.
  uint32_t BindTarget(size_t k) {
    KeloContext& c = g_context;
    if (Last(k) && toHost_) {
      glBindFramebuffer(GL_FRAMEBUFFER, GLuint(c.m_host_fbo));
      GLRenderTarget::updateCurRtt(uint32_t(c.m_host_fbo));
      const std::array<int, 4>& v = c.m_host_viewport;
      glViewport(v[0], v[1], v[2], v[3]);
      auto registered = c.m_rtt_by_fbo.find(uint32_t(c.m_host_fbo));
      return registered != c.m_rtt_by_fbo.end() && registered->second ? registered->second->getTex() : 0u;
    }
    // The slots alternate so that the last face lands in "g_rtt_context".
    GLRenderTarget& target = *slots_[k % 2];
    target.bind();
    glViewport(0, 0, width_, height_);
    return target.getTex();
  }

  // A callback may have pointed the raw input at the face's own target: it is read from a copy.
  void AvoidSelfDraw(size_t k, uint32_t targetTexture) {
    const uint32_t t = kelo::RawInputTexture(vantelisk_);
    if (targetTexture == 0 || t != targetTexture) return;
    if (CopyRawInputToInternal(vantelisk_, t, width_, height_, false)) BindTarget(k);
  }

  void FilterEntireImage(const CRawItem* item, const DukValue& script) {
    const KeloContext& c = g_context;
    const int inverted = c.m_buf_mat.enabled ? 1 : 0;
    const int flip_x = (kelo::MirrorX(c.m_mirror_flags) ? 1 : 0) ^ inverted;
    const int flip_y = (kelo::MirrorY(c.m_mirror_flags) ? 1 : 0) ^ inverted;
    kelo::GuardedScriptCall(
        LOG_MODULE_KELO_MAKEUP, item,
        [&] { g_context.callJSMethod(script, "FilterEntireImage", c.g_image_w, c.g_image_h, 1, flip_x, flip_y); },
        "debug-- duk error:");
  }

  void Face(size_t k) {
    KeloContext& c = g_context;
    const DukValue& face = faces_[k];
    const int last = Last(k) ? 1 : 0;
    c.m_current_face = int(k);
    const uint32_t targetTexture = BindTarget(k);
    ClearBound();
    c.m_input_rendered = true;
    const DukValue uniforms;  // none: nothing to make in the script heap

    for (const auto& [item, script] : items_) {
      {
        StackTimer timer("timer_filterimage");
        g_context.switchCurrentItem(item);
        if (!skip_) CallWithFace(item, script, "FilterImage", face);
      }
      if (last && Has(script, "FilterEntireImage")) FilterEntireImage(item, *script);
    }
    {
      StackTimer timer("timer_facewarp3");
      c.m_compose_after_last_face = true;
      c.m_mask_warp_enabled = true;
      for (const auto& [item, script] : items_) {
        StackTimer itemTimer("timer_filterimage2");
        g_context.switchCurrentItem(item);
        if (!skip_) CallWithFace(item, script, "CheckBackgroundGreen", face);
      }
      AvoidSelfDraw(k, targetTexture);
      RenderInputImage(kPassThrough, uniforms, face, float(width_), float(height_), 0.f, last, 0);
    }
    // Each face's second-stage filters decide afresh whether it needs the second input pass.
    c.m_filter_image2_rendered = false;
    int filtered = 0;
    for (const auto& [item, script] : items_) {
      StackTimer timer("timer_filterimage2");
      g_context.switchCurrentItem(item);
      if (skip_ || !script || !script->is_object()) continue;
      CallWithFace(item, script, "CheckBackgroundGreen2", face);
      if (CallWithFace(item, script, "FilterImage2", face)) ++filtered;
    }
    if (filtered > 0 && c.m_filter_image2_rendered) {
      StackTimer timer("timer_facewarp4");
      RenderInputImage(kPassThrough, uniforms, face, float(width_), float(height_), 0.f, last, 1);
    }
    for (const auto& [item, script] : items_) {
      g_context.switchCurrentItem(item);
      if (!skip_) CallWithFace(item, script, "FaceWarp", face);
    }
    if (!last) {
      const uint32_t drawn = slots_[k % 2]->getTex();
      if (drawn != 0)
        kelo::PointRawInputAt(vantelisk_, drawn);
      else
        KLOGE(LOG_MODULE_KELO_MAKEUP, "RenderMakeupAndFacewarp: face {} drew into a multisampled target", k);
    }
  }

  int width_, height_;
  const ActiveItems& items_;
  bool toHost_;
  const std::vector<DukValue>& faces_;
  bool skip_;
  DukValue vantelisk_;
  kelo::ChainTargets slots_;
};

}  // namespace

void RenderMakeupAndFacewarp(int width, int height, const ActiveItems& activeItems, int outFormat,
                             const std::vector<DukValue>& faceParams, bool alreadyDone) {
  FaceStage(width, height, activeItems, outFormat, faceParams, alreadyDone).Run();
}
