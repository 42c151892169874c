/* The EGL display and configuration a library-made GL context is created on. Plain C, so the
   Objective-C stand-in of the host's GL context class (platform/frameworks/) makes its contexts
   the same way as the library's own. */
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <string.h>

static inline int KeloEglHasExtension(EGLDisplay display, const char* name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (!list) return 0;
  const size_t n = strlen(name);
  for (const char* p = strstr(list, name); p; p = strstr(p + n, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return 1;
  return 0;
}

/* The display of the context current now; with none current there is no display to share, so the
   headless one, else the default. EGL_NO_DISPLAY when none initialises. */
static inline EGLDisplay KeloEglDisplay(void) {
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY && eglGetCurrentContext() != EGL_NO_CONTEXT) return display;
  display = EGL_NO_DISPLAY;
  PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (get_platform_display)
    display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && !eglInitialize(display, NULL, NULL)) return EGL_NO_DISPLAY;
  return display;
}

/* A configuration for a desktop-GL context without a surface: none where the display allows
   that, else the first one that renders desktop GL. *ok is 0 when the display has none. */
static inline EGLConfig KeloEglContextConfig(EGLDisplay display, int* ok) {
  *ok = 1;
  if (KeloEglHasExtension(display, "EGL_KHR_no_config_context") ||
      KeloEglHasExtension(display, "EGL_MESA_configless_context"))
    return (EGLConfig)0; /* EGL_NO_CONFIG_KHR */
  const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = (EGLConfig)0;
  EGLint count = 0;
  if (!eglChooseConfig(display, attribs, &config, 1, &count) || count == 0) *ok = 0;
  return config;
}

/* What is current on the calling thread: enough to make it current again. */
typedef struct KeloEglBinding {
  EGLDisplay display;
  EGLSurface draw;
  EGLSurface read;
  EGLContext context;
  EGLenum api;
} KeloEglBinding;

static inline KeloEglBinding KeloEglCurrentBinding(void) {
  KeloEglBinding b;
  b.api = eglQueryAPI();
  b.display = eglGetCurrentDisplay();
  b.context = eglGetCurrentContext();
  b.draw = eglGetCurrentSurface(EGL_DRAW);
  b.read = eglGetCurrentSurface(EGL_READ);
  return b;
}

/* Makes the binding current again; 0 when EGL refuses (eglGetError tells why). */
static inline int KeloEglApplyBinding(const KeloEglBinding* b) {
  eglBindAPI(b->api);
  return eglMakeCurrent(b->display, b->draw, b->read, b->context) ? 1 : 0;
}
