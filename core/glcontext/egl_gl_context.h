// The GL context on EGL: a desktop-GL context sharing the host's, made current without a
// surface. The context that was current before is kept with its display and surfaces so that
// makeLast can put it back.
#pragma once

#include <EGL/egl.h>

#include "core/glcontext/gl_context.h"

class EglGLContext : public GLContext {
 public:
  explicit EglGLContext(void* shared);
  ~EglGLContext() override;

  bool makeCurrent() override;
  void makeLast() override;
  void* getCurrent() override { return m_context == EGL_NO_CONTEXT ? nullptr : m_context; }

 private:
  struct Binding {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface draw = EGL_NO_SURFACE;
    EGLSurface read = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    EGLenum api = EGL_OPENGL_API;
  };
  static Binding Current();
  static bool Apply(const Binding& b);

  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
  Binding m_previous;
};
