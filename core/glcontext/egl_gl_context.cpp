#include "core/glcontext/egl_gl_context.h"

#include <EGL/eglext.h>

#include <cstring>

#include "utils/log.h"

namespace {

bool HasExtension(EGLDisplay display, const char* name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// With no context current there is no display to share: take the headless one, else the default.
EGLDisplay DefaultDisplay() {
  EGLDisplay display = EGL_NO_DISPLAY;
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display)
    display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr)) return EGL_NO_DISPLAY;
  return display;
}

EGLConfig ChooseConfig(EGLDisplay display) {
  if (HasExtension(display, "EGL_KHR_no_config_context") || HasExtension(display, "EGL_MESA_configless_context"))
    return nullptr;  // EGL_NO_CONFIG_KHR
  const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, attribs, &config, 1, &count) || count == 0) return nullptr;
  return config;
}

}  // namespace

EglGLContext::Binding EglGLContext::Current() {
  Binding b;
  b.api = eglQueryAPI();
  b.display = eglGetCurrentDisplay();
  b.context = eglGetCurrentContext();
  b.draw = eglGetCurrentSurface(EGL_DRAW);
  b.read = eglGetCurrentSurface(EGL_READ);
  return b;
}

bool EglGLContext::Apply(const Binding& b) {
  eglBindAPI(b.api);
  if (eglMakeCurrent(b.display, b.draw, b.read, b.context)) return true;
  KLOGE(LOG_MODULE_PIPE, "EglGLContext: restoring the previous context failed, EGL error 0x{:04x}", eglGetError());
  return false;
}

EglGLContext::EglGLContext(void* shared) {
  m_previous = Current();
  m_display = m_previous.context != EGL_NO_CONTEXT ? m_previous.display : DefaultDisplay();
  if (m_display == EGL_NO_DISPLAY) {
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: no EGL display");
    return;
  }
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attribs[] = {EGL_NONE};
  m_context = eglCreateContext(m_display, ChooseConfig(m_display),
                               shared ? static_cast<EGLContext>(shared) : EGL_NO_CONTEXT, attribs);
  if (m_context == EGL_NO_CONTEXT) {
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: eglCreateContext failed, EGL error 0x{:04x}", eglGetError());
    eglBindAPI(m_previous.api);
    return;
  }
  // Without a surface there is no swap interval to set; making it current once proves it usable.
  if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
    KLOGE(LOG_MODULE_PIPE, "EglGLContext: eglMakeCurrent failed, EGL error 0x{:04x}", eglGetError());
  makeLast();
}

EglGLContext::~EglGLContext() {
  if (m_context == EGL_NO_CONTEXT) return;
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
  Binding now = Current();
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
