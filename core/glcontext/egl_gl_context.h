// The GL context on EGL: a desktop-GL context sharing the host's, made current without a
// surface. The context that was current before is kept with its display and surfaces so that
// makeLast can put it back.
#pragma once

#include <EGL/egl.h>

#include "core/glcontext/egl_display.h"
#include "core/glcontext/gl_context.h"

class EglGLContext : public GLContext {
 public:
  explicit EglGLContext(void* shared);
  ~EglGLContext() override;

  bool makeCurrent() override;
  void makeLast() override;
  void* getCurrent() override { return m_context == EGL_NO_CONTEXT ? nullptr : m_context; }

 private:
  static bool Apply(const KeloEglBinding& b);

  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
  KeloEglBinding m_previous{EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT, EGL_OPENGL_API};
};
