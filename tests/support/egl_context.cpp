/*
 * Opens EGL without a window on Mesa's surfaceless platform, makes one desktop GL context and
 * binds it with no surface, so drawing has to go to framebuffer objects. Create works through
 * display, API, config and context in that order and ends in MakeCurrent. The first step that
 * fails puts its text in error_ through Fail, and the handles stored by then stay for Destroy,
 * which the destructor runs too.
 */
#include "support/egl_context.h"

#include <EGL/eglext.h>

#include <cstdio>

namespace kelo::test {

const char* VariantName(GLVariant v) {
  switch (v) {
    case GLVariant::Compat33: return "compat33";
    case GLVariant::GL21: return "gl21";
    case GLVariant::Core33: return "core33";
  }
  return "?";
}

std::string EglErrorName(EGLint code) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "EGL error 0x%04X", static_cast<unsigned>(code));
  return buf;
}

EglContext::~EglContext() { Destroy(); }

// Reading eglGetError also resets it, so this has to run straight after the failing call. A failed
// start reads like "eglInitialize: EGL error 0x3001".
bool EglContext::Fail(const char* what) {
  error_ = std::string(what) + ": " + EglErrorName(eglGetError());
  return false;
}

bool EglContext::Create(GLVariant variant) {
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) return Fail("eglGetPlatformDisplayEXT missing");
  display_ = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY) return Fail("no surfaceless display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display_, &major, &minor)) return Fail("eglInitialize");
  // EGL's default API is OpenGL ES; without this, eglCreateContext would not make a desktop GL
  // context.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("eglBindAPI");

  const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display_, config_attribs, &config, 1, &count) || count == 0) {
    // Surfaceless displays may expose no configs; contexts then take none.
    config = nullptr;
  }

  EGLint attribs[16];
  int n = 0;
  switch (variant) {
    case GLVariant::Compat33:
      attribs[n++] = EGL_CONTEXT_MAJOR_VERSION; attribs[n++] = 3;
      attribs[n++] = EGL_CONTEXT_MINOR_VERSION; attribs[n++] = 3;
      attribs[n++] = EGL_CONTEXT_OPENGL_PROFILE_MASK;
      attribs[n++] = EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT;
      break;
    // No profile mask here: profiles exist only from GL 3.2 on.
    case GLVariant::GL21:
      attribs[n++] = EGL_CONTEXT_MAJOR_VERSION; attribs[n++] = 2;
      attribs[n++] = EGL_CONTEXT_MINOR_VERSION; attribs[n++] = 1;
      break;
    case GLVariant::Core33:
      attribs[n++] = EGL_CONTEXT_MAJOR_VERSION; attribs[n++] = 3;
      attribs[n++] = EGL_CONTEXT_MINOR_VERSION; attribs[n++] = 3;
      attribs[n++] = EGL_CONTEXT_OPENGL_PROFILE_MASK;
      attribs[n++] = EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT;
      break;
  }
  attribs[n++] = EGL_NONE;

  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attribs);
  if (context_ == EGL_NO_CONTEXT) return Fail("eglCreateContext");
  return MakeCurrent();
}

bool EglContext::MakeCurrent() {
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return Fail("eglMakeCurrent");
  return true;
}

void EglContext::Destroy() {
  // Nothing was opened, or Destroy already ran, so a second call does nothing.
  if (display_ == EGL_NO_DISPLAY) return;
  // Unbinding comes first because EGL puts off destroying a context that is still current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  context_ = EGL_NO_CONTEXT;
  display_ = EGL_NO_DISPLAY;  // the display stays initialised for the process
}

}  // namespace kelo::test
