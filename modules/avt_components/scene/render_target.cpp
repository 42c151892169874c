/*
 * Keeps a framebuffer with one colour texture, rebuilt only when its size changes or it has been
 * released. create builds both objects and puts the earlier framebuffer binding back, bind directs
 * drawing to the whole texture, and release queues both objects for deletion.
 */
#include "modules/avt_components/scene/render_target.h"

#include "core/gl/context_seam.h"
#include "core/gl/gl_api.h"
#include "core/gl/gl_texture_size.h"
#include "utils/log.h"

namespace Controller {

namespace {

constexpr uint32_t kInvalidFramebufferOperation = 0x0506;

GLint Binding(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

bool RenderTarget::NeedReCreate(int32_t width, int32_t height) const {
  // The framebuffer test matters after release, which leaves the old width and height in place:
  // without it, asking for the same size again would build nothing.
  return width != m_width || height != m_height || m_fbo == 0;
}

void RenderTarget::create(int32_t width, int32_t height) {
  if (!NeedReCreate(width, height)) return;
  release();
  m_width = width;
  m_height = height;

  m_prev_framebuffer = Binding(GL_FRAMEBUFFER_BINDING);
  const GLint prevRenderbuffer = Binding(GL_RENDERBUFFER_BINDING);

  GLuint fbo = 0, texture = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // A size GL cannot hold gets no storage, so the framebuffer below reports itself incomplete
  // instead of the driver raising an error of its own.
  if (kelo::TextureSizeFits("RenderTarget::create", width, height)) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  m_fbo = fbo;
  m_texture = texture;

  // An incomplete framebuffer is reported but its names are kept, so create with the same size
  // does not try again, and release still gives them up.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    KLOGE(LOG_MODULE_AVT, "RenderTarget::create Framebuffer is not complete!");
    // Checking the status raises no GL error by itself, so one is recorded by hand.
    kelo::RecordGLError(kInvalidFramebufferOperation);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_prev_framebuffer));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(prevRenderbuffer));
  m_created = true;
  KLOGI(LOG_MODULE_AVT, "RenderTarget::create: w = {}, h = {}", width, height);
}

void RenderTarget::release() {
  // Makes a second call, or one before any create, do nothing.
  if (!m_created) return;
  if (m_texture != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kTexture, m_texture);
  if (m_fbo != 0) kelo::QueueGLDelete(kelo::GLObjectKind::kFramebuffer, m_fbo);
  m_fbo = 0;
  m_texture = 0;
  m_created = false;
  KLOGI(LOG_MODULE_AVT, "{}: called", "release");
}

void RenderTarget::bind() {
  // GL writes four integers here, so the room must exist first.
  m_prev_viewport.resize(4);
  glGetIntegerv(GL_VIEWPORT, m_prev_viewport.data());
  m_prev_framebuffer = Binding(GL_FRAMEBUFFER_BINDING);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glViewport(0, 0, m_width, m_height);
}

}  // namespace Controller
