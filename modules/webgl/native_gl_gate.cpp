#include "modules/webgl/native_gl_gate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/gl/gl_api.h"
#include "core/gl/gl_call_gate.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state.h"
#include "core/gl/gl_state_calls.h"
#include "core/kelo_context.h"
#include "modules/webgl/drawn_for_items.h"
#include "modules/webgl/item_gl_ledger.h"
#include "modules/webgl/stopped_callback_gl.h"
#include "modules/webgl/webgl_reach.h"
#include "script/engine_access.h"
#include "script/engine_native_refusals.h"
#include "script/native_path.h"

namespace kelo::webgl {
namespace {

using gl_gate::GLCallKind;

// The texture units whose 2D and cube bindings a refused native's work is undone on: those the
// library binds on.
constexpr int kSavedUnits = 8;

// What the frame's later passes read of the context that a native sets as it draws: a refused
// native's drawing never happened, and neither did this.
struct FrameState {
  bool has_pending_mask_tex, mask_warp_enabled, compose_after_last_face, filter_image2_rendered, input_rendered,
      raw_input_is_external;
  uint32_t pending_mask_tex, texid_beautified, texid_raw_input;
  int texid_skin_mask_last, video_filters_done, shadow_map_dirty, rotation_mode;

  static FrameState Of(const KeloContext& c) {
    return {c.m_has_pending_mask_tex,  c.m_mask_warp_enabled, c.m_compose_after_last_face,
            c.m_filter_image2_rendered, c.m_input_rendered,    c.m_texid_raw_input_is_external,
            c.m_pending_mask_tex,       c.m_texid_beautified,  c.m_texid_raw_input,
            c.m_texid_skin_mask_last,   c.m_video_filters_done, c.m_shadow_map_dirty,
            c.m_rotation_mode};
  }
  void PutBack(KeloContext& c) const {
    c.m_has_pending_mask_tex = has_pending_mask_tex;
    c.m_mask_warp_enabled = mask_warp_enabled;
    c.m_compose_after_last_face = compose_after_last_face;
    c.m_filter_image2_rendered = filter_image2_rendered;
    c.m_input_rendered = input_rendered;
    c.m_texid_raw_input_is_external = raw_input_is_external;
    c.m_pending_mask_tex = pending_mask_tex;
    c.m_texid_beautified = texid_beautified;
    c.m_texid_raw_input = texid_raw_input;
    c.m_texid_skin_mask_last = texid_skin_mask_last;
    c.m_video_filters_done = video_filters_done;
    c.m_shadow_map_dirty = shadow_map_dirty;
    c.m_rotation_mode = rotation_mode;
  }
};

// What a refused native may change of GL, taken before its first change and put back when it ends,
// whichever way it ends: the bindings, the frame the library saved, the state a frame gives back to
// the host, and the context's frame state.
class SavedGL {
 public:
  SavedGL() : frame_(FrameState::Of(g_context)) {
    gl_gate::KeepMadeNames();
    const gl_gate::Unguarded own;
    draw_ = GLInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    read_ = GLInteger(GL_READ_FRAMEBUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    pushed_fbo_ = GLState::fbo;
    std::copy(std::begin(GLState::frame), std::end(GLState::frame), pushed_frame_);
    active_ = GLInteger(GL_ACTIVE_TEXTURE);
    for (int u = 0; u < kSavedUnits; ++u) {
      glActiveTexture(GLenum(GL_TEXTURE0 + u));
      units_[u][0] = GLInteger(GL_TEXTURE_BINDING_2D);
      units_[u][1] = GLInteger(GL_TEXTURE_BINDING_CUBE_MAP);
    }
    glActiveTexture(GLenum(active_));
    status_.emplace();
    state_.emplace();
  }
  ~SavedGL() {
    const gl_gate::Unguarded own;
    state_.reset();
    status_.reset();
    for (int u = 0; u < kSavedUnits; ++u) {
      glActiveTexture(GLenum(GL_TEXTURE0 + u));
      glBindTexture(GL_TEXTURE_2D, GLuint(units_[u][0]));
      glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(units_[u][1]));
    }
    glActiveTexture(GLenum(active_));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    GLRenderTarget::updateCurRtt(unsigned(draw_));
    GLState::fbo = pushed_fbo_;
    std::copy(std::begin(pushed_frame_), std::end(pushed_frame_), GLState::frame);
    frame_.PutBack(g_context);
    gl_gate::EndKeepingMadeNames();
  }
  SavedGL(const SavedGL&) = delete;
  SavedGL& operator=(const SavedGL&) = delete;

