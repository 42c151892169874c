/*
 * Opens an EGL display, creates a context of the asked kind on it, makes that current and loads
 * the GL commands through it. Create runs these in that order, since each step needs the one
 * before, and the first to fail ends it with a reason in why. Identity reads its strings through
 * the loaded table, so it may be called only after Create has returned true.
 */
#include "trial_context.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <vector>

namespace trial {
namespace {

using kelo::trial::Api;
using kelo::trial::Profile;

// eglGetError clears the error as it returns it, so this has to run before any other EGL call
// follows the failed one.
std::string EglFailure(const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
  return text;
}

// A profile is asked for only of desktop GL, and only when the kind names one; any named profile
// but kCore then asks for compatibility. EGL reads the list up to EGL_NONE.
std::vector<EGLint> ContextAttributes(const ContextKind& kind) {
  std::vector<EGLint> a = {EGL_CONTEXT_MAJOR_VERSION, kind.major, EGL_CONTEXT_MINOR_VERSION, kind.minor};
  if (kind.api == Api::kDesktop && kind.profile != Profile::kNone) {
    a.push_back(EGL_CONTEXT_OPENGL_PROFILE_MASK);
    a.push_back(kind.profile == Profile::kCore ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                               : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT);
  }
  a.push_back(EGL_NONE);
  return a;
}

}  // namespace

// A failure of the first way is not reported: why tells of the default display alone.
bool TrialContext::OpenDisplay(std::string& why) {
  auto platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (platform_display) {
    display_ = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr)) return true;
  }
  // Without the surfaceless platform: the default display, drawn into through a pbuffer.
  display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display_ != EGL_NO_DISPLAY && eglInitialize(display_, nullptr, nullptr)) return true;
  why = EglFailure("eglInitialize");
  return false;
}

bool TrialContext::Create(const ContextKind& kind, std::string& why) {
  if (!OpenDisplay(why)) return false;
  const bool es = kind.api == Api::kEs;
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    why = EglFailure("eglBindAPI");
    return false;
  }
  const EGLint renderable = es ? (kind.major >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT) : EGL_OPENGL_BIT;
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // A surfaceless display may have no configurations: its contexts take none.
  if (!eglChooseConfig(display_, config_attributes, &config, 1, &configs) || configs == 0) config = nullptr;
  const std::vector<EGLint> attributes = ContextAttributes(kind);
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes.data());
  if (context_ == EGL_NO_CONTEXT) {
    why = EglFailure("eglCreateContext");
    return false;
  }
  // Tried first with no surface. A driver that refuses this gets a pbuffer of 1 by 1, which needs
  // a configuration, so without one the attempt ends here.
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
    const EGLint pbuffer_attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface_ = config ? eglCreatePbufferSurface(display_, config, pbuffer_attributes) : EGL_NO_SURFACE;
    if (surface_ == EGL_NO_SURFACE || !eglMakeCurrent(display_, surface_, surface_, context_)) {
      why = EglFailure("eglMakeCurrent");
      return false;
    }
  }
  if (!LoadGL(gl_)) {
    why = "the context lacks GL commands every build needs";
    return false;
  }
  return true;
}

std::string TrialContext::Identity() const {
  std::string identity;
  for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
    const GLubyte* text = gl_.GetString(name);
    // A null string still adds its line end, so the identity keeps one line for each name.
    identity += text ? reinterpret_cast<const char*>(text) : "";
    identity += '\n';
  }
  return identity;
}

}  // namespace trial
