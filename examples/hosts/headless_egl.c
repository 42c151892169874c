/*
 * Brings up desktop OpenGL with no window or surface: it finds the platform-display entry point,
 * opens the display, binds the API, looks for a configuration and makes a new context current.
 * Each step relies on the one before, and the first that fails ends the run through Failed, whose
 * 0 becomes the caller's result.
 */
#include "headless_egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdio.h>

static int Failed(const char* step) {
  fprintf(stderr, "headless EGL: %s failed (EGL error 0x%04X)\n", step, (unsigned)eglGetError());
  return 0;
}

int MakeHeadlessContext(void) {
  static const EGLint kConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  static const EGLint kContext[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
  PFNEGLGETPLATFORMDISPLAYEXTPROC platform_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (!platform_display) return Failed("eglGetPlatformDisplayEXT");
  EGLDisplay display = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) return Failed("the surfaceless display");
  /* The bound API starts as OpenGL ES, so this has to precede eglCreateContext, which would
     otherwise not make a desktop GL context. */
  if (!eglBindAPI(EGL_OPENGL_API)) return Failed("eglBindAPI");
  /* A surfaceless display may offer no configuration; the context then takes none. */
  EGLConfig config = NULL;
  EGLint count = 0;
  if (!eglChooseConfig(display, kConfig, &config, 1, &count) || count == 0) config = NULL;
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, kContext);
  if (context == EGL_NO_CONTEXT) return Failed("eglCreateContext");
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return Failed("eglMakeCurrent");
  return 1;
}
