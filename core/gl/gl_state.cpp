/*
 * A GLState object sends a pass's settings straight to GL and notes which ones it touched, so that
 * one reset() at the end puts them back to fixed defaults. The static half is separate: it keeps
 * one framebuffer name and one viewport in process-wide fields, written by PushFBO and saveFrame
 * and read by PopFBO and loadFrame. A save has to come before its load, and a second save replaces
 * the first.
 */
#include "core/gl/gl_state.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_owed_draw.h"
#include "core/gl/gl_render_target.h"
#include "core/gl/gl_state_calls.h"
#include "utils/log.h"

int32_t GLState::fbo = 0;
float GLState::frame[4] = {0.f, 0.f, 0.f, 0.f};


// Only the last value counts: on and then off leaves depthTest_ false, and reset() makes no call
// for it.
void GLState::depthTest(bool on) {
  kelo::GLSetEnabled(GL_DEPTH_TEST, on);
  depthTest_ = on;
}

void GLState::blend(bool on) {
  kelo::GLSetEnabled(GL_BLEND, on);
  blend_ = on;
}

void GLState::cullFace(bool on) {
  kelo::GLSetEnabled(GL_CULL_FACE, on);
  cullFace_ = on;
}

void GLState::depthMask(bool flag) {
  glDepthMask(flag ? GL_TRUE : GL_FALSE);
  actions_.push_back(Restore::DepthMask);
}

void GLState::depthFunc(uint32_t func) {
  glDepthFunc(func);
  actions_.push_back(Restore::DepthFunc);
}

void GLState::blendFunc(uint32_t source, uint32_t destination) {
  glBlendFunc(source, destination);
  actions_.push_back(Restore::BlendFunc);
}

// Shares the BlendFunc action with blendFunc, since glBlendFunc in reset() sets the colour and
// alpha factors together.
void GLState::blendFuncSeparate(uint32_t sourceColor, uint32_t destinationColor, uint32_t sourceAlpha,
                                uint32_t destinationAlpha) {
  glBlendFuncSeparate(sourceColor, destinationColor, sourceAlpha, destinationAlpha);
  actions_.push_back(Restore::BlendFunc);
}

void GLState::cullFaceFunc(uint32_t mode) {
  glCullFace(mode);
  actions_.push_back(Restore::CullFace);
}

// Not recorded, so reset() leaves the clear colour as set here.
void GLState::clearColor(float red, float green, float blue, float alpha) { glClearColor(red, green, blue, alpha); }

void GLState::clear(uint32_t mask) {
  kelo::PayOwedDraw();
  glClear(mask);
}

void GLState::reset() {
  if (depthTest_) glDisable(GL_DEPTH_TEST);
  if (blend_) glDisable(GL_BLEND);
  // Culling is the one switch whose default is on, hence the inverted test.
  if (!cullFace_) glEnable(GL_CULL_FACE);
  for (Restore action : actions_) {
    switch (action) {
      case Restore::DepthMask:
        glDepthMask(GL_TRUE);
        break;
      case Restore::DepthFunc:
        glDepthFunc(GL_LESS);
        break;
      case Restore::BlendFunc:
        glBlendFunc(GL_ONE, GL_ZERO);
        break;
      case Restore::CullFace:
        glCullFace(GL_BACK);
        break;
    }
  }
  actions_.clear();
}

void GLState::PushFBO() {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  KLOGD(LOG_MODULE_PIPE, "GLState::PushFBO->{}", fbo);
}

void GLState::PopFBO() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
  KLOGD(LOG_MODULE_PIPE, "GLState::PopFBO->{}", fbo);
  GLRenderTarget::updateCurRtt(static_cast<unsigned int>(fbo));
}

void GLState::saveFrame() {
  glGetFloatv(GL_VIEWPORT, frame);
  KLOGD(LOG_MODULE_PIPE, "GLState::saveFrame->[{},{},{},{}]", frame[0], frame[1], frame[2], frame[3]);
}

void GLState::loadFrame() {
  const auto x = static_cast<GLint>(frame[0]);
  const auto y = static_cast<GLint>(frame[1]);
  const auto w = static_cast<GLsizei>(frame[2]);
  const auto h = static_cast<GLsizei>(frame[3]);
  glViewport(x, y, w, h);
  KLOGD(LOG_MODULE_PIPE, "GLState::loadFrame->[{},{},{},{}]", x, y, w, h);
}

uint32_t GLState::GetCurRttTex() {
  GLRenderTarget* current = GLRenderTarget::CurRtt;
  if (!current) {
    KLOGE(LOG_MODULE_PIPE, "{}: failed!!!", "GetCurRttTex");
    return 0;
  }
  // With 0 or 1 samples, or with is_multisampleEXT set, the target's own texture is returned and
  // no blit is made.
  if (current->samples < 2 || current->is_multisampleEXT) return current->tex;
  if (!glad_glBlitFramebuffer) {
    KLOGE(LOG_MODULE_PIPE, "{}: failed!!!", "GetCurRttTex");
    return 0;
  }
  std::shared_ptr<GLRenderTarget> resolved =
      kelo::CheckAndCreateRTT("rtt_msaa_blit", current->width, current->height, 0, 0, false, current->format);
  if (!resolved) return 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, current->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved->fbo);
  // Both rectangles have the same size because GL refuses to resolve a multisampled source into a
  // different one.
  glBlitFramebuffer(0, 0, current->width, current->height, 0, 0, current->width, current->height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The read binding is already current->fbo, so this leaves both bindings on the current target.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, current->fbo);
  return resolved->tex;
}
