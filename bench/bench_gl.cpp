#include "bench_gl.h"

#include <EGL/egl.h>

#include <cstdint>
#include <vector>

#include "core/gl/gl_api.h"
#include "core/gl/gl_capabilities.h"
#include "core/gl/gl_loader.h"
#include "support/egl_context.h"

namespace kelo::bench {

bool EnsureGLContext() {
  static bool ready = [] {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
      static kelo::test::EglContext context;  // lives for the run
      if (!context.Create(kelo::test::GLVariant::Compat33)) return false;
    }
    if (!kelo::InitOpenGL()) return false;
    kelo::initialGLExtentions();
    return true;
  }();
  return ready;
}

unsigned int FrameTexture(int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

void BindTinyTarget() {
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glViewport(0, 0, 1, 1);
}

}  // namespace kelo::bench
