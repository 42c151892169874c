/*
 * Makes and deletes the EGL context behind the GLContext interface, and reports the thread's
 * current context with EGL_NO_CONTEXT as null.
 */
#include "core/glcontext/gl_context.h"

#include <EGL/egl.h>

#include "core/glcontext/egl_gl_context.h"

GLContext* createGLContext(void* shared) { return new EglGLContext(shared); }

bool destroyContext(GLContext* context) {
  if (!context) return false;
  delete context;
  return true;
}

void* CurrentContext() {
  EGLContext current = eglGetCurrentContext();
  return current == EGL_NO_CONTEXT ? nullptr : current;
}
