/*
 * Creates a desktop-GL context through EGL and switches the calling thread between it and the
 * context that was current before. The saved binding m_previous links the methods: the constructor
 * and makeCurrent fill it, makeLast and the destructor apply it. EGL bindings belong to a thread,
 * so a makeCurrent and its makeLast have to run on the same one.
 */
#include "core/glcontext/egl_gl_context.h"

#include "utils/log.h"

bool EglGLContext::Apply(const KeloEglBinding& b) {
  if (KeloEglApplyBinding(&b)) return true;
  KLOGE(LOG_MODULE_PIPE, "EglGLContext: restoring the previous context failed, EGL error 0x{:04x}", eglGetError());
  return false;
}

EglGLContext::EglGLContext(void* shared) {
  // Saved first, because the calls below change the thread's bound API and current context.
  m_previous = KeloEglCurrentBinding();
  m_display = KeloEglDisplay();
  if (m_display == EGL_NO_DISPLAY) {
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: no EGL display");
    return;
  }
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attribs[] = {EGL_NONE};
  int has_config = 0;
  m_context = eglCreateContext(m_display, KeloEglContextConfig(m_display, &has_config),
                               shared ? static_cast<EGLContext>(shared) : EGL_NO_CONTEXT, attribs);
  if (m_context == EGL_NO_CONTEXT) {
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: eglCreateContext failed, EGL error 0x{:04x}", eglGetError());
    eglBindAPI(m_previous.api);
    return;
  }
  // Without a surface there is no swap interval to set; making it current once proves it usable.
  if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: eglMakeCurrent failed, EGL error 0x{:04x}", eglGetError());
  // Gives the thread back to the creator's context; if there was none, the new context stays
  // current.
  makeLast();
}

EglGLContext::~EglGLContext() {
  if (m_context == EGL_NO_CONTEXT) return;
  // eglGetCurrentContext answers for the bound API, so OpenGL is bound before the comparison.
  eglBindAPI(EGL_OPENGL_API);
  if (eglGetCurrentContext() == m_context) {
    if (m_previous.context == EGL_NO_CONTEXT || !Apply(m_previous))
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  } else {
    eglBindAPI(m_previous.api);
  }
  eglDestroyContext(m_display, m_context);
  m_context = EGL_NO_CONTEXT;
}

bool EglGLContext::makeCurrent() {
  if (m_context == EGL_NO_CONTEXT) {
    KLOGD(LOG_MODULE_PIPE, "inner gl context not init yet.");
    return false;
  }
  // Whatever else is current now is what makeLast goes back to.
  KeloEglBinding now = KeloEglCurrentBinding();
  // A repeated call keeps the saved binding: with host context A, two makeCurrent calls in a row
  // still leave A in m_previous.
  if (now.context != EGL_NO_CONTEXT && now.context != m_context) m_previous = now;
  eglBindAPI(EGL_OPENGL_API);
  if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: eglMakeCurrent failed, EGL error 0x{:04x}", eglGetError());
    return false;
  }
  return true;
}

void EglGLContext::makeLast() {
  if (m_previous.context != EGL_NO_CONTEXT) Apply(m_previous);
}