 private:
  GLint draw_ = 0, read_ = 0, viewport_[4] = {}, active_ = GL_TEXTURE0, units_[kSavedUnits][2] = {};
  int32_t pushed_fbo_ = 0;
  float pushed_frame_[4] = {};
  FrameState frame_;
  std::optional<GLAutoStatus> status_;
  std::optional<GLHostState> state_;
};

// A native refused for its caller, named by its thread and call depth until it ends.
struct Refusal {
  duk_context* thread;
  uint32_t depth;
  std::string why;
  std::unique_ptr<SavedGL> saved;
};

// Only used on the GL thread under the global mutex, like every script call.
std::vector<Refusal>& Refusals() {
  // Made on first use and never destroyed: exit handlers leave what it holds alone.
  static std::vector<Refusal>& refusals = *new std::vector<Refusal>;
  return refusals;
}

void Note(duk_context* thread, std::string why, bool save) {
  Refusals().push_back({thread, engine::CallDepth(thread), std::move(why), save ? std::make_unique<SavedGL>() : nullptr});
}

// Code at work draws into a framebuffer only where its item may; the native is refused otherwise.
bool MayDrawInto(duk_context* thread, uint32_t framebuffer) {
  if (NativeMayDrawInto(framebuffer, g_context.m_current_item)) return true;
  if (engine::MarkNativeRefused(thread))
    Note(thread,
         fmt::format("refused, framebuffer {} it would draw into is no framebuffer of this item's, nor one the library "
                     "hands to it",
                     framebuffer),
         false);
  return false;
}

bool MayDrawHere(duk_context* thread) {
  return MayDrawInto(thread, static_cast<uint32_t>(GLInteger(GL_DRAW_FRAMEBUFFER_BINDING)));
}

// What a refused caller's native may write into: an object it made itself while refused (so
// that what it makes is whole), or none (a read into its own memory).
bool MayWriteWhileRefused(const gl_gate::Written& written) {
  const gl_gate::GLObject object = written.Object();
  return object.kind == gl_gate::GLObjectKind::kNone || gl_gate::MadeWhileKept(object);
}

bool LetCall(GLCallKind kind, const gl_gate::Written& written) {
  const RunningCode code = RunningItemCode();
  if (!code.thread) return true;
  if (code.refusal) {
    // The first change is preceded by what undoes it; pixels are never written, and contents
    // only of what the native made for its caller.
    if (engine::MarkNativeRefused(code.thread)) Note(code.thread, code.refusal, true);
    switch (kind) {
      case GLCallKind::kState:
      case GLCallKind::kMake: return true;
      case GLCallKind::kWrite: return MayWriteWhileRefused(written);
      case GLCallKind::kDraw: return false;
    }
    return false;
  }
  // A draw names the framebuffer it writes: the bound one, or the one a named clear or blit names.
  // The state, and a frame target's pixels before it is drawn over, are kept for a stop to put
  // back.
  if (kind == GLCallKind::kState) KeepBeforeStateChange();
  if (kind != GLCallKind::kDraw) return true;
  const uint32_t framebuffer = written.Object().name;
  if (!MayDrawInto(code.thread, framebuffer)) return false;
  KeepBeforeDraw(framebuffer);
  return true;
}

void RaiseRefusal(duk_context* ctx) {
  {
    const uint32_t depth = engine::CallDepth(ctx);
    std::string why = "refused";
    for (auto it = Refusals().rbegin(); it != Refusals().rend(); ++it) {
      if (it->thread == ctx && it->depth == depth) {
        why = it->why;
        break;
      }
    }
    duk_push_error_object(ctx, DUK_ERR_ERROR, "%s: %s", RunningNativeName(ctx).c_str(), why.c_str());
  }
  duk_throw(ctx);
}

// Undoes, innermost first, what the natives ending here changed.
void UnwindRefusal(duk_context* ctx) {
  const uint32_t depth = engine::CallDepth(ctx);
  std::vector<Refusal>& refusals = Refusals();
  for (size_t i = refusals.size(); i-- > 0;)
    if (refusals[i].thread == ctx && refusals[i].depth >= depth) refusals.erase(refusals.begin() + std::ptrdiff_t(i));
}

}  // namespace

bool RefusedForCaller() {
  const RunningCode code = RunningItemCode();
  if (!code.refusal) return false;
  if (engine::MarkNativeRefused(code.thread)) Note(code.thread, code.refusal, true);
  return true;
}

bool DrawRefusedForCaller() {
  if (RefusedForCaller()) return true;
  const RunningCode code = RunningItemCode();
  return code.thread && !MayDrawHere(code.thread);
}

namespace {

// A native of an item's code that finds no render target current (outside a frame, in a parameter
// or binding call) is refused, by name once it returns, as a draw the gate drops is.
bool RefuseForWantOfTarget() {
  if (RefusedForCaller()) return true;
  const RunningCode code = RunningItemCode();
  if (!code.thread) return false;
  if (engine::MarkNativeRefused(code.thread))
    Note(code.thread, "refused, no render target is current to draw into: only a frame's stages have one", false);
  return true;
}

}  // namespace

void InstallNativeGLGate() {
  gl_gate::SetPolicy(&LetCall);
  gl_gate::SetNoTargetPolicy(&RefuseForWantOfTarget);
  StampDrawingWithWorker();
  engine::SetNativeRefusalHooks(&RaiseRefusal, &UnwindRefusal);
}

}  // namespace kelo::webgl
