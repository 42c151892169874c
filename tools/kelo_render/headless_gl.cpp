/*
 * Brings up an OpenGL context through EGL without any surface and makes it current on the calling
 * thread. Create runs the EGL steps in order and leaves through Fail at the first that does not
 * succeed. The destructor goes by display_ and context_, so it also handles a Create that stopped
 * halfway.
 */
#include "headless_gl.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr EGLint kConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                              EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                              EGL_NONE};
constexpr EGLint kCompatibility[] = {EGL_CONTEXT_MAJOR_VERSION,       3,
                                     EGL_CONTEXT_MINOR_VERSION,       3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
constexpr EGLint kCore[] = {EGL_CONTEXT_MAJOR_VERSION,       3,
                            EGL_CONTEXT_MINOR_VERSION,       3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
// No profile mask here: profiles exist only from OpenGL 3.2 on.
constexpr EGLint kGL21[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};

}  // namespace

// Unbinds first, because EGL defers destroying a context while it is current. The unbinding
// affects only the calling thread, so destroy the object on the thread that called Create.
HeadlessGL::~HeadlessGL() {
  if (display_ == EGL_NO_DISPLAY) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
}

// Call it straight after the failing step: eglGetError reports the thread's most recent EGL call
// and resets the code. It returns false so that Create can return its result directly.
bool HeadlessGL::Fail(const char* step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  error_ = std::string(step) + " failed (EGL error " + code + ")";
  return false;
}

bool HeadlessGL::Create(Variant variant) {
  // Mesa gives a newer context than asked unless told its version before EGL starts.
  if (variant == Variant::GL21) {
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "120", 1);
  }
  const auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!platformDisplay) return Fail("eglGetPlatformDisplayEXT");
  display_ = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display_ == EGL_NO_DISPLAY) return Fail("the surfaceless display");
  if (!eglInitialize(display_, nullptr, nullptr)) return Fail("eglInitialize");
  // EGL's default API is OpenGL ES, so this must come before eglCreateContext for the desktop GL
  // attributes to apply.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("eglBindAPI");
  // A surfaceless display may offer no configuration; the context then takes none.
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, hence the separate test of count.
  if (!eglChooseConfig(display_, kConfig, &config, 1, &count) || count == 0) config = nullptr;
  const EGLint* attributes = variant == Variant::Core33 ? kCore : variant == Variant::GL21 ? kGL21 : kCompatibility;
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes);
  if (context_ == EGL_NO_CONTEXT) return Fail("eglCreateContext");
  if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return Fail("eglMakeCurrent");
  return true;
}
